// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: parseKeyScript on any bytes (the properties are in KeyScriptCheck.h).
#include "KeyScriptCheck.h"
#include "Verdict.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cuchilla::fuzz;
  return verdict(checkKeyScript(bytes(data, size)));
}
