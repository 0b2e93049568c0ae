// COM initialisation guard; on Linux it also readies libxml2, the XML layer's parser.
#include "windows/com/ComInitializer.h"

#ifndef _WIN32
#include <libxml/parser.h>

#include <mutex>
#endif

#include "platform/errorresources/SystemErrors.h"
#include "platform/win32.h"

namespace windows::com {

ComInitializer::ComInitializer() {
#ifndef _WIN32
  // libxml2 sets up its global tables once, before any thread parses.
  static std::once_flag parserReady;
  std::call_once(parserReady, xmlInitParser);
#endif
  const HRESULT result = CoInitialize(nullptr);
  if (result != S_OK && result != S_FALSE) {
    throw ComInitializerException(
        "Could not initializes the COM library using 'CoInitialize'. " +
        platform::errorresources::SystemErrors::map(static_cast<int>(GetLastError())));
  }
}

ComInitializer::~ComInitializer() { CoUninitialize(); }

}  // namespace windows::com
