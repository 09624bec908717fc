// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: drawString on any text, pen and world window (the properties are in
// DrawStringCheck.h).
#include "DrawStringCheck.h"
#include "Verdict.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cuchilla::fuzz;
  return verdict(checkDrawString(bytes(data, size)));
}
