// Keeps COM initialised on the calling thread while it lives; XML documents need it.
#pragma once

#include "windows/com/ComInitializerException.h"

namespace windows::com {

// One per thread that uses the XML layer, created before its first document and
// outliving every object of that layer on the thread. Nesting is allowed.
class ComInitializer {
 public:
  // Throws ComInitializerException.
  ComInitializer();
  ~ComInitializer();
  ComInitializer(const ComInitializer&) = delete;
  ComInitializer& operator=(const ComInitializer&) = delete;
};

}  // namespace windows::com
