// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: formatNumber and formatUsing on any float and pattern (the properties are in
// NumberFormatCheck.h).
#include "NumberFormatCheck.h"
#include "Verdict.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cuchilla::fuzz;
  return verdict(checkNumberFormat(bytes(data, size)));
}
