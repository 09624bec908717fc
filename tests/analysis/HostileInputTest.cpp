// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis and the picture readers under input no camera makes: discs that do not fit
// the picture, pictures cut short or damaged, samples of 16 bits, CMYK JPEGs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/Analysis.h"
#include "images/Images.h"

namespace cuchilla {
namespace {

using analysis::Disc;
using analysis::Raster;

// A disc that does not lie in the picture is refused before any window is laid out (the
// map's memory reserved from the disc, and its pixel arithmetic in int, would overflow);
// one as large as the picture's diagonal is taken.
TEST(HostileDisc, ADiscThatDoesNotLieInThePictureIsRefused) {
  Raster grey(64, 48, 1);
  for (std::size_t i = 0; i < grey.samples.size(); ++i) grey.samples[i] = 100;
  const analysis::Zones zones{0, {40, 70, 100}};
  for (const Disc& disc : {Disc{32, 24, 2e5}, Disc{32, 24, 1e300}, Disc{2147483648.0, 24, 20},
                           Disc{32, -3e9, 20}, Disc{32, 24, 0.5}, Disc{32, 24, std::nan("")}}) {
    EXPECT_THROW(analysis::Measurer(zones, 100, disc, grey.width, grey.height, nullptr, 0.5236),
                 analysis::AnalysisError)
        << disc.x << " " << disc.y << " " << disc.radius;
  }
  const analysis::Measurer large(zones, 100, Disc{32, 24, 80}, grey.width, grey.height, nullptr,
                                 0.5236);
  EXPECT_EQ(large.measure(grey).size(), 3u);
}

// The zones are placed on the disc by their share of the mirror's radius: a mirror however
// small (a radius of 1e-310) has its zones where one of 100 mm has them.
TEST(HostileDisc, ZonesArePlacedByTheirShareOfTheMirrorsRadius) {
  std::vector<Raster> pictures;
  analysis::AnalysisRequest request;
  for (int i = 3; i <= 8; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "p%02d.jpg", i);
    pictures.push_back(
        images::readImage(CUCHILLA_SOURCE_DIR "/examples/photos/" + std::string(name), true));
  }
  for (std::size_t i = 0; i < pictures.size(); ++i)
    request.pictures.push_back({&pictures[i], 0.1 * static_cast<double>(i)});
  const Raster reference = images::readImage(CUCHILLA_SOURCE_DIR "/examples/photos/ref.jpg", true);
  request.reference = &reference;
  request.zones = {0, {40}};
  request.mirrorRadius = 100;
  const analysis::Analysis usual = analysis::analyse(request);
  request.zones = {0, {4e-311}};
  request.mirrorRadius = 1e-310;
  const analysis::Analysis small = analysis::analyse(request);
  ASSERT_EQ(small.zones.size(), 1u);
  EXPECT_NEAR(small.zones[0].reading, usual.zones[0].reading, 1e-12);
}

}  // namespace
}  // namespace cuchilla
