// The command line of vestrel-reg, in the argument forms of the system's reg command.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vestrel_reg {

enum class Operation { HELP, QUERY, ADD, DELETE, EXPORT, IMPORT };

struct RegToolArguments {
  Operation operation = Operation::HELP;
  std::string key;                       // KEY of query, add, delete and export
  std::string file;                      // FILE of export and import
  std::optional<std::string> valueName;  // /v NAME, or /ve for the default value ("")
  bool allValues = false;                // /va
  std::optional<std::string> type;       // /t, upper case
  std::optional<std::string> data;       // /d
  std::string separator = "\\0";         // /se, between REG_MULTI_SZ strings
  bool recursive = false;                // /s
  bool force = false;                    // /f
  bool overwrite = false;                // /y
};

// A command line that does not fit the forms; what() says why.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Operations and switches in any case; switches with '/' or '-'. Throws UsageError.
RegToolArguments parseArguments(const std::vector<std::string>& args);

// The text of --help.
const char* usageText();

}  // namespace vestrel_reg
