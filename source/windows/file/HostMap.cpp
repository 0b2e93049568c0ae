// The table of hosts to their first lines.
#include "windows/file/HostMap.h"

#include <functional>

namespace windows::file {
namespace {

std::uint32_t hashOf(std::string_view text) {
  const std::size_t hash = std::hash<std::string_view>()(text);
  return static_cast<std::uint32_t>(hash ^ (static_cast<std::uint64_t>(hash) >> 32));
}

}  // namespace

std::vector<HostMap::Repeat> HostMap::build(std::string_view content, const std::vector<HostsLine>& lines) {
  clear();
  _content = content;
  _lines = &lines;
  std::size_t hostLines = 0;
  for (const HostsLine& line : lines) hostLines += line.kind == HostsEntry::HOST_LINE;
  // At most half full, so that probes stay short.
  std::size_t capacity = 16;
  while (capacity < 2 * hostLines) capacity *= 2;
  _slots.assign(capacity, 0);

  std::vector<std::uint32_t> hashes(lines.size());
  for (std::size_t number = 0; number < lines.size(); ++number) {
    if (lines[number].kind == HostsEntry::HOST_LINE) hashes[number] = hashOf(lines[number].host(content));
  }
  // A big table is mostly out of the cache: ask for the slot of a line a few lines ahead,
  // so that the memory works on several at once.
  constexpr std::size_t ahead = 8;
  const std::size_t mask = capacity - 1;
  std::vector<Repeat> repeats;
  for (std::uint32_t number = 0; number < lines.size(); ++number) {
    if (number + ahead < lines.size()) __builtin_prefetch(&_slots[hashes[number + ahead] & mask]);
    const HostsLine& line = lines[number];
    if (line.kind != HostsEntry::HOST_LINE) continue;
    const std::uint32_t hash = hashes[number];
    std::uint64_t& slot = _slots[slotOf(line.host(content), hash)];
    if (slot == 0) {
      slot = (std::uint64_t{hash} << 32) | (std::uint64_t{number} + 1);
      ++_size;
    } else {
      repeats.push_back({number, static_cast<std::uint32_t>(slot) - 1});
    }
  }
  return repeats;
}

void HostMap::clear() {
  _slots.clear();
  _size = 0;
}

std::optional<HostsEntry> HostMap::find(std::string_view host) const {
  if (_size == 0) return std::nullopt;
  const std::uint64_t slot = _slots[slotOf(host, hashOf(host))];
  if (slot == 0) return std::nullopt;
  return (*_lines)[static_cast<std::uint32_t>(slot) - 1].toEntry(_content);
}

std::size_t HostMap::slotOf(std::string_view host, std::uint32_t hash) const {
  const std::size_t mask = _slots.size() - 1;
  for (std::size_t index = hash & mask;; index = (index + 1) & mask) {
    const std::uint64_t slot = _slots[index];
    if (slot == 0) return index;
    if (static_cast<std::uint32_t>(slot >> 32) == hash &&
        (*_lines)[static_cast<std::uint32_t>(slot) - 1].host(_content) == host) {
      return index;
    }
  }
}

}  // namespace windows::file
