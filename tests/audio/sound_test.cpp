// The sound handle and tracker-module music, on the layer's test device.
// The music library mixes into the engine's own driver, which writes to a
// wave-output device of the layer (the first device opened: serial 1).
#include <gtest/gtest.h>
#include <mikmod.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/SamplePlayer.h"
#include "engine/audio/Sound.h"
#include "engine/os/AudioOutput.h"
#include "engine/os/AudioTestDevice.h"
#include "tests/audio/AudioTestUtil.h"
#include "tests/support/Fixtures.h"

namespace {

using audiotest::pcm16;
using audiotest::ramp;
using audiotest::wavBytes;

// Plays Sound handles through a test output device and compares what was mixed with the shared
// music state. The suite picks the device and starts sound once; each test then resets the loop
// flag and volume, loads a module or sample, and plays it. Music lives in globals (musicModule,
// musicThreadHandle, musicVolume, musicLoop) that the handles act on, while a sample handle drives
// a numbered slot. The music thread works on the library at the same time, so tests reach library
// state under the lock and wait for conditions instead of assuming timing.
constexpr uint32_t kMusicDevice = 1;
const char* kModule = "/usr/share/games/tecnoballz/musics/tecnoballz.mod";
const char* kOtherModule = "/usr/share/games/tecnoballz/musics/high-score.mod";

// Under the library lock: a value read from the library's state.
template <typename F>
auto withLibrary(F f) {
    // Held until f has returned. The mutex is not recursive, so f must not call withLibrary or
    // moduleVolume itself.
    std::lock_guard<std::mutex> g(musicLibraryLock());
    return f();
}

int moduleVolume() {
    // -1 stands for no module, so a missing module fails the comparison with an expected volume
    // instead of dereferencing null.
    return withLibrary([] { return musicModule.load() ? static_cast<int>(musicModule.load()->volume) : -1; });
}

class SoundTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The test device must be chosen before initSound opens the output, and the music device
        // gets serial 1 only by being opened first.
        ASSERT_TRUE(os::audioUseTestDevice(true, 44100, 2));
        ASSERT_TRUE(initSound());
    }
    void SetUp() override {
        // Both values are globals that outlive a test, so a volume or loop flag left by the
        // previous one would change the results here.
        musicLoop.store(0);
        musicVolume.store(100);
        QUILL_NEED_FIXTURE("A module", kModule, "tecnoballz-data");
        module_ = audiotest::readFile(kModule);
        ASSERT_GT(module_.size(), 1000u);
    }
    // With force 0 the load is refused while another module is loaded.
    bool loadModule(Sound& s, uint8_t force = 0) {
        return s.loadMusicMemory(module_.data(), static_cast<int32_t>(module_.size()), force);
    }
    // Mixes output in steps of one music buffer, each once the music thread
    // has refilled the device.
    static void pumpMusic(int steps) {
        for (int i = 0; i < steps; ++i) {
            // Eight queued buffers is the full queue. Pumping earlier could drain it and record
            // gaps of silence. A failed wait leaves only this helper, so the calling test carries
            // on.
            ASSERT_TRUE(os::audioTestWaitUntil([] { return os::audioTestQueued(kMusicDevice) == 8; }));
            os::audioTestPump(1024);
        }
    }
    std::vector<uint8_t> module_;
};

TEST(SoundScale, VolumesUseTheSinglePrecisionConstantsWithoutOverflow) {
    // The table fits neither a cut nor a rounded share of 127 and 255: 99 percent of 127 is
    // 125.73, which cutting makes 125, yet 126 is expected; 50 percent is 63.5, which rounding
    // makes 64, yet 63 is expected.
    struct Case {
        uint32_t percent;
        int music;
        int sample;
    } cases[] = {{100, 127, 255}, {50, 63, 127}, {0, 0, 0}, {1, 1, 2}, {99, 126, 253}, {25, 31, 63}};
    for (const Case& c : cases) {
        EXPECT_EQ(musicVolumeScale(c.percent), c.music) << c.percent;
        EXPECT_EQ(sampleVolumeScale(c.percent), c.sample) << c.percent;
    }
}

TEST_F(SoundTest, InitSoundRunsOnceAndKeepsItsResult) {
    // The suite setup made the first call. This repeat comes after SetUp, so the volume and loop
    // checks below show that it leaves both alone.
    EXPECT_TRUE(initSound());
    EXPECT_EQ(SamplePlayer::getInitialisedFlag(), 1);
    EXPECT_EQ(musicVolume.load(), 100u);
    EXPECT_EQ(musicLoop.load(), 0);
}

TEST_F(SoundTest, ModuleFromMemoryPlaysOnTheMusicThread) {
    Sound music;
    ASSERT_TRUE(loadModule(music));
    EXPECT_EQ(music.kind, SOUND_MUSIC);
    // Sample slots count from 1, which leaves 0 for a music handle.
    EXPECT_EQ(music.slot, 0);
    EXPECT_NE(musicModule.load(), nullptr);
    EXPECT_NE(musicThreadHandle, nullptr);
    EXPECT_FALSE(withLibrary([] { return Player_Active(); }));  // silent until played

    music.play();
    EXPECT_TRUE(withLibrary([] { return Player_Active(); }));
    EXPECT_EQ(moduleVolume(), 127);
    pumpMusic(40);
    auto played = os::audioTestPlayed(kMusicDevice);
    // 40 steps of 1024 frames with two channels give 81920 samples.
    ASSERT_GE(played.size(), 40u * 1024 * 2);
    // Counts samples clearly away from zero. More than a tenth must be loud, which leaves room for
    // quiet passages but fails on silence or faint noise.
    size_t loud =
        static_cast<size_t>(std::count_if(played.begin(), played.end(), [](int16_t v) { return v > 256 || v < -256; }));
    EXPECT_GT(loud, played.size() / 10) << "the module's output is silent";

    music.unload();
    EXPECT_EQ(music.kind, SOUND_NONE);
    EXPECT_EQ(musicModule.load(), nullptr);
    EXPECT_EQ(musicThreadHandle, nullptr);
}

TEST_F(SoundTest, MusicAndSamplesShareTheOneOutput) {
    Sound music;
    Sound sample;
    ASSERT_TRUE(loadModule(music));
    auto wav = wavBytes(pcm16(ramp(30000)), 1, 22050, 16);  // converted to the 44100 Hz output
    ASSERT_TRUE(sample.loadWavMemory(wav.data(), static_cast<uint32_t>(wav.size())));
    EXPECT_EQ(sample.kind, SOUND_SAMPLE);
    EXPECT_EQ(sample.slot, 1);
    // Handle slot numbers start at 1 and the array at 0, so slot 1 is element 0.
    const uint32_t sampleDevice = os::audioTestSerial(SamplePlayer::slots()[0].device);
    music.play();
    sample.play();
    // Clearing after both have started makes the mixed record and the two device records begin
    // together, so index i means the same moment in all three.
    os::audioTestClearRecord();
    pumpMusic(20);

    auto mixed = os::audioTestMixed();
    auto m = os::audioTestPlayed(kMusicDevice);
    auto s = os::audioTestPlayed(sampleDevice);
    ASSERT_EQ(m.size(), mixed.size());
    ASSERT_EQ(s.size(), mixed.size());
    size_t both = 0;
    for (size_t i = 0; i < mixed.size(); ++i) {
        // The int16_t values are added as int, so the sum cannot wrap before the clamp: 30000 +
        // 10000 is 40000 and becomes 32767.
        ASSERT_EQ(mixed[i], std::clamp(m[i] + s[i], -32768, 32767)) << i;
        if (m[i] != 0 && s[i] != 0) ++both;
    }
    // Without this, the equality above would also hold if one of the two sources had been silent
    // throughout.
    EXPECT_GT(both, mixed.size() / 2);
}

TEST_F(SoundTest, MusicVolumePauseAndLoopFlag) {
    Sound music;
    ASSERT_TRUE(loadModule(music));
    music.play();
    // A percentage above 100 ends at the top of the range: 100 stored, 127 in the module.
    music.setVolume(250);
    EXPECT_EQ(musicVolume.load(), 100u);
    EXPECT_EQ(moduleVolume(), 127);
    music.setVolume(50);
    EXPECT_EQ(musicVolume.load(), 50u);
    EXPECT_EQ(moduleVolume(), 63);

    music.pause();
    EXPECT_TRUE(withLibrary([] { return Player_Paused(); }));
    // pause is a toggle, so the second call resumes.
    music.pause();
    EXPECT_FALSE(withLibrary([] { return Player_Paused(); }));

    // Music stores the loop value as given, whereas a sample handle turns 2 into 0.
    music.setLoop(2);
    EXPECT_EQ(musicLoop.load(), 2);

    // Rewind keeps the volume; play applies the stored one again.
    withLibrary([] {
        // Goes round the handle, so musicVolume stays at 50 while the module has 5. That
        // difference shows which call applies the stored value.
        Player_SetVolume(5);
        return 0;
    });
    music.rewind();
    EXPECT_EQ(moduleVolume(), 5);
    music.play();
    EXPECT_EQ(moduleVolume(), 63);

    music.stop();
    EXPECT_FALSE(withLibrary([] { return Player_Active(); }));
    music.setVolume(100);
}

TEST_F(SoundTest, TheMusicThreadRestartsOrStopsAFinishedModule) {
    Sound music;
    ASSERT_TRUE(loadModule(music));
    music.play();
    music.setLoop(1);
    // Send the module to its end with another volume; the thread restarts it
    // and applies the stored volume (percent 100 gives 127).
    withLibrary([] {
        Player_SetVolume(20);
        // Positions run from 0 to numpos - 1, so numpos lies past the last one and the song counts
        // as finished.
        Player_SetPosition(musicModule.load()->numpos);
        return 0;
    });
    // Being active proves nothing alone, as the module was active before. The volume going from 20
    // to 127 shows that the thread restarted it.
    ASSERT_TRUE(os::audioTestWaitUntil(
        [] { return withLibrary([] { return Player_Active() && musicModule.load()->volume == 127; }); }));

    music.setLoop(0);
    withLibrary([] {
        Player_SetPosition(musicModule.load()->numpos);
        return 0;
    });
    // The player has let go of the module, but musicModule still holds it, so play below needs no
    // new load.
    ASSERT_TRUE(os::audioTestWaitUntil([] { return withLibrary([] { return Player_GetModule() == nullptr; }); }));
    EXPECT_NE(musicModule.load(), nullptr);  // stopped, still loaded
    music.play();
    EXPECT_TRUE(withLibrary([] { return Player_Active(); }));
}

TEST_F(SoundTest, OneModuleAtATime) {
    Sound a;
    Sound b;
    ASSERT_TRUE(loadModule(a));
    // Kept to show that the refused load replaces neither the module nor its thread.
    MODULE* first = musicModule.load();
    std::thread* thread = musicThreadHandle;
    EXPECT_FALSE(loadModule(b, 0));
    EXPECT_EQ(b.kind, SOUND_NONE);
    EXPECT_EQ(musicModule.load(), first);
    EXPECT_EQ(musicThreadHandle, thread);

    ASSERT_TRUE(std::filesystem::exists(kOtherModule));
    auto other = audiotest::readFile(kOtherModule);
    ASSERT_TRUE(b.loadMusicMemoryForced(other.data(), static_cast<int32_t>(other.size())));
    // Only non-null is checked, since the new module may be allocated at the old one's address.
    EXPECT_NE(musicModule.load(), nullptr);
    // The handle does not notice the replacement. It holds only its kind, and its calls reach
    // whichever module is loaded now.
    EXPECT_EQ(a.kind, SOUND_MUSIC);
    // The other handle acts on the new module.
    a.play();
    a.setVolume(50);
    EXPECT_EQ(moduleVolume(), 63);
    EXPECT_TRUE(withLibrary([] { return Player_GetModule() == musicModule.load(); }));

    // With no module loaded, music operations do nothing.
    b.unload();
    EXPECT_EQ(musicModule.load(), nullptr);
    // Without a module the value is dropped, not stored for later: the volume stays 50 and, below,
    // the loop flag stays 0.
    a.setVolume(10);
    EXPECT_EQ(musicVolume.load(), 50u);
    a.play();
    a.pause();
    a.stop();
    a.rewind();
    a.setLoop(1);
    EXPECT_EQ(musicLoop.load(), 0);
    a.unload();
    EXPECT_EQ(a.kind, SOUND_NONE);
}

TEST_F(SoundTest, FileLoadsAndTheLoopFlag) {
    audiotest::TempDir tmp;
    const std::string garbage = tmp.file("garbage.mod");
    audiotest::writeFile(garbage, std::vector<uint8_t>(3000, 0x5A));
    const std::string wavPath = tmp.file("a.wav");
    audiotest::writeFile(wavPath, wavBytes(pcm16(ramp(500)), 1, 44100, 16));

    Sound music;
    musicLoop.store(1);
    ASSERT_TRUE(loadModule(music));  // from memory: the flag stays
    EXPECT_EQ(musicLoop.load(), 1);
    EXPECT_FALSE(music.loadMusicFile(kModule, 0));  // a module is loaded
    EXPECT_EQ(music.kind, SOUND_MUSIC);
    // Forcing replaces the loaded module, and loading from a file clears the loop flag, unlike
    // loading from memory.
    ASSERT_TRUE(music.loadMusicFileForced(kModule));
    EXPECT_EQ(musicLoop.load(), 0);
    musicLoop.store(1);
    // The module loaded before is gone as well: a forced load that fails leaves no music and an
    // empty handle.
    EXPECT_FALSE(music.loadMusicFileForced(garbage.c_str()));
    EXPECT_EQ(musicLoop.load(), 0) << "a failed music file load resets the loop flag";
    EXPECT_EQ(music.kind, SOUND_NONE);
    EXPECT_EQ(musicModule.load(), nullptr);
    EXPECT_FALSE(music.loadMusicFile(tmp.file("missing.mod").c_str(), 0));
    EXPECT_EQ(music.kind, SOUND_NONE);
    EXPECT_FALSE(music.loadMusicFile(tmp.path().c_str(), 0));  // a folder

    Sound sample;
    ASSERT_TRUE(sample.loadWavFile(wavPath.c_str()));
    const uint8_t slot = sample.slot;
    // A file that cannot be read fails before the old sample is given up, so the handle keeps its
    // slot.
    EXPECT_FALSE(sample.loadWavFile(tmp.file("missing.wav").c_str()));
    EXPECT_EQ(sample.kind, SOUND_SAMPLE);
    EXPECT_EQ(sample.slot, slot);
    EXPECT_FALSE(loadSoundFile(wavPath.c_str(), 3, &sample));
    EXPECT_FALSE(loadSoundFile(wavPath.c_str(), SOUND_SAMPLE, nullptr));
    EXPECT_FALSE(loadSoundFile("", SOUND_SAMPLE, &sample));
    // A null pointer or negative size is refused before the handle changes, even with force set.
    EXPECT_FALSE(sample.loadMusicMemory(nullptr, 10, 1));
    EXPECT_FALSE(sample.loadMusicMemory(module_.data(), -5, 1));
    EXPECT_EQ(sample.kind, SOUND_SAMPLE);
}

TEST_F(SoundTest, SampleHandleDrivesItsSlot) {
    auto wav = wavBytes(pcm16(ramp(3000)), 1, 44100, 16);
    {
        Sound s;
        ASSERT_TRUE(s.loadWavMemory(wav.data(), static_cast<uint32_t>(wav.size())));
        SampleSlot& slot = SamplePlayer::slots()[s.slot - 1];
        s.setVolume(50);
        // 50 percent scales to 127, or 0x7F, repeated in all four bytes to cover both channels.
        EXPECT_EQ(os::audioGetVolume(slot.device), 0x7F7F7F7Fu);
        s.setVolume(400);
        EXPECT_EQ(os::audioGetVolume(slot.device), 0xFFFFFFFFu);
        EXPECT_EQ(musicVolume.load(), 100u);
        s.setLoop(1);
        EXPECT_EQ(slot.loop.load(), 1u);
        s.setLoop(2);
        EXPECT_EQ(slot.loop.load(), 0u);
        s.play();
        EXPECT_EQ(slot.paused.load(), 0u);
        s.pause();
        EXPECT_EQ(slot.paused.load(), 1u);
        s.rewind();  // resumes a paused sample
        EXPECT_EQ(slot.paused.load(), 0u);
        s.stop();
        EXPECT_EQ(slot.paused.load(), 1u);
        EXPECT_EQ(slot.position, 0u);
        // 44 bytes is the size of a plain PCM WAV header, so no sample data is left to load.
        EXPECT_FALSE(s.loadWavMemory(wav.data(), 44));
        EXPECT_EQ(s.kind, SOUND_NONE);  // a failed load leaves the handle empty
        EXPECT_EQ(SamplePlayer::isSlotInUse(1), 0u);
        // Loaded again so that the end of the scope has a slot to release.
        ASSERT_TRUE(s.loadWavMemory(wav.data(), static_cast<uint32_t>(wav.size())));
    }
    // Destroying the handle unloaded it.
    EXPECT_EQ(SamplePlayer::isSlotInUse(1), 0u);
    {
        Sound m;
        ASSERT_TRUE(loadModule(m));
    }
    // The destructor of a music handle ends the music thread too, not just the module.
    EXPECT_EQ(musicModule.load(), nullptr);
    EXPECT_EQ(musicThreadHandle, nullptr);
}

}  // namespace
