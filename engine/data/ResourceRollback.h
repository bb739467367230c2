#pragma once
// The rollback record of an archive file: made durable before the first byte
// of a pack and removed after its last one, so that a pack stopped midway
// (killed, crashed, power lost) can be undone. It lives beside the archive's
// real file (symbolic links resolved), named "<real path>-rollback", and
// holds the length the file had, the file's identity, the bytes that end at
// that length and a checksum.
//
// A record is applied (the file cut back to its length) only when it is
// complete, its identity and tail match, and the file after the recorded
// length does not end in a complete archive that the reader accepts (one
// whose index and every blob lie at or after that length): a killed pack
// never leaves one, so such a file was changed since and is left as it is.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/os/File.h"

constexpr const char* kRollbackSuffix = "-rollback";
constexpr size_t kRollbackRecordSize = 104;

enum class RollbackState {
    None,        // no record: the file stands as it is
    Applies,     // the file's last complete state ends at length
    Stale,       // a record of another file, or of other content before its length
    Changed,     // a record of this file, which now ends in a complete archive after its length
    Unfinished,  // the tool's record cut short, made before any byte of the archive
    Foreign,     // something else has the name (a user's file, a link, a folder...)
    Damaged,     // begins as a record but its checksum or fields are wrong
    Unreadable,  // the record, the archive or the real path cannot be read
};

struct RollbackCheck {
    RollbackState state = RollbackState::None;
    std::string recordPath;           // empty when the real path cannot be told
    os::FileIdentity recordIdentity;  // of what has the record's name
    uint64_t length = 0;              // Applies: where the last complete state ends
    uint64_t size = 0;                // the archive file's size when checked
    std::string problem;              // Unreadable: the line that says why
};

// Looks at the record of the archive open as file, reached by path. Reads
// only: nothing is changed and nobody is waited for.
RollbackCheck checkRollback(FILE* file, const std::string& path);

// Makes the record of file, whose length is length, at recordPath, durable
// with its name. False when it cannot be made (os::lastErrorText says why).
bool makeRollback(FILE* file, const std::string& recordPath, uint64_t length, os::FileIdentity* recordIdentity);

// Acts on a check made with the archive's lock held: cuts the file back when
// the record applies, removes records that apply to nothing, and leaves
// anything else at the name alone. With verbose one line (standard error)
// says what was done or what went wrong. True when no record is left in the
// way of a writer.
bool settleRollback(FILE* file, const std::string& path, const RollbackCheck& check, bool verbose);

// For a run that only reads an archive: brings it back to its last complete
// state when a writer was stopped midway, as settleRollback does, without
// waiting: when another writer holds the file nothing is done (with verbose,
// one line says so). False when a record was left in the way.
bool restoreResourceFile(const std::string& path, bool verbose);
