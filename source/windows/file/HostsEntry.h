// One line of the HOSTS file, as read and as written back.
#pragma once

#include <cstdint>
#include <string>

namespace windows::file {

struct HostsEntry {
  enum Kind : std::int32_t { UNPARSED_LINE = 0, COMMENT_LINE = 1, EMPTY_LINE = 2, HOST_LINE = 3 };
  Kind kind = UNPARSED_LINE;
  std::string host;     // HOST_LINE: the first name after the address
  std::string address;  // HOST_LINE: the line's first field
  std::string text;     // the line exactly as read, without its line break; written back as is

  // All four fields: the fix removes lines by this equality.
  friend bool operator==(const HostsEntry&, const HostsEntry&) = default;
};

}  // namespace windows::file
