// Fuzzes the HOSTS parse: any bytes parse; the lines are the content's lines, each parses
// alone as it did in the file and as a search of the whole line finds it, and the host map
// holds each host's first line.
#include <boost/regex.hpp>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "windows/file/HostsFile.h"

namespace {

using windows::file::HostsEntry;
using windows::file::HostsFile;

void check(bool condition) {
  if (!condition) std::abort();
}

// What the expression alone makes of a line, searched from its start.
HostsEntry searchedWhole(const std::string& text, bool atFileStart) {
  static const boost::regex pattern(R"(\s*([^ \t]+?)\s+([^ \t#]+)\s*)");
  std::string line = text;
  if (atFileStart && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
  HostsEntry entry{HostsEntry::UNPARSED_LINE, "", "", text};
  const std::size_t first = line.find_first_not_of(" \t");
  boost::smatch match;
  if (first == std::string::npos) {
    entry.kind = HostsEntry::EMPTY_LINE;
  } else if (line[first] == '#') {
    entry.kind = HostsEntry::COMMENT_LINE;
  } else if (boost::regex_search(line, match, pattern)) {
    entry = HostsEntry{HostsEntry::HOST_LINE, match[2], match[1], text};
  }
  return entry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  HostsFile hosts;
  hosts.parseContent(bytes);
  const std::vector<HostsEntry>& entries = hosts.getEntries();

  std::string joined;
  std::unordered_map<std::string, std::size_t> firstLine;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const HostsEntry& entry = entries[i];
    joined += entry.text + "\n";
    check(HostsFile::parseLine(entry.text, i == 0) == entry);
    // Long lines may make the library give up on the whole-line search; short ones never do.
    if (entry.text.size() < 64) check(searchedWhole(entry.text, i == 0) == entry);
    if (entry.kind == HostsEntry::HOST_LINE) firstLine.try_emplace(entry.host, i);
  }
  std::string content = bytes;
  HostsFile::normaliseLineBreaks(content);
  check(hosts.getContent() == content);
  if (!content.empty() && content.back() != '\n') content += '\n';
  check(joined == content);

  check(hosts.getHostMap().size() == firstLine.size());
  for (const auto& [host, line] : firstLine) check(hosts.getHostMap().find(host) == entries[line]);
  for (const HostsEntry& duplicate : hosts.getDuplicates()) {
    check(duplicate.kind == HostsEntry::HOST_LINE && firstLine.count(duplicate.host) == 1);
  }
  return 0;
}
