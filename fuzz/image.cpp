// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the picture readers (PNG through libpng, JPEG through libjpeg-turbo,
// the EXIF orientation), grey and colour, on any bytes (the properties are in ImageCheck.h).
#include "ImageCheck.h"
#include "Verdict.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cuchilla::fuzz;
  return verdict(checkImage(bytes(data, size)));
}
