// The fix run: registry changes, one HOSTS save, and the log in the documents folder.
#include "cpp/com/dravix/products/vestrel/FixRun.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "cpp/com/dravix/products/vestrel/Framework.h"
#include "exceptions/Assertion.h"
#include "io/file/FileExceptions.h"
#include "util/DateAndTime.h"
#include "windows/info/FolderPath.h"
#include "windows/registry/RegistryExceptions.h"
#include "windows/registry/RegistryKeyNameConverter.h"

namespace com::dravix::products::vestrel {
namespace {

using windows::file::HostsEntry;
using windows::registry::RegistryFactory;

// The framework vendor's web site, on the log's fourth line.
const char* const vendorUrl = "http://www.tarvel.example/";

struct KeyPath {
  std::string parent;
  std::string name;
};

KeyPath splitAtLastBackslash(const std::string& key) {
  const std::size_t last = key.rfind('\\');
  if (last == std::string::npos) return {"", key};
  return {key.substr(0, last), key.substr(last + 1)};
}

std::string below(const std::string& parent, const std::string& name) {
  return parent.empty() ? name : parent + "\\" + name;
}

// Deletes name below the open parent together with every key below it, deepest first,
// since the registry refuses to delete a key that still has subkeys. Walks level by level,
// not by recursion: keys may be nested deeply.
void deleteKeyTree(const RegistryFactory& factory, HKEY root, const std::string& parentPath,
                   windows::registry::RegistryWriter& parentWriter, const std::string& name) {
  // Paths relative to the parent, each after its own parent.
  std::vector<std::string> keys{name};
  try {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const auto key = factory.openKey(root, below(parentPath, keys[i]), KEY_READ);
      const auto reader = factory.createReader(*key);
      for (const std::string& child : reader->enumerateSubkeys()) keys.push_back(keys[i] + "\\" + child);
    }
  } catch (const windows::registry::RegistryKeyNotFoundException&) {
    // The key itself is missing: its own deletion below says so.
    if (keys.size() > 1) throw;
  }
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) parentWriter.deleteKey(*key);
}

void applyOne(const RegistryModification& modification, const RegistryFactory& factory,
              const windows::registry::RegistryKeyNameConverter& names, std::unordered_set<std::string>& handledKeys,
              std::vector<std::string>& changes) {
  const std::string rootName = names.toString(modification.root);
  const std::string handledKey = rootName + modification.key;
  const std::string fullName = rootName + "\\" + modification.key;
  const bool handled = handledKeys.count(handledKey) != 0;
  if (modification.action == RegistryModification::ADD_SUBKEY && !handled) {
    const KeyPath path = splitAtLastBackslash(modification.key);
    const auto parent = factory.openKey(modification.root, path.parent, KEY_CREATE_SUB_KEY);
    factory.createWriter(*parent)->createSubkey(path.name, 0);
    changes.push_back("Added subkey: " + fullName);
    handledKeys.insert(handledKey);
  } else if (modification.action == RegistryModification::REMOVE_SUBKEY && !handled) {
    const KeyPath path = splitAtLastBackslash(modification.key);
    const auto parent = factory.openKey(modification.root, path.parent, KEY_READ);
    deleteKeyTree(factory, modification.root, path.parent, *factory.createWriter(*parent), path.name);
    changes.push_back("Removed subkey: " + fullName);
    handledKeys.insert(handledKey);
  } else if (modification.action == RegistryModification::ADD_VALUE) {
    const auto key = factory.openKey(modification.root, modification.key, KEY_SET_VALUE);
    const auto writer = factory.createWriter(*key);
    const RegistryData& data = modification.data;
    if (data.type == RegistryData::DWORD_DATA) {
      writer->writeDword(modification.valueName, data.number, REG_DWORD);
      changes.push_back("New DWORD value: " + fullName + "\\" + modification.valueName + "=" +
                        std::to_string(data.number));
    } else if (data.type == RegistryData::STRING_DATA) {
      writer->writeString(modification.valueName, data.text);
      changes.push_back("New STRING value: " + fullName + "\\" + modification.valueName + "=" + data.text);
    } else {
      exceptions::reportAssertion("false", __FILE__, __LINE__);
    }
  }
  // Otherwise a subkey action on a key handled already, or a value removal: nothing.
}

// Equal entries have equal text (the other fields are parsed from it), so the text alone
// is hashed.
struct EntryHash {
  std::size_t operator()(const HostsEntry* entry) const { return std::hash<std::string>()(entry->text); }
};

struct EntryEqual {
  bool operator()(const HostsEntry* left, const HostsEntry* right) const { return *left == *right; }
};

// Where the lines equal to one removal target stand, in file order, and how many of the
// first of them are taken already.
struct Positions {
  std::vector<std::size_t> at;
  std::size_t taken = 0;
};

std::string section(const std::string& title, const std::string& none, const std::vector<std::string>& lines) {
  if (lines.empty()) return none + "\n\n";
  std::string text = title + "\n" + std::string(title.size(), '-') + "\n";
  for (const std::string& line : lines) text += line + "\n";
  return text + "\n";
}

}  // namespace

void applyGroupRule(std::vector<RegistryModification>& modifications) {
  for (std::size_t i = 1; i < modifications.size(); ++i) {
    if (modifications[i].group == modifications[i - 1].group) {
      modifications[i].selected = modifications[i - 1].selected;
    }
  }
}

void applyRegistryModifications(const std::vector<RegistryModification>& modifications,
                                const RegistryFactory& registryFactory, std::vector<std::string>& changes,
                                std::vector<std::string>& problems) {
  const windows::registry::RegistryKeyNameConverter names(true);
  // Shared by both subkey actions: the first action on a key is the only one.
  std::unordered_set<std::string> handledKeys;
  for (const RegistryModification& modification : modifications) {
    if (!modification.selected) continue;
    try {
      applyOne(modification, registryFactory, names, handledKeys, changes);
    } catch (const windows::registry::RegistryException& e) {
      problems.push_back(e.getMessage());
    }
  }
}

std::vector<HostsEntry> editHostsEntries(const std::vector<HostsEntry>& entries,
                                         const std::vector<HostsModification>& modifications,
                                         std::vector<std::string>& changeLines) {
  // The working list is entries followed by the added lines; position i < entries.size()
  // is entries[i], the others are added[i - entries.size()]. It is built only at the end,
  // copying each line that stays once.
  std::vector<HostsEntry> added;
  // Only the lines that a removal asks for are indexed, so that each removal finds the
  // first equal line left without searching the list from its start.
  std::unordered_map<const HostsEntry*, Positions, EntryHash, EntryEqual> targets;
  for (const HostsModification& modification : modifications) {
    if (modification.selected && modification.kind == HostsModification::REMOVE_ENTRY) {
      targets.try_emplace(&modification.entry);
    }
  }
  for (std::size_t i = 0; i < entries.size() && !targets.empty(); ++i) {
    const auto found = targets.find(&entries[i]);
    if (found != targets.end()) found->second.at.push_back(i);
  }
  std::vector<std::size_t> removed;
  for (const HostsModification& modification : modifications) {
    if (!modification.selected) continue;
    const HostsEntry& entry = modification.entry;
    if (modification.kind == HostsModification::ADD_ENTRY) {
      added.push_back(entry);
      // A later removal of the same line may take the one just added.
      const auto found = targets.find(&entry);
      if (found != targets.end()) found->second.at.push_back(entries.size() + added.size() - 1);
      changeLines.push_back("Redirection from '" + entry.host + "' to '" + entry.address + "' added");
    } else if (modification.kind == HostsModification::REMOVE_ENTRY) {
      Positions& positions = targets.find(&entry)->second;
      if (positions.taken == positions.at.size()) continue;
      removed.push_back(positions.at[positions.taken++]);
      changeLines.push_back("Redirection from '" + entry.host + "' to '" + entry.address + "' removed");
    } else {
      exceptions::reportAssertion("false", __FILE__, __LINE__);
    }
  }
  std::sort(removed.begin(), removed.end());
  std::vector<HostsEntry> edited;
  edited.reserve(entries.size() + added.size() - removed.size());
  auto nextRemoved = removed.begin();
  for (std::size_t i = 0; i < entries.size() + added.size(); ++i) {
    if (nextRemoved != removed.end() && *nextRemoved == i) {
      ++nextRemoved;
      continue;
    }
    edited.push_back(i < entries.size() ? entries[i] : std::move(added[i - entries.size()]));
  }
  return edited;
}

std::string fixLogText(const FixLogHeader& header, const std::vector<std::string>& registryChanges,
                       const std::vector<std::string>& hostsChanges, const std::vector<std::string>& problems) {
  std::string text = header.productName + " v" + header.productVersion + " log\n" + header.productUrl + "\n" +
                     "Vestrel Engine v" + getFrameworkVersion() + "\n" + vendorUrl + "\n\n";
  text += section("Registry modifications", "No registry changes made", registryChanges);
  text += section("HOSTS modifications", "No HOSTS file changes made", hostsChanges);
  text += section("Problems encountered during fixing:", "No problems encountered during fixing", problems);
  if (!problems.empty()) text += "For troubleshooting, please visit " + header.troubleshootUrl + "\n\n";
  return text;
}

std::string fixLogFileName(const util::DateAndTime& moment) {
  std::string name = "\\" + std::to_string(moment.getYear()) + "-" + util::DateAndTime::twoDigits(moment.getMonth()) +
                     "-" + util::DateAndTime::twoDigits(moment.getDay()) + " " +
                     util::DateAndTime::twoDigits(moment.getHours()) + ":" +
                     util::DateAndTime::twoDigits(moment.getMinutes()) + ":" +
                     util::DateAndTime::twoDigits(moment.getSeconds()) + ".txt";
  std::replace(name.begin(), name.end(), ':', '.');
  return name;
}

void runFix(Suggestions& suggestions, const FixContext& context, FixResults& results) {
  applyGroupRule(suggestions.registryModifications);
  const auto& registry = suggestions.registryModifications;
  if (std::any_of(registry.begin(), registry.end(), [](const RegistryModification& m) { return m.selected; })) {
    applyRegistryModifications(registry, *context.registryFactory, results.registryChanges, results.problems);
  }

  const auto& hosts = suggestions.hostsModifications;
  std::vector<std::string> hostsLines;
  const std::vector<HostsEntry> edited =
      std::any_of(hosts.begin(), hosts.end(), [](const HostsModification& m) { return m.selected; })
          ? editHostsEntries(context.hostsEntries(), hosts, hostsLines)
          : std::vector<HostsEntry>();
  if (!hostsLines.empty()) {
    try {
      context.saveHosts(edited);
      results.hostsChanges.insert(results.hostsChanges.end(), hostsLines.begin(), hostsLines.end());
    } catch (const io::file::CouldNotSaveFileException& e) {
      results.problems.push_back(e.getMessage());
    }
  }

  const std::string text = fixLogText(context.header, results.registryChanges, results.hostsChanges, results.problems);
  const std::string folder = windows::info::FolderPath::get(CSIDL_PERSONAL | CSIDL_FLAG_CREATE) + "\\My " +
                             context.header.productName + " Logs";
  context.directoryCreator.createDirectory(folder);
  results.logFilePath = folder + fixLogFileName(util::DateAndTime::now());
  context.fileSaver.saveFile(results.logFilePath, text, {});
}

}  // namespace com::dravix::products::vestrel
