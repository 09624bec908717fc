// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis and the picture readers under input no camera makes: discs that do not fit
// the picture, pictures cut short or damaged, samples of 16 bits, CMYK JPEGs.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../fuzz/PictureFiles.h"
#include "analysis/Analysis.h"
#include "images/Images.h"

namespace cuchilla {
namespace {

using analysis::Disc;
using analysis::Raster;
using fuzz::inkedJpeg;
using fuzz::png16;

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

std::vector<std::uint8_t> fileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A JPEG cut short, or with bytes of its data changed, is refused, not read on with made-up
// grey blocks.
TEST(HostileImages, AJpegCutShortOrCorruptIsRefused) {
  const std::vector<std::uint8_t> whole = fileBytes(CUCHILLA_SOURCE_DIR "/examples/photos/p05.jpg");
  ASSERT_GT(whole.size(), 1000u);
  EXPECT_EQ(images::decodeImage(whole, "p05.jpg", true).width, 640);
  // A stray byte before the end marker, as some cameras write it, with every block there.
  std::vector<std::uint8_t> stray = whole;
  stray.insert(stray.end() - 2, 0);
  EXPECT_EQ(images::decodeImage(stray, "p05.jpg", true).samples,
            images::decodeImage(whole, "p05.jpg", true).samples);
  std::vector<std::uint8_t> corrupt = whole;
  // A marker in the middle of the entropy-coded data.
  corrupt[corrupt.size() / 2] = 0xff;
  corrupt[corrupt.size() / 2 + 1] = 0xd0 + 5;
  for (const auto& [bytes, name] :
       {std::pair{std::vector<std::uint8_t>(whole.begin(), whole.begin() + whole.size() * 55 / 100),
                  "cut at 55 %"},
        std::pair{std::vector<std::uint8_t>(whole.begin(), whole.end() - 2), "without its end"},
        std::pair{corrupt, "corrupt"}}) {
    for (const bool grey : {true, false}) {
      try {
        images::decodeImage(bytes, "p05.jpg", grey);
        ADD_FAILURE() << name << " read";
      } catch (const images::ImageError& e) {
        EXPECT_EQ(e.file(), "p05.jpg");
        EXPECT_STREQ(e.problem(), "the JPEG picture is cut short or damaged") << name;
      }
    }
  }
}

// 16-bit samples are read as they are stored (8 · 257 stays 8 · 257, and 8 in 8 bits), not
// taken for linear light and turned into sRGB; alpha lays the picture on black; colour read
// as grey is the mean of the channels.
TEST(HostileImages, SixteenBitPngSamplesAreReadAsStored) {
  const int w = 5, h = 3;
  const struct {
    int colourType, channels;
    std::vector<std::uint16_t> pixel;  // every pixel's stored samples
    std::uint16_t colour[3], grey;     // read
  } cases[] = {
      {PNG_COLOR_TYPE_GRAY, 1, {8 * 257}, {8 * 257, 8 * 257, 8 * 257}, 8 * 257},
      {PNG_COLOR_TYPE_RGB, 3, {1000, 2000, 30000}, {1000, 2000, 30000}, 11000},
      {PNG_COLOR_TYPE_GRAY_ALPHA, 2, {40000, 32768}, {20000, 20000, 20000}, 20000},
      {PNG_COLOR_TYPE_RGB_ALPHA, 4, {60000, 30000, 0, 65535}, {60000, 30000, 0}, 30000},
  };
  for (const auto& c : cases) {
    std::vector<std::uint16_t> samples;
    for (int i = 0; i < w * h; ++i) samples.insert(samples.end(), c.pixel.begin(), c.pixel.end());
    for (const bool interlaced : {false, true}) {
      const std::vector<std::uint8_t> file = png16(w, h, c.colourType, interlaced, samples);
      ASSERT_FALSE(file.empty());
      const Raster grey = images::decodeImage(file, "p.png", true);
      ASSERT_EQ(grey.channels, 1);
      ASSERT_EQ(grey.wide.size(), std::size_t(w * h));
      EXPECT_EQ(grey.wide[w * h - 1], c.grey) << c.colourType << " " << interlaced;
      EXPECT_EQ(grey.samples[0], (c.grey + 128) / 257) << c.colourType;
      const Raster colour = images::decodeImage(file, "p.png");
      const bool isColour = c.channels >= 3;
      ASSERT_EQ(colour.channels, isColour ? 3 : 1);
      for (int k = 0; k < colour.channels; ++k) {
        EXPECT_EQ(colour.wide[std::size_t(w * h - 1) * colour.channels + k], c.colour[k])
            << c.colourType << " " << interlaced << " " << k;
      }
    }
  }
  // Turned upright with its 16 bits.
  std::vector<std::uint16_t> ramp(w * h);
  for (int i = 0; i < w * h; ++i) ramp[i] = static_cast<std::uint16_t>(1000 * i);
  Raster picture = images::decodeImage(png16(w, h, PNG_COLOR_TYPE_GRAY, false, ramp), "r.png");
  const Raster turned = images::orient(picture, 6);
  ASSERT_EQ(turned.wide.size(), ramp.size());
  // Orientation 6: the stored left column, bottom up, is the upright top row.
  EXPECT_EQ(turned.wide[0], ramp[(h - 1) * w]);
  EXPECT_EQ(analysis::toGrey(picture).wide, ramp);
}

TEST(HostileImages, CmykAndYcckJpegsAreReadAsRgb) {
  // No black ink, and half of it.
  const std::uint8_t noBlack[4] = {200, 100, 50, 255}, halfBlack[4] = {200, 100, 50, 128};
  for (const J_COLOR_SPACE space : {JCS_CMYK, JCS_YCCK}) {
    for (const auto& [stored, scale] :
         {std::pair{noBlack, 1.0}, std::pair{halfBlack, 128 / 255.0}}) {
      const Raster rgb = images::decodeImage(inkedJpeg(space, stored), "inks.jpg");
      ASSERT_EQ(rgb.channels, 3);
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(rgb.samples[3 * 20 + c], stored[c] * scale, 3) << space << " " << c;
      const Raster grey = images::decodeImage(inkedJpeg(space, stored), "inks.jpg", true);
      ASSERT_EQ(grey.channels, 1);
      EXPECT_NEAR(grey.samples[20], (stored[0] + stored[1] + stored[2]) / 3.0 * scale, 3) << space;
    }
  }
}

// A PNG with a chunk whose check fails (an ancillary chunk, which libpng leaves out): read,
// and libpng's warning handed to the caller, not printed.
TEST(HostileImages, LibpngWarningsAreHandedToTheCaller) {
  Raster picture(8, 8, 1);
  std::vector<std::uint8_t> file = images::encodePng(picture);
  // A tEXt chunk after IHDR (8 bytes of signature, 25 of IHDR) with a wrong CRC.
  const std::uint8_t chunk[] = {0, 0, 0, 3, 't', 'E', 'X', 't', 'a', 0, 'b', 1, 2, 3, 4};
  file.insert(file.begin() + 33, std::begin(chunk), std::end(chunk));
  std::vector<std::string> warnings;
  const Raster read = images::decodeImage(file, "crc.png", true, &warnings);
  EXPECT_EQ(read.width, 8);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "tEXt: CRC error");
}

}  // namespace
}  // namespace cuchilla
