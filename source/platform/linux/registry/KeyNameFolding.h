// The case-folded form of key and value names, by which the store compares and orders them.
#pragma once

#include <string>
#include <string_view>

namespace platform::registry {

// name with its letters in upper case, as the system's registry compares names: ASCII,
// Latin-1, Latin Extended-A and Additional, Greek, Cyrillic, Armenian and full-width
// Latin letters by their simple upper-case mapping; other characters, and bytes that are
// not UTF-8, as they are. The mapping is part of the store's format: changing it would
// break the order of existing stores.
std::string foldName(std::string_view name);

}  // namespace platform::registry
