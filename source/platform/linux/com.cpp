// Per-thread COM initialisation counts.
#include "platform/linux/com.h"

namespace {

// The count of unbalanced CoInitialize calls on the current thread; each thread starts at zero.
thread_local unsigned initializations = 0;

}  // namespace

HRESULT CoInitialize(LPVOID pvReserved) {
  if (pvReserved != nullptr) return E_INVALIDARG;
  // The first call sees 0 and gets S_OK.
  return initializations++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  if (initializations > 0) --initializations;
}

namespace platform {

bool comInitialized() { return initializations > 0; }

}  // namespace platform
