// Parsing vestrel-reg's command line.
#include "RegToolArguments.h"

#include <algorithm>
#include <cctype>

namespace vestrel_reg {
namespace {

// Returns a lowered copy. The unsigned char parameter keeps tolower defined for bytes above 127.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// "/v" or "-v"; a path such as "/tmp/x.reg" is no switch.
bool isSwitch(const std::string& arg) {
  // Two to four characters: '/' or '-' followed only by letters. "/ve" and "-S" are switches,
  // while "/tmp/x.reg", "/" and "-5" are passed through as names.
  return arg.size() >= 2 && arg.size() <= 4 && (arg[0] == '/' || arg[0] == '-') &&
         std::all_of(arg.begin() + 1, arg.end(),
                     [](unsigned char c) { return std::isalpha(c) != 0; });
}

}  // namespace

const char* usageText() {
  return "vestrel-reg: shows and changes the registry store of Vestrel, in the manner of the\n"
         "Windows reg command. The store is the file named by VESTREL_REGISTRY, by default\n"
         "$XDG_DATA_HOME/vestrel/registry.db (~/.local/share/vestrel/registry.db).\n"
         "\n"
         "  vestrel-reg query KEY [/v NAME | /ve] [/s]\n"
         "      Shows the key's values and subkeys (/s: everything below it), or one value.\n"
         "  vestrel-reg add KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/se SEPARATOR] [/f]\n"
         "      Creates the key, and sets a value when /v, /ve, /t or /d is given. TYPE is\n"
         "      REG_SZ (default), REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD or\n"
         "      REG_BINARY; a DWORD or QWORD in decimal or 0x-hexadecimal, binary data as hex\n"
         "      digits, REG_MULTI_SZ strings split at SEPARATOR (default \\0). /f overwrites\n"
         "      without asking.\n"
         "  vestrel-reg delete KEY [/v NAME | /ve | /va] [/f]\n"
         "      Deletes the key with everything below it, one value, or all its values.\n"
         "      /f deletes without asking.\n"
         "  vestrel-reg export KEY FILE [/y]\n"
         "      Writes the key and everything below it to FILE as a .reg file (Windows\n"
         "      Registry Editor Version 5.00, UTF-16LE). /y overwrites FILE without asking.\n"
         "  vestrel-reg import FILE\n"
         "      Applies a .reg file (\"Windows Registry Editor Version 5.00\" in UTF-16LE or\n"
         "      UTF-8, or \"REGEDIT4\").\n"
         "\n"
         "KEY is ROOT\\path with ROOT one of HKEY_CLASSES_ROOT (HKCR), HKEY_CURRENT_USER\n"
         "(HKCU), HKEY_LOCAL_MACHINE (HKLM), HKEY_USERS (HKU) or HKEY_CURRENT_CONFIG (HKCC).\n"
         "Exit status 0 on success, 1 on failure.\n";
}

RegToolArguments parseArguments(const std::vector<std::string>& args) {
  RegToolArguments parsed;
  if (args.empty()) throw UsageError("no operation given");
  const std::string operation = lower(args[0]);
  // Help words match in any case and return at once, so the rest of the command line is never
  // read.
  if (operation == "--help" || operation == "-h" || operation == "/?" || operation == "help") {
    return parsed;
  }
  // The number of names each operation takes. For export these are the key and the file.
  std::size_t positionals = 0;
  if (operation == "query") {
    parsed.operation = Operation::QUERY, positionals = 1;
  } else if (operation == "add") {
    parsed.operation = Operation::ADD, positionals = 1;
  } else if (operation == "delete") {
    parsed.operation = Operation::DELETE, positionals = 1;
  } else if (operation == "export") {
    parsed.operation = Operation::EXPORT, positionals = 2;
  } else if (operation == "import") {
    parsed.operation = Operation::IMPORT, positionals = 1;
  } else {
    throw UsageError("unknown operation '" + args[0] + "'");
  }

  std::vector<std::string> values;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!isSwitch(arg)) {
      values.push_back(arg);
      continue;
    }
    const std::string name = lower(arg.substr(1));
    // Takes the next argument whatever it looks like, so "/d /x" sets the data to "/x". If no
    // argument follows, the switch itself is named in the error.
    const auto operand = [&]() -> std::string {
      if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
      return args[++i];
    };
    // Rejects a switch that the chosen operation doesn't accept, such as /s with add.
    const auto allowed = [&](std::initializer_list<Operation> operations) {
      if (std::find(operations.begin(), operations.end(), parsed.operation) == operations.end()) {
        throw UsageError(arg + " does not belong to '" + args[0] + "'");
      }
    };
    if (name == "v") {
      allowed({Operation::QUERY, Operation::ADD, Operation::DELETE});
      // Repeated switches overwrite each other, so "/v a /ve" leaves the empty name.
      parsed.valueName = operand();
    } else if (name == "ve") {
      allowed({Operation::QUERY, Operation::ADD, Operation::DELETE});
      parsed.valueName = "";
    } else if (name == "va") {
      allowed({Operation::DELETE});
      parsed.allValues = true;
    } else if (name == "t") {
      allowed({Operation::ADD});
      std::string type = operand();
      // The type is upper-cased, so "/t reg_dword" is stored as "REG_DWORD".
      std::transform(type.begin(), type.end(), type.begin(),
                     [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
      parsed.type = type;
    } else if (name == "d") {
      allowed({Operation::ADD});
      parsed.data = operand();
    } else if (name == "se") {
      allowed({Operation::ADD});
      parsed.separator = operand();
    } else if (name == "s") {
      allowed({Operation::QUERY});
      parsed.recursive = true;
    } else if (name == "f") {
      allowed({Operation::ADD, Operation::DELETE});
      parsed.force = true;
    } else if (name == "y") {
      allowed({Operation::EXPORT});
      parsed.overwrite = true;
    } else {
      throw UsageError("unknown switch " + arg);
    }
  }
  // Checked only after all switches are read, so names and switches may come in any order. For
  // example, "export HKCU\X" fails with "'export' takes 2 names, got 1".
  if (values.size() != positionals) {
    throw UsageError("'" + args[0] + "' takes " + std::to_string(positionals) +
                     (positionals == 1 ? " name" : " names") + ", got " +
                     std::to_string(values.size()));
  }
  // /va deletes every value, so naming a single value with it is refused.
  if (parsed.allValues && parsed.valueName)
    throw UsageError("/va and /v or /ve exclude each other");
  // Rejects an empty separator, such as one given as /se "".
  if (parsed.separator.empty()) throw UsageError("/se needs a separator");
  // Import's one name is the file. For every other operation the first name is the key, and
  // export's second name is the file.
  if (parsed.operation == Operation::IMPORT) {
    parsed.file = values[0];
  } else {
    parsed.key = values[0];
    if (positionals == 2) parsed.file = values[1];
  }
  return parsed;
}

}  // namespace vestrel_reg
