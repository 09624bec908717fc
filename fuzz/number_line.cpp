// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: parseNumberLine on any typed line (the properties are in NumberLineCheck.h).
#include "NumberLineCheck.h"
#include "Verdict.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cuchilla::fuzz;
  return verdict(checkNumberLine(bytes(data, size)));
}
