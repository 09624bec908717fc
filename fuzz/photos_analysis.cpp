// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the photos analysis on decoded pictures of any light, with any disc
// (the properties and the input's layout are in PhotosAnalysisCheck.h).
#include "PhotosAnalysisCheck.h"
#include "Verdict.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cuchilla::fuzz;
  return verdict(checkPhotosAnalysis(bytes(data, size)));
}
