#pragma once
// Writer of the resource archive (layout in ResourceEntry.h): entries are
// queued, then written with the index and trailer after whatever the target
// file already holds.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/data/ResourceEntry.h"

struct PendingResource {
    char name[kResourceNameBlock];  // the entry name, zero-padded
    std::string path;               // source file to pack
};

class ResourceWriter {
public:
    ResourceWriter() = default;
    ~ResourceWriter();  // closes without writing
    ResourceWriter(const ResourceWriter&) = delete;
    ResourceWriter& operator=(const ResourceWriter&) = delete;

    // Closes any open file and empties the queue, then opens an existing
    // regular file for update at its end (nothing is created). The file is
    // locked against other writers until write or close; a writer that has
    // to wait for one says so once with verbose. The rollback record of an
    // interrupted earlier write is settled first (see ResourceRollback.h): the
    // file is cut back when it applies, and anything at the record's name
    // that is not a record of this tool, or is damaged or unreadable, makes
    // the open fail (with verbose, one line on the standard error says why).
    // The write position is taken after that, with the lock held.
    bool open(const std::string& path, bool verbose = false);
    // Queues one entry: a name of 1 to 23 characters and a non-empty path.
    // False when no file is open. Duplicate names are not checked.
    bool add(const std::string& name, const std::string& path);
    // Writes every queued entry, then index and trailer, and closes the file.
    // With verbose, prints "Adding \"<path>\" ... " per entry, "Error !" when
    // its source cannot be read, and a newline. Refuses, before writing
    // anything, more than 65535 entries and blobs past 32-bit positions.
    // Every write, flush and close is checked; on any failure the file is cut
    // back, through the open file, to the length it had when opened, so
    // earlier content is never damaged. The rollback record of that length
    // is made durable before the first byte and removed after the last one,
    // so that a writer killed midway (or a power cut) is undone by the next
    // open or restoreResourceFile; under an os::InterruptExit an interrupt
    // cuts the file back at once. A record that cannot be made fails the
    // write (with verbose, one line on the standard error says why). Returns
    // false at once (file kept open) with no file or an empty queue.
    bool write(bool verbose);
    bool writeQuiet() { return write(false); }
    void close();

    bool isOpen() const { return file_ != nullptr; }

    size_t queued() const { return queue_.size(); }

private:
    bool writeEntries(bool verbose);

    FILE* file_ = nullptr;
    std::vector<PendingResource> queue_;
    uint64_t startLength_ = 0;
    std::string rollbackPath_;  // the rollback record's name, beside the real file
};
