// The sample player on the layer's test device: the output is exactly what
// the player queued, so the stream a slot plays is compared sample by sample.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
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

// Each fixture test loads PCM into a slot, plays it, and moves time forward only by pumping the
// test device, so the results don't depend on the clock. A separate refill thread requeues the
// buffers that have played, which is why pumping alternates with waiting for that thread. The
// device records what it played under a serial number, and the tests compare that record with the
// source data. Samples are mostly 16-bit mono at this rate, matching the device, so 2 bytes are
// one output frame and an 8000-byte buffer lasts 4000 frames.
constexpr uint32_t kRate = 22050;

// Slots are numbered from 1 and the array from 0, so slot 1 is element 0. Slot 0 would index
// before the array and must not be passed here.
SampleSlot& slotRef(uint8_t slot) { return SamplePlayer::slots()[slot - 1]; }
// The serial names the device a slot has now. Loading over a used slot gives it another serial, so
// tests read it after the load whose output they check.
uint32_t serialOf(uint8_t slot) { return os::audioTestSerial(slotRef(slot).device); }

// Waits until the refill thread has served the slot's last completions: the
// flag is cleared when the pass starts, and a slot operation cannot run
// before the pass has ended.
void settle(uint8_t slot) {
    // A paused slot also ends the wait, because a finished or stopped slot may keep its flag set.
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(os::audioTestWaitUntil(
        [&] { return slotRef(slot).needsRefill.load() == 0 || slotRef(slot).paused.load() == 1; }));
    // Writes the loop flag back unchanged. The call matters only because it blocks until the
    // running refill pass is over, after which the slot's plain fields can be read.
    SamplePlayer::setSlotLoop(slot, slotRef(slot).loop.load());
}

// Mixes frames in steps small enough for the queued buffers to cover them,
// letting the refill thread requeue between steps.
void pumpFed(const std::vector<uint8_t>& slots, uint32_t frames, uint32_t step = 2000) {
    // The default step of 2000 frames is half a buffer of 16-bit mono. The last step is cut to the
    // remainder: 3000 frames are pumped as 2000 and 1000. A step of 0 is fine only together with 0
    // frames, otherwise the loop would not end.
    while (frames > 0) {
        uint32_t n = std::min(step, frames);
        os::audioTestPump(n);
        frames -= n;
        for (uint8_t s : slots) settle(s);
    }
}

// Gives the output expected from a loop: with 1500 samples of data, index 1500 reads sample 0
// again. The data must not be empty, since its size is the divisor.
std::vector<int16_t> cyclic(const std::vector<int16_t>& data, size_t from, size_t count) {
    std::vector<int16_t> v(count);
    for (size_t i = 0; i < count; ++i) v[i] = data[(from + i) % data.size()];
    return v;
}

// There is no bounds check: from + count must lie within the vector, so a test whose recording
// came out too short would read past its end.
std::vector<int16_t> slice(const std::vector<int16_t>& v, size_t from, size_t count) {
    return std::vector<int16_t>(v.begin() + static_cast<std::ptrdiff_t>(from),
                                v.begin() + static_cast<std::ptrdiff_t>(from + count));
}

class SamplePlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test device must be chosen before init, so that whatever the player opens lands on
        // it. TearDown undoes the two in reverse order.
        ASSERT_TRUE(os::audioUseTestDevice(true, kRate, 1));
        SamplePlayer::init();
    }
    void TearDown() override {
        SamplePlayer::shutdown();
        EXPECT_TRUE(os::audioUseTestDevice(false));
    }
    // The WAV bytes die when this returns, while the slot plays later, so the tests rely on the
    // slot not pointing into them. Returns the slot number, or 0 if the load was refused.
    static uint8_t load(const std::vector<int16_t>& samples) {
        auto w = wavBytes(pcm16(samples), 1, kRate, 16);
        return SamplePlayer::loadWavMemory(w.data(), static_cast<uint32_t>(w.size()));
    }
};

TEST_F(SamplePlayerTest, HeadersAreCheckedBeforeADeviceIsOpened) {
    const auto good = wavBytes({0x80}, 1, 8000, 8);  // 45 bytes, one data byte
    ASSERT_EQ(good.size(), 45u);
    // Each case spoils one property of a valid header. A data size of 0xFFFFFFFF is the overflow
    // case: added to the 44 header bytes in 32 bits it wraps to 43, which would seem to fit into
    // 45 bytes. The last case keeps block align and bit depth consistent, so that only the missing
    // whole frame can be the reason for refusal.
    struct Case {
        const char* name;
        size_t offset;
        std::vector<uint8_t> bytes;  // written over the good header
        size_t size;                 // bytes handed over
    } cases[] = {
        {"44 bytes", 0, {}, 44},
        {"other data tag", 36, {'l', 'i', 's', 't'}, 45},
        {"other riff tag", 0, {'R', 'I', 'F', 'X'}, 45},
        {"other fmt tag", 12, {'f', 'm', 't', '_'}, 45},
        {"data beyond the input", 40, {2, 0, 0, 0}, 45},
        {"huge data size", 40, {0xFF, 0xFF, 0xFF, 0xFF}, 45},
        {"empty data", 40, {0, 0, 0, 0}, 45},
        {"not PCM", 20, {3, 0}, 45},
        {"24 bits", 34, {24, 0}, 45},
        {"no channels", 22, {0, 0}, 45},
        {"nine channels", 22, {9, 0}, 45},
        {"rate 0", 24, {0, 0, 0, 0}, 45},
        {"block align", 32, {2, 0}, 45},
        {"no whole frame", 32, {2, 0, 16, 0}, 45},  // one byte of 16-bit data
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the changes from adding up.
        auto w = good;
        std::copy(c.bytes.begin(), c.bytes.end(), w.begin() + static_cast<std::ptrdiff_t>(c.offset));
        EXPECT_EQ(SamplePlayer::loadWavMemory(w.data(), static_cast<uint32_t>(c.size)), 0) << c.name;
    }
    EXPECT_EQ(SamplePlayer::loadWavMemory(nullptr, 100), 0);
    for (int s = 1; s <= SAMPLE_SLOT_COUNT; ++s) EXPECT_EQ(SamplePlayer::isSlotInUse(s), 0u);

    // The unspoiled header loads, so the refusals above come from the changed bytes. Getting slot
    // 1 also shows that the refused loads used up no slot.
    EXPECT_EQ(SamplePlayer::loadWavMemory(good.data(), 45), 1);
    EXPECT_EQ(slotRef(1).size, 1u);
    EXPECT_EQ(slotRef(1).format.samplesPerSec, 8000u);
}

TEST_F(SamplePlayerTest, OutputIsScaledByTheSlotVolume) {
    const auto data = ramp(3000);
    // The device volume holds a 16-bit level for each of two channels, and the slot's byte is
    // repeated to fill them: 127 is 0x7F, giving 0x7F7F twice. That equals 127 * 257 = 32639, and
    // 255 * 257 = 65535 is full volume.
    struct Case {
        uint32_t percent;
        uint8_t volume;
        uint32_t device;
    } cases[] = {{100, 255, 0xFFFFFFFFu}, {50, 127, 0x7F7F7F7Fu}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        uint8_t s = load(data);
        ASSERT_NE(s, 0);
        ASSERT_EQ(sampleVolumeScale(c.percent), c.volume);
        SamplePlayer::setSlotVolume(s, sampleVolumeScale(c.percent));
        EXPECT_EQ(os::audioGetVolume(slotRef(s).device), c.device);
        SamplePlayer::playSlot(s);
        const uint32_t serial = serialOf(s);
        pumpFed({s}, 3000);
        std::vector<int16_t> expected(data.size());
        for (size_t i = 0; i < data.size(); ++i) {
            // Full volume multiplies and divides by 65535 and so returns the sample unchanged. At
            // 50 percent a sample of 1000 becomes 1000 * 32639 / 65535 = 498, and -1000 becomes
            // -498, as the division truncates toward zero.
            expected[i] = static_cast<int16_t>(static_cast<int64_t>(data[i]) * (c.volume * 257) / 65535);
        }
        // At volume 0 this still expects 3000 samples, all zero: a muted slot keeps playing and
        // using up its data.
        EXPECT_EQ(os::audioTestPlayed(serial), expected);
        SamplePlayer::freeSlot(s);
    }
}

TEST_F(SamplePlayerTest, TwoSlotsMix) {
    std::vector<int16_t> a = ramp(1500);
    std::vector<int16_t> b(1500, -700);
    uint8_t sa = load(a);
    uint8_t sb = load(b);
    ASSERT_EQ(sa, 1);
    ASSERT_EQ(sb, 2);
    SamplePlayer::playSlot(sa);
    SamplePlayer::playSlot(sb);
    // Nothing is pumped between the two play calls, so both samples start on the same frame and
    // the sums line up by index once the record is cleared.
    os::audioTestClearRecord();
    pumpFed({sa, sb}, 1500);
    std::vector<int16_t> expected(1500);
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<int16_t>(a[i] + b[i]);
    EXPECT_EQ(os::audioTestMixed(), expected);
}

TEST_F(SamplePlayerTest, FinishesOnlyAfterTheLastBufferPlayedAndPauseResumesIt) {
    const auto data = ramp(10000);  // 20000 bytes: queued as 8000, 8000, 4000, then empty buffers
    uint8_t s = load(data);
    ASSERT_NE(s, 0);
    const uint32_t serial = serialOf(s);
    SamplePlayer::playSlot(s);
    pumpFed({s}, 4000);  // the first buffer has played; all data is already queued
    EXPECT_EQ(slotRef(s).paused.load(), 0u) << "finished while buffers still play";
    SamplePlayer::pauseSlot(s);
    EXPECT_TRUE(os::audioIsPaused(slotRef(s).device));
    // The slot is paused, so these 1000 frames must add nothing to its recording; otherwise the
    // comparison with the data below would fail.
    pumpFed({s}, 1000);
    SamplePlayer::playSlot(s);  // resumes where it stopped
    // 6000 frames of data are left. The extra 1000 let the empty buffers come back too, and with
    // them the slot turns to paused.
    pumpFed({s}, 7000);
    EXPECT_EQ(os::audioTestPlayed(serial), data);
    EXPECT_EQ(slotRef(s).paused.load(), 1u);

    std::vector<uint32_t> lengths;
    // Completions are recorded for all devices together, hence the filter by serial. Exactly eight
    // entries means that buffers coming back after the end of the data are not queued again.
    for (const auto& c : os::audioTestCompletions()) {
        if (c.serial == serial) lengths.push_back(c.length);
    }
    EXPECT_EQ(lengths, (std::vector<uint32_t>{8000, 8000, 4000, 0, 0, 0, 0, 0}));

    // A finished sample starts again from its beginning.
    SamplePlayer::playSlot(s);
    // The recording goes on after the first run's 10000 samples, so the replay is found from index
    // 10000.
    pumpFed({s}, 100);
    EXPECT_EQ(slice(os::audioTestPlayed(serial), 10000, 100), slice(data, 0, 100));
}

// A sample of half the output's rate: its buffers come back as their
// converted frames play, so it finishes only once the last of its twice as
// many frames has played, and a replay starts it afresh.
TEST_F(SamplePlayerTest, ASampleOfAnotherRateFinishesAfterItsLastConvertedFrame) {
    auto w = wavBytes(pcm16(ramp(10000)), 1, kRate / 2, 16);  // queued as 8000, 8000, 4000 bytes
    const uint8_t s = SamplePlayer::loadWavMemory(w.data(), static_cast<uint32_t>(w.size()));
    ASSERT_NE(s, 0);
    const uint32_t serial = serialOf(s);
    SamplePlayer::playSlot(s);
    // 10000 source frames become 20000 output frames. Stopping 10 short of that catches a player
    // that counts source frames or finishes when the last buffer is queued.
    pumpFed({s}, 19990);
    EXPECT_EQ(slotRef(s).paused.load(), 0u) << "finished before its last frames played";
    pumpFed({s}, 1000);
    EXPECT_EQ(slotRef(s).paused.load(), 1u);
    EXPECT_EQ(os::audioTestPlayed(serial).size(), 20000u);
    std::vector<uint64_t> frames;
    for (const auto& c : os::audioTestCompletions()) {
        if (c.serial == serial && c.length != 0) frames.push_back(c.frame);
    }
    // The completion frames are in output frames: 8000 bytes are 4000 source frames, thus 8000
    // converted ones, and the last 4000 bytes add 4000. The empty buffers are left out above
    // because they carry no frames.
    EXPECT_EQ(frames, (std::vector<uint64_t>{8000, 16000, 20000}));

    SamplePlayer::playSlot(s);
    pumpFed({s}, 20500);
    EXPECT_EQ(slotRef(s).paused.load(), 1u);
    const auto played = os::audioTestPlayed(serial);
    ASSERT_EQ(played.size(), 40000u);
    // Both runs must match sample for sample, so no conversion state may carry over from the first
    // run into the replay.
    EXPECT_EQ(slice(played, 20000, 20000), slice(played, 0, 20000));
}

TEST_F(SamplePlayerTest, StopAndRewindMoveOnlyThePosition) {
    const auto data = ramp(40000);  // 80000 bytes, more than the eight buffers hold
    uint8_t s = load(data);
    const uint32_t serial = serialOf(s);
    SamplePlayer::playSlot(s);
    pumpFed({s}, 4000);  // buffer 0 played and refilled with bytes 64000..72000
    // Stopping pauses the device and sets the read position to 0, but leaves the queued buffers
    // alone. These reach byte 72000, which is frame 36000 of the data.
    SamplePlayer::stopSlot(s);
    EXPECT_TRUE(os::audioIsPaused(slotRef(s).device));
    EXPECT_EQ(slotRef(s).paused.load(), 1u);
    pumpFed({s}, 500);
    SamplePlayer::playSlot(s);
    // The eight buffers already queued play out, then the sample goes on from its start.
    pumpFed({s}, 32000 + 3000);
    auto played = os::audioTestPlayed(serial);
    // 4000 frames before the stop and 35000 after it: the 500 pumped in between must not show up.
    // The size is asserted first because the slices below don't check their bounds.
    ASSERT_EQ(played.size(), 4000u + 35000u);
    EXPECT_EQ(slice(played, 0, 36000), slice(data, 0, 36000));
    EXPECT_EQ(slice(played, 36000, 3000), slice(data, 0, 3000));

    // Rewind while playing: same, without a pause.
    // Rewind while playing: the same, without a pause. 29000 frames are still
    // queued (the rest of the current buffer and seven more).
    SamplePlayer::rewindSlot(s);
    EXPECT_EQ(slotRef(s).position, 0u);
    pumpFed({s}, 29000 + 4000);
    played = os::audioTestPlayed(serial);
    // After 39000 frames the player is at data frame 3000 of its second pass. The current buffer
    // has 1000 frames left and seven more hold 28000, so old data runs on to frame 32000 before
    // the rewind is heard.
    EXPECT_EQ(slice(played, 39000, 29000), slice(data, 3000, 29000));
    EXPECT_EQ(slice(played, 39000 + 29000, 4000), slice(data, 0, 4000));
}

TEST_F(SamplePlayerTest, StopAfterTheEndThenPlayStartsAgain) {
    const auto data = ramp(2000);
    uint8_t s = load(data);
    const uint32_t serial = serialOf(s);
    SamplePlayer::playSlot(s);
    // 500 frames more than the data, so that the slot has finished by itself before it is stopped.
    pumpFed({s}, 2500);
    ASSERT_EQ(slotRef(s).paused.load(), 1u);
    SamplePlayer::stopSlot(s);
    SamplePlayer::playSlot(s);
    pumpFed({s}, 2000);
    // The frames pumped after the end are not recorded, so the two runs stand directly one after
    // the other.
    EXPECT_EQ(os::audioTestPlayed(serial), cyclic(data, 0, 4000));
}

TEST_F(SamplePlayerTest, LoopingRepeatsTheDataWithoutAGap) {
    // A sample that fits one buffer was primed before its loop flag was set:
    // only its first buffer holds data, so the first wrap waits for the
    // refill. Its first step ends exactly there; after that it is seamless.
    struct Case {
        size_t samples;
        uint32_t firstStep;
    } cases[] = {{10000, 0}, {8000, 0}, {1500, 1500}};  // 20000 bytes, 16000 bytes, 3000 bytes
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples);
        const auto data = ramp(c.samples);
        uint8_t s = load(data);
        ASSERT_NE(s, 0);
        const uint32_t serial = serialOf(s);
        SamplePlayer::setSlotLoop(s, 1);
        SamplePlayer::playSlot(s);
        // With a first step of 0 this pumps nothing. For 1500 samples it stops just as the only
        // filled buffer runs out, and settling then lets the refill thread queue looped data
        // before more frames are pumped.
        pumpFed({s}, c.firstStep, c.firstStep);
        pumpFed({s}, 60000 - c.firstStep);
        EXPECT_EQ(os::audioTestPlayed(serial), cyclic(data, 0, 60000));
        SamplePlayer::freeSlot(s);
    }
}

TEST_F(SamplePlayerTest, AStrayLastByteIsDroppedSoALoopStaysOnFrames) {
    // 16-bit stereo, 1000 frames and one byte more: the loop must wrap to
    // frame 0 after frame 999, never onto a half frame.
    SamplePlayer::shutdown();
    // SetUp has already chosen a mono device, so the player and the device are both taken down
    // before a stereo device is set up.
    ASSERT_TRUE(os::audioUseTestDevice(false));
    ASSERT_TRUE(os::audioUseTestDevice(true, kRate, 2));
    SamplePlayer::init();
    std::vector<int16_t> frames;
    for (int i = 0; i < 1000; ++i) {
        // Left samples are positive and right ones negative, so swapped channels or a shift by one
        // sample show up at once.
        frames.push_back(static_cast<int16_t>(i + 1));
        frames.push_back(static_cast<int16_t>(-3 * i - 7));
    }
    auto bytes = pcm16(frames);
    bytes.push_back(0x55);
    ASSERT_EQ(bytes.size(), 4001u);
    auto w = wavBytes(bytes, 2, kRate, 16);
    uint8_t s = SamplePlayer::loadWavMemory(w.data(), static_cast<uint32_t>(w.size()));
    ASSERT_NE(s, 0);
    // A stereo 16-bit frame is 4 bytes, so 4001 bytes are cut to 4000. With the odd byte kept,
    // everything after the first wrap would be shifted by one byte.
    EXPECT_EQ(slotRef(s).size, 4000u);
    SamplePlayer::setSlotLoop(s, 1);
    SamplePlayer::playSlot(s);
    pumpFed({s}, 1000, 1000);  // the first buffer, primed before the loop flag was set
    pumpFed({s}, 24000);
    const auto played = os::audioTestPlayed(serialOf(s));
    ASSERT_EQ(played.size(), 2u * 25000);
    for (size_t k = 0; k < 25000; ++k) {
        ASSERT_EQ(played[2 * k], frames[2 * (k % 1000)]) << k;
        ASSERT_EQ(played[2 * k + 1], frames[2 * (k % 1000) + 1]) << k;
    }
}

// Calls the fill step directly on a slot built by hand, without a device or refill thread. A
// looped fill wraps as often as needed to fill all 8000 bytes: with 3000 bytes of data the third
// buffer starts at 16000 % 3000 = 1000. Three fills then take 24000 bytes, exactly eight passes,
// and the position stays at 3000: the wrap to 0 waits for the next read. Without looping, fills
// past the end have length 0.
TEST(SampleFill, FillStepCopiesWrapsAndFinishes) {
    struct Case {
        const char* name;
        uint32_t size, loop;
        std::vector<uint32_t> lengths;  // of three fills
        uint32_t position;              // after them
        uint32_t thirdStartsAt;         // data offset of the third buffer's first byte
    } cases[] = {
        {"20000 bytes", 20000, 0, {8000, 8000, 4000}, 20000, 16000},
        {"20000 bytes looped", 20000, 1, {8000, 8000, 8000}, 4000, 16000},
        {"16000 bytes looped", 16000, 1, {8000, 8000, 8000}, 8000, 0},
        {"3000 bytes looped", 3000, 1, {8000, 8000, 8000}, 3000, 1000},
        {"8000 bytes", 8000, 0, {8000, 0, 0}, 8000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto slot = std::make_unique<SampleSlot>();
        std::vector<uint8_t> data(c.size);
        // i * 7 alone repeats every 256 bytes. Adding i / 256 makes the blocks differ, so a copy
        // that is off by a multiple of 256 is noticed too.
        for (uint32_t i = 0; i < c.size; ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 256);
        slot->data = data.data();
        slot->size = c.size;
        slot->loop.store(c.loop);
        std::vector<uint32_t> lengths;
        for (int i = 0; i < 3; ++i) {
            // A buffer that has been played carries the done flag, and filling it must clear the
            // flag.
            slot->headers[i].flags.store(os::AUDIO_BUFFER_DONE);
            SamplePlayer::fillBuffer(slot.get(), i);
            EXPECT_EQ(slot->headers[i].flags.load() & os::AUDIO_BUFFER_DONE, 0u);
            EXPECT_EQ(slot->headers[i].data, slot->buffers[i]);
            lengths.push_back(slot->headers[i].length);
        }
        EXPECT_EQ(lengths, c.lengths);
        EXPECT_EQ(slot->position, c.position);
        // Every byte the buffers hold is the data read cyclically.
        uint64_t at = 0;
        for (int i = 0; i < 3; ++i) {
            for (uint32_t k = 0; k < slot->headers[i].length; ++k, ++at) {
                ASSERT_EQ(slot->buffers[i][k], data[at % c.size]) << i << " " << k;
            }
        }
        // An empty third buffer has no first byte to compare.
        if (c.lengths[2] > 0) {
            EXPECT_EQ(slot->buffers[2][0], data[c.thirdStartsAt]);
        }
        // The vector owns the bytes and is destroyed before the slot, so the slot must let go of
        // them first.
        slot->data = nullptr;
    }
}

TEST_F(SamplePlayerTest, SixtyFourSlotsPlayAtOnceAndASixtyFifthTakesOverSlotOne) {
    std::vector<uint8_t> all;
    for (int k = 1; k <= SAMPLE_SLOT_COUNT; ++k) {
        uint8_t s = load(std::vector<int16_t>(400, static_cast<int16_t>(10 * k)));
        ASSERT_EQ(s, k);
        all.push_back(s);
    }
    for (uint8_t s : all) SamplePlayer::playSlot(s);
    os::audioTestClearRecord();
    pumpFed(all, 400);
    // The slots play 10, 20, up to 640, which adds up to 20800. That stays below 32767, so the sum
    // isn't clipped and one silent slot would change it.
    EXPECT_EQ(os::audioTestMixed(), std::vector<int16_t>(400, 10 * 64 * 65 / 2));

    // Slot 64 behaves like any other; 0 and 65 are ignored.
    SamplePlayer::setSlotVolume(64, 255);
    EXPECT_EQ(os::audioGetVolume(slotRef(64).device), 0xFFFFFFFFu);
    // The numbers just outside 1 to 64. Each call must return without touching an array element.
    for (uint8_t bad : {0, 65}) {
        SamplePlayer::playSlot(bad);
        SamplePlayer::pauseSlot(bad);
        SamplePlayer::setSlotLoop(bad, 1);
        SamplePlayer::setSlotVolume(bad, 10);
        SamplePlayer::freeSlot(bad);
        EXPECT_EQ(SamplePlayer::isSlotInUse(bad), 0u);
    }

    const uint32_t oldSerial = serialOf(1);
    // All slots are in use, although their samples have played out, so this load replaces slot 1.
    // The new serial and the size of 200 bytes show that device and data were both exchanged.
    EXPECT_EQ(load(std::vector<int16_t>(100, 5)), 1);
    EXPECT_NE(serialOf(1), oldSerial);
    EXPECT_EQ(slotRef(1).size, 200u);
    for (int s = 1; s <= SAMPLE_SLOT_COUNT; ++s) EXPECT_EQ(SamplePlayer::isSlotInUse(s), 1u);

    SamplePlayer::freeSlot(64);
    EXPECT_EQ(SamplePlayer::isSlotInUse(64), 0u);
    // A free slot comes first: 64 is reused instead of taking over slot 1 again.
    EXPECT_EQ(load(std::vector<int16_t>(100, 5)), 64);
}

TEST_F(SamplePlayerTest, ADeviceThatCannotOpenGivesUpOnlyItsOwnSlot) {
    const auto data = ramp(1000);
    ASSERT_EQ(load(data), 1);
    ASSERT_EQ(load(data), 2);
    // Take every device the layer has left.
    os::AudioFormat f = slotRef(1).format;
    std::vector<os::AudioDevice*> hogs;
    while (os::AudioDevice* d = os::audioOpen(f, nullptr, nullptr)) hogs.push_back(d);
    // With no device left the load fails, and slot 3, the next free one, must be left without data
    // and not in use.
    EXPECT_EQ(load(data), 0);
    EXPECT_EQ(SamplePlayer::isSlotInUse(3), 0u);
    EXPECT_EQ(slotRef(3).data, nullptr);
    // These devices belong to the test and not to the player, so shutting the player down in
    // TearDown would not close them.
    for (os::AudioDevice* d : hogs) os::audioClose(d);

    EXPECT_EQ(SamplePlayer::isSlotInUse(1), 1u);
    EXPECT_EQ(SamplePlayer::isSlotInUse(2), 1u);
    const uint32_t serial = serialOf(2);
    SamplePlayer::playSlot(2);
    pumpFed({2}, 1000);
    EXPECT_EQ(os::audioTestPlayed(serial), data);
}

TEST_F(SamplePlayerTest, AfterShutdownOnlyTheQueuedBuffersPlay) {
    SamplePlayer::shutdown();
    EXPECT_EQ(SamplePlayer::getQuitFlag(), 1);
    EXPECT_EQ(SamplePlayer::getThreadHandle(), nullptr);
    SamplePlayer::shutdown();  // does nothing
    const auto data = ramp(40000);
    uint8_t s = load(data);
    ASSERT_EQ(s, 1);
    const uint32_t serial = serialOf(s);
    SamplePlayer::playSlot(s);
    // Pumps directly, since settling would wait for a refill thread that no longer runs. Loading
    // still fills the eight buffers, so 8 * 4000 = 32000 of the 40000 frames play.
    os::audioTestPump(40000);
    EXPECT_EQ(os::audioTestPlayed(serial), slice(data, 0, 32000));
    SamplePlayer::freeSlot(s);

    SamplePlayer::init();  // starts again
    EXPECT_EQ(SamplePlayer::getQuitFlag(), 0);
    EXPECT_NE(SamplePlayer::getThreadHandle(), nullptr);
    s = load(data);
    SamplePlayer::playSlot(s);
    const uint32_t again = serialOf(s);
    pumpFed({s}, 40000);
    EXPECT_EQ(os::audioTestPlayed(again), data);
}

// The second argument chooses: 1 stores the first argument, 0 and 2 only read, and the call
// returns the value then in force. The flag is shared by the whole program, so its earlier value
// is put back.
TEST(SamplePlayerFlags, SetOrGetStoresOnlyWithFlagOne) {
    EXPECT_EQ(SamplePlayer::quitFlag(7, 0), SamplePlayer::getQuitFlag());
    const uint8_t before = SamplePlayer::getQuitFlag();
    EXPECT_EQ(SamplePlayer::quitFlag(1, 2), before);
    EXPECT_EQ(SamplePlayer::quitFlag(1, 1), 1);
    SamplePlayer::setQuitFlag(before);
    EXPECT_EQ(SamplePlayer::initialisedFlag(0, 0), SamplePlayer::getInitialisedFlag());
}

// Installed WAV files (alsa-utils' sounds) play exactly as stored.
TEST_F(SamplePlayerTest, InstalledWavFilesLoadAndPlay) {
    const std::filesystem::path dir = "/usr/share/sounds/alsa";
    QUILL_NEED_FIXTURE("The ALSA test sounds", dir.string(), "alsa-utils");
    int played = 0;
    for (const char* name : {"Front_Center.wav", "Noise.wav", "Rear_Right.wav"}) {
        SCOPED_TRACE(name);
        const std::string path = (dir / name).string();
        const auto bytes = audiotest::readFile(path);
        ASSERT_GT(bytes.size(), 44u);
        SamplePlayer::shutdown();
        // The sample rate is stored low byte first at offset 24; 48000 is 80 BB 00 00. Running the
        // device at the file's own rate avoids conversion, so the output can be compared with the
        // stored samples.
        const uint32_t rate = static_cast<uint32_t>(bytes[24]) | (bytes[25] << 8) | (bytes[26] << 16) |
                              (static_cast<uint32_t>(bytes[27]) << 24);
        ASSERT_TRUE(os::audioUseTestDevice(true, rate, 1));
        SamplePlayer::init();
        uint8_t s = SamplePlayer::loadWavFile(path.c_str());
        ASSERT_EQ(s, 1);
        ASSERT_EQ(slotRef(s).format.channels, 1);
        ASSERT_EQ(slotRef(s).format.bitsPerSample, 16);
        const uint32_t serial = serialOf(s);
        const uint32_t frames = slotRef(s).size / 2;
        SamplePlayer::playSlot(s);
        // The 100 extra frames carry the slot past its end, so that it has turned to paused when
        // that is checked.
        pumpFed({s}, frames + 100);
        std::vector<int16_t> expected(frames);
        for (uint32_t i = 0; i < frames; ++i) {
            // Takes the samples to start right after a 44-byte header. The two bytes are joined
            // low byte first and the cast restores the sign: FF FF gives 65535, which becomes -1.
            expected[i] = static_cast<int16_t>(bytes[44 + 2 * i] | (bytes[45 + 2 * i] << 8));
        }
        EXPECT_EQ(os::audioTestPlayed(serial), expected);
        EXPECT_EQ(slotRef(s).paused.load(), 1u);
        ++played;
    }
    EXPECT_EQ(played, 3);
}

TEST_F(SamplePlayerTest, FileLoadsRefuseMissingEmptyAndNonRegularFiles) {
    audiotest::TempDir tmp;
    audiotest::writeFile(tmp.file("empty.wav"), {});
    EXPECT_EQ(SamplePlayer::loadWavFile(tmp.file("missing.wav").c_str()), 0);
    EXPECT_EQ(SamplePlayer::loadWavFile(tmp.file("empty.wav").c_str()), 0);
    // The path of the directory itself, which exists but is not a regular file.
    EXPECT_EQ(SamplePlayer::loadWavFile(tmp.path().c_str()), 0);
    EXPECT_EQ(SamplePlayer::loadWavFile(nullptr), 0);
    audiotest::writeFile(tmp.file("ok.wav"), wavBytes(pcm16({1, 2, 3}), 1, kRate, 16));
    // Slot 1 again shows that the refused loads took no slot.
    EXPECT_EQ(SamplePlayer::loadWavFile(tmp.file("ok.wav").c_str()), 1);
}

}  // namespace
