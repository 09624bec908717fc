// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis and the picture readers under input no camera makes: discs that do not fit
// the picture, pictures cut short or damaged, samples of 16 bits, CMYK JPEGs.
#include <gtest/gtest.h>

#include "analysis/Analysis.h"
#include "images/Images.h"

namespace cuchilla {
namespace {

using analysis::Disc;
using analysis::Raster;

// The window map is sized from the picture, not from the disc: a disc far larger than the
// picture takes no more memory than the picture's pixels.
TEST(HostileDisc, TheWindowMapIsBoundedByThePicture) {
  Raster grey(64, 48, 1);
  for (std::size_t i = 0; i < grey.samples.size(); ++i) grey.samples[i] = 100;
  for (const Disc& disc : {Disc{32, 24, 2e5}, Disc{32, 24, 1e9}}) {
    const analysis::Measurer measurer({0, {40, 70, 100}}, 100, disc, grey.width, grey.height,
                                      nullptr, 0.5236);
    EXPECT_EQ(measurer.measure(grey).size(), 3u) << disc.radius;
  }
}

}  // namespace
}  // namespace cuchilla
