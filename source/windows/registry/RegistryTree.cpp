// Walking, reading, applying and deleting subtrees through the registry classes, without
// recursion.
#include "windows/registry/RegistryTree.h"

#include <memory>
#include <vector>

#include "platform/RegistrySubkeySet.h"
#include "windows/registry/RegFileException.h"
#include "windows/registry/RegistryCallFailure.h"
#include "windows/registry/RegistryExceptions.h"
#include "windows/registry/RegistryKeyImpl.h"
#include "windows/registry/RegistryLimits.h"
#include "windows/registry/RegistryReaderImpl.h"
#include "windows/registry/RegistryWriterImpl.h"

namespace windows::registry {
namespace {

const detail::CallFailure enumerateFailure = {
    "Error when enumerating a registry key using 'RegEnumKey', access is denied. Entry: ",
    "Error when enumerating a registry key using 'RegEnumKey', the value doesn't exist. Entry: ",
    "Error when enumerating a registry key using 'RegEnumKey'. Entry: "};

// An open key on the way down and its subkeys, of which those before next are done.
struct Level {
  std::unique_ptr<RegistryKeyImpl> key;
  // set.values holds the values of all subkeys in one list; subkey i owns the entries from the
  // previous subkey's valuesEnd up to its own.
  platform::registry::SubkeySet set;
  std::size_t next = 0;
  std::string name;  // in its parent's level
};

// Reads all of the key's direct subkeys with their values at once; a failure throws, naming the
// key.
Level levelOf(std::unique_ptr<RegistryKeyImpl> key) {
  Level level{std::move(key), {}, 0, {}};
  const LSTATUS result = platform::registry::readSubkeySet(level.key->getKey(), level.set);
  if (result != ERROR_SUCCESS) {
    detail::throwCallFailure(enumerateFailure, detail::Missing::KEY, level.key->getName(), result);
  }
  return level;
}

class TreeReader : public RegistryTreeVisitor {
 public:
  TreeReader(RegFile& file, HKEY root) : _file(file), _root(root) {}
  void key(const std::string& path) override {
    RegFileKey entry;
    entry.root = _root;
    entry.path = path;
    // Each key starts a new entry, so value, which adds to the last entry, relies on the walk
    // giving a key before its values.
    _file.keys.push_back(std::move(entry));
  }
  void value(const RegistryValue& value) override {
    _file.keys.back().values.push_back(RegFileValue{value, false});
  }

 private:
  RegFile& _file;
  HKEY _root;
};

[[noreturn]] void refuse(const RegFileKey& entry, const std::string& reason) {
  throw RegFileException(
      entry.line ? "Error in the registry file, line " + std::to_string(entry.line) + ": " + reason
                 : "The registry file cannot be applied: " + reason);
}

}  // namespace

void walkRegistryTree(HKEY root, const std::string& path, RegistryTreeVisitor& visitor) {
  auto top = std::make_unique<RegistryKeyImpl>(root, path, KEY_READ, RegistryKeyImpl::MODE_OPEN);
  visitor.key(path);
  // The top key's own values are read here, because the sets hold only the values of subkeys.
  for (const RegistryValue& value : RegistryReaderImpl(*top).enumerateTypedValues()) {
    visitor.value(value);
  }
  std::vector<Level> levels;
  levels.push_back(levelOf(std::move(top)));
  RegistryValue value;
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.set.subkeys.size()) {
      levels.pop_back();
      continue;
    }
    // next is advanced before any push, since pushing may move the levels and leave level
    // dangling.
    const std::size_t index = level.next++;
    auto& subkey = level.set.subkeys[index];
    const std::string& parentPath = level.key->getPath();
    visitor.key(parentPath.empty() ? subkey.name : parentPath + "\\" + subkey.name);
    // Example: valuesEnd of 2, 2 and 5 gives subkey 0 the values 0 and 1, subkey 1 none, and
    // subkey 2 the values 2 to 4.
    for (std::size_t i = index == 0 ? 0 : level.set.subkeys[index - 1].valuesEnd;
         i < subkey.valuesEnd; ++i) {
      auto& stored = level.set.values[i];
      value.name = std::move(stored.name);
      value.type = stored.type;
      value.data = std::move(stored.data);
      visitor.value(value);
    }
    if (subkey.hasSubkeys) {
      // Opened relative to the parent's handle, with a path that extends the parent's; its subkeys
      // are walked before the parent's next subkey.
      auto child = std::make_unique<RegistryKeyImpl>(*level.key, subkey.name, KEY_READ);
      levels.push_back(levelOf(std::move(child)));  // level is no longer valid
    }
  }
}

RegFile readRegistryTree(HKEY root, const std::string& path) {
  RegFile file;
  TreeReader reader(file, root);
  walkRegistryTree(root, path, reader);
  return file;
}

void applyRegFile(const RegFile& file) {
  for (const RegFileKey& entry : file.keys) {
    // Every entry is checked before anything changes, so one refusal leaves the registry as it
    // was; values to delete are not checked.
    if (auto reason = keyRefusal(entry.root, entry.path, entry.remove)) refuse(entry, *reason);
    for (const RegFileValue& value : entry.values) {
      if (value.remove) continue;
      if (auto reason = valueRefusal(value.value)) refuse(entry, *reason);
    }
  }
  for (const RegFileKey& entry : file.keys) {
    if (entry.remove) {
      try {
        deleteRegistryTree(entry.root, entry.path);
      } catch (const RegistryKeyNotFoundException&) {
        // already gone
      }
      continue;
    }
    // MODE_CREATE makes the key and any missing keys above it; a key's values are applied only
    // when the key is not being removed.
    RegistryKeyImpl key(entry.root, entry.path, KEY_SET_VALUE, RegistryKeyImpl::MODE_CREATE);
    RegistryWriterImpl writer(key);
    for (const RegFileValue& value : entry.values) {
      if (!value.remove) {
        writer.writeValue(value.value.name, value.value.type, value.value.data.data(),
                          static_cast<DWORD>(value.value.data.size()));
        continue;
      }
      try {
        writer.deleteValue(value.value.name);
      } catch (const RegistryValueNotFoundException&) {
        // already gone
      }
    }
  }
}

void deleteRegistryTree(HKEY root, const std::string& path) {
  // Each level's subkeys are deleted from the last; a subkey with subkeys of its own
  // becomes a level, and is deleted once they are gone.
  std::vector<Level> levels;
  levels.push_back(levelOf(
      std::make_unique<RegistryKeyImpl>(root, path, KEY_READ, RegistryKeyImpl::MODE_OPEN)));
  // Runs until only the top level is left with no subkeys to take; the top key itself is deleted
  // after the loop.
  while (levels.size() > 1 || levels.back().next < levels.back().set.subkeys.size()) {
    Level& level = levels.back();
    if (level.next == level.set.subkeys.size()) {
      // The name is taken before pop_back destroys the level and closes the child's handle; the
      // child is then deleted through its parent.
      const std::string name = std::move(level.name);
      levels.pop_back();
      RegistryWriterImpl(*levels.back().key).deleteKey(name);
      continue;
    }
    // Example: with subkeys A, B and C, successive rounds take C, then B, then A.
    const auto& subkey = level.set.subkeys[level.set.subkeys.size() - 1 - level.next++];
    if (subkey.hasSubkeys) {
      Level child = levelOf(std::make_unique<RegistryKeyImpl>(*level.key, subkey.name, KEY_READ));
      // The name lets this level's parent delete it once its own subkeys are gone.
      child.name = subkey.name;
      levels.push_back(std::move(child));  // level is no longer valid
    } else {
      RegistryWriterImpl(*level.key).deleteKey(subkey.name);
    }
  }
  // Closes the top key before it is deleted through a handle on its parent.
  levels.clear();
  const std::size_t slash = path.rfind('\\');
  // Example: Software\A\B gives the parent Software\A and the name B; a path without a backslash
  // is deleted directly under root.
  const std::string parentPath = slash == std::string::npos ? "" : path.substr(0, slash);
  RegistryKeyImpl parent(root, parentPath, KEY_READ, RegistryKeyImpl::MODE_OPEN);
  RegistryWriterImpl(parent).deleteKey(path.substr(slash == std::string::npos ? 0 : slash + 1));
}

}  // namespace windows::registry
