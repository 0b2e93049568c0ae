// The checks and rights that keep another user's file out of the registry store, and the
// store out of other users' sight.
#pragma once

#include <optional>
#include <string>

namespace platform::registry {

// Readies the store file at path for opening. A missing file is created readable and
// writable by its owner only, whatever the umask. With checked (the default location),
// a missing folder is created the same way (0700), and the reason is returned for
// refusing a folder or file (journals included) that another user owns (root excepted)
// or others may write, or a symbolic link at the file's path; a folder or file of ours
// that others may read is made private. None when the store may be opened.
std::optional<std::string> prepareStoreFile(const std::string& path, bool checked);

}  // namespace platform::registry
