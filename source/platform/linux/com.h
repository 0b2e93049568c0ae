// Stand-in for the COM library calls the program makes: per-thread initialisation.
#pragma once

#include "platform/linux/types.h"

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// S_OK for the first call on a thread, S_FALSE for every further one while the first is
// in effect; each of them is balanced by one CoUninitialize. E_INVALIDARG when
// pvReserved is not null.
HRESULT CoInitialize(LPVOID pvReserved);
// Balances one successful CoInitialize of the calling thread; extra calls do nothing.
void CoUninitialize();

namespace platform {
// Whether CoInitialize is in effect on the calling thread. Object creation checks it
// where the system's would fail with CO_E_NOTINITIALIZED.
bool comInitialized();
}  // namespace platform
