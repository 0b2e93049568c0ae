// Windows base types and common constants of the stand-in layer.
#pragma once

#include <cstdarg>
#include <cstdint>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using HRESULT = std::int32_t;
using CHAR = char;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using HLOCAL = void*;
using HANDLE = void*;

#ifndef TRUE
// Guarded so that an earlier definition of the same name is kept.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Path buffers hold at most this many bytes, terminator included; SHGetFolderPathA refuses paths
// of this length or longer.
constexpr DWORD MAX_PATH = 260;

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// 100-nanosecond intervals since 1 January 1601 (UTC).
struct FILETIME {
  // The low and high halves of the 64-bit interval count.
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
using PFILETIME = FILETIME*;
