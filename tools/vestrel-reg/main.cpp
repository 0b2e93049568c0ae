// vestrel-reg: the registry store's command-line tool, in the manner of the reg command.
#include <iostream>
#include <string>
#include <vector>

#include "RegTool.h"

int main(int argc, char** argv) {
  // Only the streams write; unsynchronised with stdio they write a big tree at once.
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << vestrel_reg::usageText();
    return 1;
  }
  return vestrel_reg::RegTool(std::cin, std::cout, std::cerr).run(args);
}
