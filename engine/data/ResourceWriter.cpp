#include "engine/data/ResourceWriter.h"

#include <cstring>

#include "engine/data/FileUtils.h"
#include "engine/os/Path.h"

namespace {

constexpr uint64_t kPositionLimit = uint64_t(1) << 32;  // blobs end at or before this

void appendBE32(std::string* s, uint32_t v) {
    const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
    s->append(b, 4);
}

}  // namespace

ResourceWriter::~ResourceWriter() { close(); }

void ResourceWriter::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    queue_.clear();
    path_.clear();
    startLength_ = 0;
}

bool ResourceWriter::open(const std::string& path) {
    close();
    FILE* f = os::openRegularFile(path.c_str(), "rb+");
    if (!f) return false;
    // Unbuffered: each blob and the index go out in one write of their own,
    // and nothing is left in a buffer to be flushed after a cut-back.
    const int64_t size = os::fileSize(f);
    if (size < 0 || std::setvbuf(f, nullptr, _IONBF, 0) != 0 || std::fseek(f, 0, SEEK_END) != 0) {
        std::fclose(f);
        return false;
    }
    file_ = f;
    path_ = path;
    startLength_ = static_cast<uint64_t>(size);
    return true;
}

bool ResourceWriter::add(const std::string& name, const std::string& path) {
    if (!file_ || name.empty() || name.size() >= kResourceNameBlock || path.empty()) return false;
    PendingResource r;
    std::memset(r.name, 0, sizeof r.name);
    std::memcpy(r.name, name.data(), name.size());
    r.path = path;
    queue_.push_back(std::move(r));
    return true;
}

bool ResourceWriter::write(bool verbose) {
    if (!file_ || queue_.empty()) return false;

    bool ok = queue_.size() <= kResourceMaxEntries && startLength_ < kPositionLimit;
    std::string index;
    if (ok) index.reserve(queue_.size() * kResourceRecordSize + kResourceTrailerSize);
    uint64_t pos = startLength_;
    std::string data;
    for (size_t i = 0; ok && i < queue_.size(); ++i) {
        const PendingResource& r = queue_[i];
        if (verbose) std::printf("Adding \"%s\" ... ", r.path.c_str());
        if (!fileToString(r.path, &data) || pos + data.size() > kPositionLimit) {
            if (verbose) std::printf("Error !");
            ok = false;
        } else {
            scrambleBytes(data);
            std::string block(r.name, kResourceNameBlock);
            scrambleBytes(block);
            index.append(block);
            appendBE32(&index, static_cast<uint32_t>(pos));
            appendBE32(&index, static_cast<uint32_t>(data.size()));
            ok = std::fwrite(data.data(), data.size(), 1, file_) == 1;
            pos += data.size();
        }
        if (verbose) std::printf("\n");
    }
    if (ok) {
        const size_t n = queue_.size();
        index.push_back(static_cast<char>(kResourceTag0));
        index.push_back(static_cast<char>(kResourceTag1));
        index.push_back(static_cast<char>(n >> 8));
        index.push_back(static_cast<char>(n & 0xFF));
        ok = std::fwrite(index.data(), index.size(), 1, file_) == 1 && std::fflush(file_) == 0;
    }
    if (!ok) os::truncateFile(file_, startLength_);
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (ok && !closed) {
        ok = false;
        os::truncateFile(path_.c_str(), startLength_);
    }
    queue_.clear();
    path_.clear();
    startLength_ = 0;
    return ok;
}
