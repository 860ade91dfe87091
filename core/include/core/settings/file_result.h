// Error values of the file formats. A failed load or save carries a message
// that names the file and the cause, ready to be shown to the user as it
// stands, plus the system error number when the system reported one (so a
// caller can tell a missing file from an unreadable one).
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace fileio {

struct Error {
  std::string message;
  int systemError = 0;  // errno value, 0 when the failure is not a system call's
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }

  const T& value() const& { return std::get<T>(state_); }
  T&& value() && { return std::get<T>(std::move(state_)); }

  const Error& failure() const { return std::get<Error>(state_); }
  const std::string& error() const { return failure().message; }

 private:
  std::variant<T, Error> state_;
};

// Outcome of an operation that yields nothing but success or an error.
using Status = Result<std::monostate>;

inline Status Ok() { return Status(std::monostate{}); }

}  // namespace fileio
