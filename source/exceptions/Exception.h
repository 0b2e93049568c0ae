// Root of the program's exception tree: every failure is thrown as one finished message.
#pragma once

#include <string>
#include <utility>

namespace exceptions {

// Abstract root; thrown by value, caught by reference, most specific class first.
class Exception {
 public:
  virtual ~Exception() = default;
  // The finished, human-readable message built at the point of failure.
  virtual const std::string& getMessage() const = 0;
};

// Holds the one message text of a concrete exception; each class of the tree derives
// from Exception through it exactly once, so a message is stored once and never changed.
class BasicException : public Exception {
 public:
  explicit BasicException(std::string message) : _message(std::move(message)) {}
  const std::string& getMessage() const override { return _message; }

 private:
  std::string _message;
};

}  // namespace exceptions
