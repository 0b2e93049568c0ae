// Stand-in for the file-system and directory calls the program makes.
#pragma once

#include "platform/linux/types.h"

using HMODULE = void*;

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

namespace platform {
// Sets the last error after a failed open of path (a native path), as the system would:
// a missing folder on the way is ERROR_PATH_NOT_FOUND, not ERROR_FILE_NOT_FOUND.
void captureFileOpenError(const char* path);
}  // namespace platform

// Each sets the last error and returns 0 (FALSE) on failure, as the system does.
DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);
BOOL SetCurrentDirectoryA(LPCSTR lpPathName);
// lpSecurityAttributes must be null.
BOOL CreateDirectoryA(LPCSTR lpPathName, LPVOID lpSecurityAttributes);
BOOL DeleteFileA(LPCSTR lpFileName);
// With MOVEFILE_WRITE_THROUGH the source's data is on disk before the rename, and the
// rename itself before the call returns.
BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);
// hModule must be null (the program itself): its full path. A buffer too small gets the
// path cut to nSize - 1 characters, returns nSize and sets ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
