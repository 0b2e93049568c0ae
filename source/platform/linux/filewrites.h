// Stand-in for what the whole-file save asks the system about the file it replaces.
#pragma once

#include "platform/linux/types.h"

// The process's id (the save names its temporary files with it).
DWORD GetCurrentProcessId();

namespace platform {

// Whether this process may open the existing file path (a native path) for writing, as
// the system decides for this process: false with the last error set when it may not. A
// file that does not exist passes (its folder decides).
bool mayWriteFile(const char* path);

// How many names (hard links) the file has; 0 with the last error set when unknown.
DWORD fileLinkCount(const char* path);

// Gives the file to the owner, group and permission bits of the file from. False with the
// last error set when the system refuses (only a privileged process may give a file away).
bool copyFileOwnership(const char* from, const char* to);

// Puts the file's written data on disk. False with the last error set on failure.
bool flushFile(const char* path);

}  // namespace platform
