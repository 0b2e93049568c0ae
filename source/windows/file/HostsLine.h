// Where one parsed HOSTS line and its fields lie in the file's content.
#pragma once

#include <cstdint>
#include <string_view>

#include "windows/file/HostsEntry.h"

namespace windows::file {

// Offsets into the content the line was parsed from; a few words instead of three strings,
// so that a file of millions of lines parses at the speed of the line search.
struct HostsLine {
  HostsEntry::Kind kind = HostsEntry::UNPARSED_LINE;
  std::uint32_t start = 0;  // the line's text, without its line break
  std::uint32_t length = 0;
  std::uint32_t addressStart = 0;  // HOST_LINE only
  std::uint32_t addressLength = 0;
  std::uint32_t hostStart = 0;  // HOST_LINE only
  std::uint32_t hostLength = 0;

  std::string_view text(std::string_view content) const { return content.substr(start, length); }
  std::string_view address(std::string_view content) const {
    return content.substr(addressStart, addressLength);
  }
  std::string_view host(std::string_view content) const { return content.substr(hostStart, hostLength); }
  HostsEntry toEntry(std::string_view content) const {
    return HostsEntry{kind, std::string(host(content)), std::string(address(content)),
                      std::string(text(content))};
  }
};

}  // namespace windows::file
