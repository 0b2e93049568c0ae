// The paths of the shell's folders; the fix run writes its log into the user's documents.
#pragma once

#include <string>

namespace windows::info {

class FolderPath {
 public:
  // The folder's path for a shell folder id (CSIDL_PERSONAL, with CSIDL_FLAG_CREATE to
  // create a missing folder). Throws GetFolderPathException.
  static std::string get(int folderId);
};

}  // namespace windows::info
