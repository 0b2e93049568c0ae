// Child processes over posix_spawn and a pipe.
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

extern char** environ;

namespace testing_support {

// The child's standard output is redirected to the write end of a pipe, and the parent keeps the
// read end in _output.
ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
  int pipeEnds[2];
  // O_CLOEXEC keeps both pipe ends out of the child after exec; the dup2 file action still hands
  // the child its own standard output, since the duplicate has close-on-exec cleared.
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  std::vector<char*> args;
  // posix_spawn takes non-const char pointers; the strings in argv outlive the call, and argv[0]
  // is used as the path without any PATH search.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const int spawned = ::posix_spawn(&_pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (spawned != 0) {
    ::close(pipeEnds[0]);
    throw std::runtime_error("cannot start " + argv[0]);
  }
  _output = pipeEnds[0];
}

// A child already reaped by wait() has _pid -1, so it is neither signalled nor waited for twice.
ChildProcess::~ChildProcess() {
  if (_pid > 0) {
    ::kill(_pid, SIGKILL);
    wait();
  }
  if (_output >= 0) ::close(_output);
}

// Reads are buffered in _buffered and split at line feeds. For example, chunks "a\nb" then "c\n"
// yield "a" and then "bc". A trailing piece without a line feed is never returned.
bool ChildProcess::readLine(std::string& line) {
  for (;;) {
    const std::size_t end = _buffered.find('\n');
    if (end != std::string::npos) {
      line = _buffered.substr(0, end);
      _buffered.erase(0, end + 1);
      return true;
    }
    char chunk[256];
    const ssize_t got = ::read(_output, chunk, sizeof chunk);
    // End of file and read errors both end the output; anything still buffered stays unreturned.
    if (got <= 0) return false;
    _buffered.append(chunk, static_cast<std::size_t>(got));
  }
}

void ChildProcess::kill(int signal) {
  if (_pid > 0) ::kill(_pid, signal);
}

int ChildProcess::wait() {
  if (_pid <= 0) return -1;
  int status = 0;
  // The wait is retried when a signal interrupts it, so the exit status is not lost.
  while (::waitpid(_pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Resetting _pid makes later kill() calls do nothing and later wait() calls return -1.
  _pid = -1;
  // For example, a child ended by SIGTERM (15) gives 143.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace testing_support
