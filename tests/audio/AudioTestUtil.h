/*
 * Turns vectors of samples into the bytes, WAV images and output buffers the audio tests feed to
 * the engine, and handles the files they read back. Samples usually go from ramp through pcm16 to
 * bytes, which then go into wavBytes for a loader or into a Buf for a device. Multi-byte values
 * are written out byte by byte in little-endian order, whatever the host's order. The functions
 * share no state; a TempDir must outlive the use of the files under it.
 */
#pragma once
// Helpers of the audio tests: WAV images in memory, output formats and
// buffers, temporary folders and reading installed sound files.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/os/AudioOutput.h"

namespace audiotest {

// Overwrites two bytes in place, low byte first, so v must already reach past at + 1. Bits of x
// above the sixteenth are dropped, which put32 relies on for its high half.
inline void put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    v[at] = static_cast<uint8_t>(x);
    v[at + 1] = static_cast<uint8_t>(x >> 8);
}
inline void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    put16(v, at, x & 0xFFFF);
    put16(v, at + 2, x >> 16);
}

// A canonical 44-byte-header WAV around the given sample bytes.
inline std::vector<uint8_t> wavBytes(const std::vector<uint8_t>& data, uint16_t channels, uint32_t rate,
                                     uint16_t bits) {
    std::vector<uint8_t> v(44 + data.size());
    const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    std::copy(data.begin(), data.end(), v.begin() + 44);
    v[0] = 'R';
    v[1] = 'I';
    v[2] = 'F';
    v[3] = 'F';
    // The RIFF size leaves out its own eight leading bytes: 44 - 8 = 36, plus the data.
    put32(v, 4, static_cast<uint32_t>(36 + data.size()));
    v[8] = 'W';
    v[9] = 'A';
    v[10] = 'V';
    v[11] = 'E';
    v[12] = 'f';
    v[13] = 'm';
    v[14] = 't';
    v[15] = ' ';
    put32(v, 16, 16);
    put16(v, 20, 1);
    put16(v, 22, channels);
    put32(v, 24, rate);
    put32(v, 28, rate * align);
    put16(v, 32, align);
    put16(v, 34, bits);
    v[36] = 'd';
    v[37] = 'a';
    v[38] = 't';
    v[39] = 'a';
    put32(v, 40, static_cast<uint32_t>(data.size()));
    return v;
}

// Plain PCM of the given shape.
inline os::AudioFormat pcmFormat(uint16_t channels, uint32_t rate, uint16_t bits = 16) {
    os::AudioFormat f;
    f.formatTag = os::AUDIO_FORMAT_PCM;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.bitsPerSample = bits;
    f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    f.avgBytesPerSec = rate * f.blockAlign;
    return f;
}

// An output buffer with its own bytes.
struct Buf {
    // header.data points into this vector's storage, so it must not be resized or replaced while a
    // device may still read the buffer.
    std::vector<uint8_t> bytes;
    os::AudioBuffer header;
    explicit Buf(std::vector<uint8_t> b) : bytes(std::move(b)) {
        header.data = bytes.data();
        header.length = static_cast<uint32_t>(bytes.size());
    }
};

// 16-bit samples as little-endian bytes.
inline std::vector<uint8_t> pcm16(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> v(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        v[2 * i] = static_cast<uint8_t>(samples[i]);
        // The cast to unsigned makes the shift work on the plain bit pattern: -2 is 0xFFFE and
        // gives the bytes FE FF.
        v[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(samples[i]) >> 8);
    }
    return v;
}

// Distinct, non-zero 16-bit samples: sample i is (i % 20000) + 1.
inline std::vector<int16_t> ramp(size_t count) {
    std::vector<int16_t> v(count);
    for (size_t i = 0; i < count; ++i) v[i] = static_cast<int16_t>(i % 20000 + 1);
    return v;
}

// A file that cannot be opened yields an empty vector, not an error.
inline std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "quill-audio-XXXXXX").string();
        // mkdtemp overwrites the six X in place, so it needs a writable, null-terminated copy.
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        char* p = mkdtemp(buf.data());
        // An empty path records that no folder was made, and the destructor then removes nothing.
        path_ = p != nullptr ? p : "";
    }
    ~TempDir() {
        // With an error code remove_all reports failure without throwing, as a destructor must not
        // throw.
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Left channel of interleaved stereo samples.
inline std::vector<int16_t> leftOf(const std::vector<int16_t>& stereo) {
    std::vector<int16_t> v;
    v.reserve(stereo.size() / 2);
    // The bound i + 1 drops a last sample that has no right-hand partner.
    for (size_t i = 0; i + 1 < stereo.size(); i += 2) v.push_back(stereo[i]);
    return v;
}

}  // namespace audiotest
