// Reading, applying and deleting subtrees through the registry classes.
#include "windows/registry/RegistryTree.h"

#include "windows/registry/RegistryExceptions.h"
#include "windows/registry/RegistryKeyImpl.h"
#include "windows/registry/RegistryReaderImpl.h"
#include "windows/registry/RegistryWriterImpl.h"

namespace windows::registry {
namespace {

std::string childPath(const std::string& path, const std::string& name) {
  return path.empty() ? name : path + "\\" + name;
}

void appendTree(RegFile& file, HKEY root, const std::string& path) {
  RegistryKeyImpl key(root, path, KEY_READ, RegistryKeyImpl::MODE_OPEN);
  const RegistryReaderImpl reader(key);
  RegFileKey entry;
  entry.root = root;
  entry.path = path;
  for (RegistryValue& value : reader.enumerateTypedValues()) {
    entry.values.push_back(RegFileValue{std::move(value), false});
  }
  file.keys.push_back(std::move(entry));
  for (const std::string& name : reader.enumerateSubkeys()) {
    appendTree(file, root, childPath(path, name));
  }
}

}  // namespace

RegFile readRegistryTree(HKEY root, const std::string& path) {
  RegFile file;
  appendTree(file, root, path);
  return file;
}

void applyRegFile(const RegFile& file) {
  for (const RegFileKey& entry : file.keys) {
    if (entry.remove) {
      try {
        deleteRegistryTree(entry.root, entry.path);
      } catch (const RegistryKeyNotFoundException&) {
        // already gone
      }
      continue;
    }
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
  {
    RegistryKeyImpl key(root, path, KEY_READ, RegistryKeyImpl::MODE_OPEN);
    for (const std::string& name : RegistryReaderImpl(key).enumerateSubkeys()) {
      deleteRegistryTree(root, childPath(path, name));
    }
  }
  const std::size_t slash = path.rfind('\\');
  const std::string parentPath = slash == std::string::npos ? "" : path.substr(0, slash);
  RegistryKeyImpl parent(root, parentPath, KEY_READ, RegistryKeyImpl::MODE_OPEN);
  RegistryWriterImpl(parent).deleteKey(path.substr(slash == std::string::npos ? 0 : slash + 1));
}

}  // namespace windows::registry
