// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The run-time faults that end the program through the console's fatal report:
// a position off the screen or a malformed draw string, a division by zero, and a
// value that leaves the single-precision range.
#include <exception>

namespace cuchilla {

enum class Fault { IllegalFunctionCall, DivisionByZero, Overflow };

// The message the fatal report shows, exactly as the operator sees it.
constexpr const char* faultMessage(Fault fault) {
  switch (fault) {
    case Fault::IllegalFunctionCall:
      return "Illegal function call";
    case Fault::DivisionByZero:
      return "Division by zero";
    case Fault::Overflow:
      return "Overflow";
  }
  return "";
}

// Thrown where the fault happens and caught once, by the program's entry point,
// which shows the report and ends the program with status 1.
class FatalError : public std::exception {
 public:
  explicit FatalError(Fault fault) : fault_(fault) {}
  Fault fault() const { return fault_; }
  const char* what() const noexcept override { return faultMessage(fault_); }

 private:
  Fault fault_;
};

}  // namespace cuchilla
