// Directory creation through CreateDirectoryA.
#include "windows/file/DirectoryCreator.h"

#include "platform/errorresources/SystemErrors.h"
#include "platform/win32.h"
#include "windows/file/WindowsFileExceptions.h"

namespace windows::file {

void DirectoryCreatorImpl::createDirectory(const std::string& path) const {
  if (CreateDirectoryA(path.c_str(), nullptr)) return;
  // The error is read right away, before the message is built, so that nothing in between can
  // change it; an existing path counts as success.
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS) return;
  throw CouldNotCreateDirectoryException("Could not create the directory: '" + path + "'. " +
                                         platform::errorresources::SystemErrors::map(static_cast<int>(error)));
}

}  // namespace windows::file
