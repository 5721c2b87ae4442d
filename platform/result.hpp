// Result<T>: what a platform call that can fail returns. Either the value, or an Error that
// keeps the errno of the failing system call and a short context naming what was tried
// ("open c:\telvi\canais"). Callers above platform/ turn an error into their own model: a
// handler answers false, the check status takes the error's code where the language says so.
#pragma once

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <variant>

namespace platform {

struct Error {
  int code = 0;         // errno, or 0 for a failure that is not a system call's
  std::string context;  // what was being done, for messages and logs

  // The last system call's errno with a context.
  static Error FromErrno(std::string context) { return Error{errno, std::move(context)}; }
  static Error WithCode(int code, std::string context) { return Error{code, std::move(context)}; }

  std::string Describe() const {
    if (code == 0) return context;
    return context + ": " + std::strerror(code);
  }
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : data_(std::move(value)) {}  // NOLINT: implicit, like a return value
  Result(Error error) : data_(std::move(error)) {}  // NOLINT

  bool ok() const { return data_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(data_); }
  const T& value() const& { return std::get<0>(data_); }
  T&& value() && { return std::get<0>(std::move(data_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const { return std::get<1>(data_); }

 private:
  std::variant<T, Error> data_;
};

// A call that succeeds with nothing to return.
struct Ok {};
using Status = Result<Ok>;
inline Status Success() { return Ok{}; }

}  // namespace platform
