#pragma once
// The archive tool, run for "/resWriter" as the first argument:
//   /resWriter -f=<bFile> -a=<pFile>   packs every file named in pFile
//   /resWriter -f=<bFile>              lists the entry names of bFile
// Exit codes: 0 done (or usage), 200 properties file unreadable or without a
// usable line, 201 archive file cannot be opened for writing, or what has the
// name of its rollback record cannot be settled (not a record of this tool,
// damaged, unreadable), 202 writing failed (the rollback record could not be
// made, for one) or was interrupted by SIGINT, SIGTERM or SIGHUP (the archive
// file is left as it was), 203 entries with names over 23 bytes were skipped
// (the others are packed), 300 archive cannot be read. Packing and listing
// first undo a write that was stopped midway; a listing does not wait for a
// writer at work and lists the archive's last complete state. Lines about
// the rollback record and waiting go to the standard error.
#include "engine/data/Properties.h"

int resWriterMain(int argc, char** argv);

// Plain properties file: lines ended by a line feed (a last line without one
// is read too); a line of at least 3 characters not starting with '#' or ';'
// and holding '=' gives key (before the first '=') and value, both non-empty,
// nothing trimmed; the first line with a key wins. Empties out first; true
// when out holds at least one entry.
bool readProperties(const char* path, Properties* out);
