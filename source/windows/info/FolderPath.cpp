// Shell folder paths through SHGetFolderPathA.
#include "windows/info/FolderPath.h"

#include <cstdio>

#include "platform/win32.h"
#include "windows/info/GetFolderPathException.h"

namespace windows::info {

std::string FolderPath::get(int folderId) {
  char path[MAX_PATH] = {};
  const HRESULT result = SHGetFolderPathA(nullptr, folderId, nullptr, SHGFP_TYPE_CURRENT, path);
  // Any result but S_OK throws; the message gives the folder id and the result as eight hex
  // digits, so -1 shows as 0xFFFFFFFF.
  if (result != S_OK) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(result));
    throw GetFolderPathException("Error when getting a folder path.\nFolder path id: " + std::to_string(folderId) +
                                 "\nResult: " + code);
  }
  // The zero-filled buffer ends the string at its first null byte.
  return path;
}

}  // namespace windows::info
