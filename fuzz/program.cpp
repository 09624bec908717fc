// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the whole program typed into from any bytes (the properties are in
// ProgramCheck.h).
#include "ProgramCheck.h"
#include "Verdict.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cuchilla::fuzz;
  return verdict(checkProgram(bytes(data, size)));
}
