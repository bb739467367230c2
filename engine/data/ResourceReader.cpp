#include "engine/data/ResourceReader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "engine/data/ResourceRollback.h"
#include "engine/os/File.h"
#include "engine/os/Path.h"

bool readResourceIndex(FILE* file, uint64_t end, std::unique_ptr<unsigned char[]>* records, size_t* count,
                       uint64_t* indexStart) {
    if (!file || !records || !count || !indexStart) return false;
    const int64_t size = os::fileSize(file);
    unsigned char trailer[kResourceTrailerSize];
    if (size < 0 || end > static_cast<uint64_t>(size) || end < kResourceTrailerSize ||
        !os::seekFile(file, end - kResourceTrailerSize) || std::fread(trailer, sizeof trailer, 1, file) != 1 ||
        trailer[0] != kResourceTag0 || trailer[1] != kResourceTag1) {
        return false;
    }
    const size_t n = (size_t(trailer[2]) << 8) | trailer[3];
    const uint64_t indexBytes = uint64_t(n) * kResourceRecordSize;
    if (n == 0 || end < kResourceTrailerSize + indexBytes) return false;
    const uint64_t start = end - kResourceTrailerSize - indexBytes;
    std::unique_ptr<unsigned char[]> r(new (std::nothrow) unsigned char[indexBytes]);
    if (!r || !os::seekFile(file, start) || std::fread(r.get(), static_cast<size_t>(indexBytes), 1, file) != 1) {
        return false;
    }
    *records = std::move(r);
    *count = n;
    *indexStart = start;
    return true;
}

ResourceReader::~ResourceReader() { close(); }

void ResourceReader::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    index_.clear();
    nameLength_.clear();
    byName_.clear();
    indexStart_ = 0;
}

bool ResourceReader::open(const std::string& path) {
    close();
    file_ = os::openRegularFile(path.c_str(), "rb");
    if (!file_) return false;
    const RollbackCheck rollback = checkRollback(file_, path);
    const int64_t size = os::fileSize(file_);
    const uint64_t end = rollback.state == RollbackState::Applies ? rollback.length : static_cast<uint64_t>(size);
    std::unique_ptr<unsigned char[]> records;
    size_t count = 0;
    uint64_t indexStart = 0;
    if (size < 0 || !readResourceIndex(file_, end, &records, &count, &indexStart)) {
        close();
        return false;
    }
    index_.reserve(count);
    std::string block;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* r = records.get() + i * kResourceRecordSize;
        block.assign(reinterpret_cast<const char*>(r), kResourceNameBlock);
        unscrambleBytes(block);
        ResourceEntry e;
        std::memcpy(e.name, block.data(), kResourceNameBlock);
        e.offset = static_cast<uint32_t>(readBigEndian(r + 24, 4));
        e.length = static_cast<uint32_t>(readBigEndian(r + 28, 4));
        index_.push_back(e);
        const void* zero = std::memchr(e.name, '\0', kResourceNameBlock);
        nameLength_.push_back(
            static_cast<uint8_t>(zero ? static_cast<const char*>(zero) - e.name : kResourceNameBlock));
        byName_.push_back(static_cast<uint32_t>(i));
    }
    std::sort(byName_.begin(), byName_.end(), [this](uint32_t a, uint32_t b) {
        const int c = nameOf(a).compare(nameOf(b));
        return c != 0 ? c < 0 : a < b;
    });
    indexStart_ = indexStart;
    return true;
}

void ResourceReader::list(std::vector<std::string>* names) const {
    if (!names) return;
    for (size_t i = 0; i < index_.size(); ++i) names->emplace_back(nameOf(i));
}

bool ResourceReader::read(const std::string& name, std::string* out) {
    if (!file_ || name.empty() || name.size() >= kResourceNameBlock || !out) return false;
    out->clear();
    // The records whose block holds exactly the name followed by a zero
    // byte, in index order.
    const auto first = std::lower_bound(byName_.begin(), byName_.end(), name,
                                        [this](uint32_t i, const std::string& n) { return nameOf(i).compare(n) < 0; });
    for (auto it = first; it != byName_.end() && nameOf(*it) == name; ++it) {
        const ResourceEntry& e = index_[*it];
        if (e.length == 0 || uint64_t(e.offset) + e.length > indexStart_) continue;
        std::unique_ptr<char[]> buf(new (std::nothrow) char[e.length]);
        if (!buf || !os::seekFile(file_, e.offset) || std::fread(buf.get(), e.length, 1, file_) != 1) continue;
        out->assign(buf.get(), e.length);
        unscrambleBytes(*out);
        return true;
    }
    return false;
}
