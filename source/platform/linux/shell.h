// Stand-in for the shell's folder lookup: the user's documents folder.
#pragma once

#include "platform/linux/com.h"
#include "platform/linux/types.h"

constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_FLAG_CREATE = 0x8000;
constexpr DWORD SHGFP_TYPE_CURRENT = 0;

// Only CSIDL_PERSONAL (with or without CSIDL_FLAG_CREATE) is known: the XDG documents
// folder, taken from the environment variable XDG_DOCUMENTS_DIR when it is set, else from
// the user-dirs file ($XDG_CONFIG_HOME or ~/.config, "user-dirs.dirs"), else the home
// folder's "Documents". With CSIDL_FLAG_CREATE a missing folder is created. hwnd (the
// owner window) and hToken must be null. Writes the path, at most MAX_PATH bytes with its
// terminator, to pszPath; S_OK, E_INVALIDARG for another folder, or an error result.
HRESULT SHGetFolderPathA(LPVOID hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPSTR pszPath);
