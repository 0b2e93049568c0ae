// Host name to the first HOSTS line that maps it, over the lines of one parse.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "windows/file/HostsLine.h"

namespace windows::file {

// An open-addressing table of line numbers keyed by the lines' hosts, compared byte-wise.
// It reads the content and the lines it was built over, which must stay unchanged while it
// is used. One thread at a time.
class HostMap {
 public:
  // A HOST_LINE whose host an earlier line maps: its number and that earlier line's.
  struct Repeat {
    std::uint32_t line;
    std::uint32_t first;
  };

  HostMap() = default;
  HostMap(const HostMap&) = delete;
  HostMap& operator=(const HostMap&) = delete;

  // Maps the host of every HOST_LINE of lines to its first line; returns the later lines of
  // a host already mapped, in order.
  std::vector<Repeat> build(std::string_view content, const std::vector<HostsLine>& lines);
  void clear();

  // The first HOST_LINE entry whose host is host, or none.
  std::optional<HostsEntry> find(std::string_view host) const;
  std::size_t size() const { return _size; }
  bool empty() const { return _size == 0; }

 private:
  // The slot holding host's line, or the empty slot where it belongs.
  std::size_t slotOf(std::string_view host, std::uint32_t hash) const;

  std::string_view _content;
  const std::vector<HostsLine>* _lines = nullptr;
  // Each slot: the host's hash in the high half, its line number + 1 in the low half; 0 when empty.
  std::vector<std::uint64_t> _slots;
  std::size_t _size = 0;
};

}  // namespace windows::file
