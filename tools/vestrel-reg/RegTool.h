// vestrel-reg's operations on the registry store: query, add, delete, export, import.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "RegToolArguments.h"

namespace vestrel_reg {

class RegTool {
 public:
  // Questions are read from in; results go to out, errors to err.
  RegTool(std::istream& in, std::ostream& out, std::ostream& err);

  // Runs one command line (without the program name); the exit status: 0 on success, 1
  // on failure or when the user declined.
  int run(const std::vector<std::string>& args);

 private:
  int execute(const RegToolArguments& arguments);
  int query(const RegToolArguments& arguments);
  int add(const RegToolArguments& arguments);
  int remove(const RegToolArguments& arguments);
  int exportKey(const RegToolArguments& arguments);
  int importFile(const RegToolArguments& arguments);
  // Asks a yes/no question; true for an answer starting with 'y'.
  bool confirm(const std::string& question);
  int completed();

  std::istream& _in;
  std::ostream& _out;
  std::ostream& _err;
};

}  // namespace vestrel_reg
