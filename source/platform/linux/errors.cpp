// Thread-local last error, errno mapping and the system's English message texts.
#include "platform/linux/errors.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Each thread has its own copy, starting at ERROR_SUCCESS, so SetLastError on one thread never
// changes what GetLastError returns on another.
thread_local DWORD lastError = ERROR_SUCCESS;

// One row of the message table; text keeps the trailing CR LF, which FormatMessageA copies and
// counts.
struct SystemText {
  DWORD code;
  std::string_view text;
};

// The real system's English texts, including their line ends.
constexpr SystemText systemTexts[] = {
    {0, "The operation completed successfully.\r\n"},
    {1, "Incorrect function.\r\n"},
    {2, "The system cannot find the file specified.\r\n"},
    {3, "The system cannot find the path specified.\r\n"},
    {4, "The system cannot open the file.\r\n"},
    {5, "Access is denied.\r\n"},
    {6, "The handle is invalid.\r\n"},
    {8, "Not enough memory resources are available to process this command.\r\n"},
    {14, "Not enough memory resources are available to complete this operation.\r\n"},
    {19, "The media is write protected.\r\n"},
    {32, "The process cannot access the file because it is being used by another process.\r\n"},
    {87, "The parameter is incorrect.\r\n"},
    {112, "There is not enough space on the disk.\r\n"},
    {122, "The data area passed to a system call is too small.\r\n"},
    {145, "The directory is not empty.\r\n"},
    {170, "The requested resource is in use.\r\n"},
    {183, "Cannot create a file when that file already exists.\r\n"},
    {206, "The filename or extension is too long.\r\n"},
    {223, "The file size exceeds the limit allowed and cannot be saved.\r\n"},
    {234, "More data is available.\r\n"},
    {259, "No more data is available.\r\n"},
    {1009, "The configuration registry database is corrupt.\r\n"},
    {1010, "The configuration registry key is invalid.\r\n"},
    {1011, "The configuration registry key could not be opened.\r\n"},
    {1012, "The configuration registry key could not be read.\r\n"},
    {1013, "The configuration registry key could not be written.\r\n"},
    {1018, "Illegal operation attempted on a registry key that has been marked for deletion.\r\n"},
    {12002, "The operation timed out\r\n"},
    {12007, "The server name or address could not be resolved\r\n"},
    {12029, "A connection with the server could not be established\r\n"},
    {NTE_BAD_DATA, "Bad Data.\r\n"},
    {NTE_BAD_SIGNATURE, "Invalid Signature.\r\n"},
    {NTE_FAIL, "An internal error occurred.\r\n"},
};

// Linear scan over the table, returning the first row whose code matches, or nullptr for a code
// with no text; the table's codes are all distinct.
const SystemText* findText(DWORD code) {
  for (const SystemText& entry : systemTexts) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

}  // namespace

DWORD GetLastError() { return lastError; }

void SetLastError(DWORD code) { lastError = code; }

// lpSource, dwLanguageId and Arguments are ignored, so every text comes back in English with no
// inserts replaced.
DWORD FormatMessageA(DWORD dwFlags, LPCVOID /*lpSource*/, DWORD dwMessageId, DWORD /*dwLanguageId*/,
                     LPSTR lpBuffer, DWORD nSize, va_list* /*Arguments*/) {
  // A null lpBuffer is refused even with ALLOCATE_BUFFER, because in that mode the new pointer is
  // stored through lpBuffer.
  if ((dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || lpBuffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const SystemText* found = findText(dwMessageId);
  if (found == nullptr) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  // The length leaves out the terminator: code 5, "Access is denied.\r\n", gives 19, so 20 bytes
  // are needed.
  const DWORD length = static_cast<DWORD>(found->text.size());
  char* target = lpBuffer;
  if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // nSize acts as a minimum allocation: code 5 with nSize 0 allocates 20 bytes, and with nSize
    // 64 allocates 64.
    target = static_cast<char*>(std::malloc(std::max<DWORD>(length + 1, nSize)));
    if (target == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    *reinterpret_cast<char**>(lpBuffer) = target;
  } else if (nSize < length + 1) {
    // Nothing is written here: code 5 with nSize 19 fails, while nSize 20 succeeds.
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(target, found->text.data(), length);
  target[length] = '\0';
  // Returns the character count without the terminator, 19 for code 5.
  return length;
}

// Releases a buffer that FormatMessageA allocated with malloc; it returns nullptr, which signals
// success.
HLOCAL LocalFree(HLOCAL hMem) {
  std::free(hMem);
  return nullptr;
}

namespace platform {

// Several errno values share one code, and any unlisted value becomes ERROR_INVALID_FUNCTION, so
// the mapping cannot be reversed.
DWORD errorFromErrno(int errnoValue) {
  switch (errnoValue) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    // Opening or writing a directory as a file is reported as access denied.
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EBUSY: return ERROR_BUSY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    default: return ERROR_INVALID_FUNCTION;
  }
}

// Reads errno at the moment of the call, so it must run straight after the failing call, before
// anything else can change errno.
void captureCrtError() { SetLastError(errorFromErrno(errno)); }

}  // namespace platform
