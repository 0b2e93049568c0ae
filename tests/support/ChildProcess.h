// A helper program run by a test, with its standard output read line by line.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

class ChildProcess {
 public:
  // Starts program with arguments (argv[0] is program). Throws std::runtime_error.
  explicit ChildProcess(const std::vector<std::string>& argv);
  // Kills and reaps a child that is still running.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The next line of its output without the line feed; false at the end of output.
  bool readLine(std::string& line);
  void kill(int signal);
  // Waits for the end; the exit code, or 128 + signal number when killed.
  int wait();

 private:
  pid_t _pid = -1;
  int _output = -1;
  std::string _buffered;
};

}  // namespace testing_support
