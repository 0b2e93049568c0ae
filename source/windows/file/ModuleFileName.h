// The full path of the running program.
#pragma once

#include <string>

namespace windows::file {

class ModuleFileName {
 public:
  // The executable's full path. Throws ModuleException.
  static std::string get();
};

}  // namespace windows::file
