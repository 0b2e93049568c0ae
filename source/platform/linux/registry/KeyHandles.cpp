// Handle values, their rights and caches.
#include "platform/linux/registry/KeyHandles.h"

namespace platform::registry {
namespace {

constexpr unsigned predefinedCount = 7;

// The predefined handles are 0x80000000 to 0x80000006; like the system, only the low 32
// bits of the handle count.
bool predefinedIndex(HKEY handle, unsigned& index) {
  const std::uint32_t low = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle));
  if (low < 0x80000000u || low >= 0x80000000u + predefinedCount) return false;
  index = low - 0x80000000u;
  return true;
}

}  // namespace

KeyHandles::KeyHandles() : _roots(predefinedCount) {
  for (unsigned index = 0; index < predefinedCount; ++index) {
    _roots[index].key = rootKeyId(index);
    _roots[index].access = KEY_ALL_ACCESS;
  }
}

OpenKey& KeyHandles::add(KeyId key, REGSAM access, HKEY& handle) {
  // Multiples of four, as the system's handles are, and never a predefined value.
  const std::uintptr_t value = _next;
  _next += 4;
  OpenKey& open = _open[value];
  open.key = key;
  open.access = access;
  handle = reinterpret_cast<HKEY>(value);
  return open;
}

OpenKey* KeyHandles::find(HKEY handle, bool& predefined) {
  unsigned index = 0;
  predefined = predefinedIndex(handle, index);
  if (predefined) return _roots[index].key != 0 ? &_roots[index] : nullptr;
  const auto found = _open.find(reinterpret_cast<std::uintptr_t>(handle));
  return found == _open.end() ? nullptr : &found->second;
}

bool KeyHandles::remove(HKEY handle) {
  return _open.erase(reinterpret_cast<std::uintptr_t>(handle)) != 0;
}

void KeyHandles::clear() {
  _open.clear();
  for (OpenKey& root : _roots) {
    root.childrenGeneration = root.valuesGeneration = 0;
    root.seenInTransaction = root.seenAtGeneration = 0;
    root.children.clear();
    root.values.clear();
  }
}

}  // namespace platform::registry
