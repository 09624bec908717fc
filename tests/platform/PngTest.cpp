// SPDX-License-Identifier: GPL-3.0-or-later
// The screen's conversion to 8-bit RGB and the PNG writer of the snapshots.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Framebuffer.h"
#include "platform/snapshot/Png.h"
#include "support/PngRead.h"

namespace cuchilla {
namespace {

namespace fs = std::filesystem;

fs::path outDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const fs::path dir = fs::path(CUCHILLA_TEST_OUT) / "png" / info->name();
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Every attribute in runs of uneven length, and a palette with no two entries alike.
Framebuffer patternedFrame() {
  Framebuffer frame;
  frame.reset(ScreenMode::Graphics);
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x)
      frame.setPixel(x, y, static_cast<std::uint8_t>((x / 7 + y / 3) & 15));
  for (int i = 0; i < 16; ++i)
    frame.palette[i] = {static_cast<std::uint8_t>(i * 4), static_cast<std::uint8_t>(63 - i),
                        static_cast<std::uint8_t>((i * 17) % 64)};
  return frame;
}

// A screen's kind of picture: long runs of one color (whole rows, and runs of 8 pixels and
// more that start anywhere), single pixels among them and a last pixel of its own.
Framebuffer runsFrame() {
  Framebuffer frame = patternedFrame();
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x)
      frame.setPixel(x, y, static_cast<std::uint8_t>(y % 5 == 0 ? 3 : ((x + y) / 37) & 15));
  for (int y = 1; y < frame.height(); y += 7) frame.setPixel((y * 13) % frame.width(), y, 9);
  for (int y = 2; y < frame.height(); y += 3) frame.setPixel(frame.width() - 1, y, 14);
  return frame;
}

TEST(Rgb, EachPixelTakesItsPaletteColorAndARowEndsWithinItsBytes) {
  for (const Framebuffer& frame : {patternedFrame(), runsFrame()}) {
    std::vector<std::uint8_t> whole(
        static_cast<std::size_t>(frame.width()) * frame.height() * 3 + 1, 0xAB);
    toRgb(frame, whole.data());
    EXPECT_EQ(whole.back(), 0xAB) << "written past the last pixel";
    const RgbConverter converter(frame.palette);
    for (int y : {0, 1, 2, 5, 239, 478, 479}) {
      std::vector<std::uint8_t> row(static_cast<std::size_t>(frame.width()) * 3 + 1, 0xCD);
      converter.row(frame, y, row.data());
      EXPECT_EQ(row.back(), 0xCD) << "written past the row, y " << y;
      for (int x = 0; x < frame.width(); ++x) {
        const Rgb6 c = frame.palette[frame.pixel(x, y)];
        const std::array<std::uint8_t, 3> expected{expandComponent(c.r), expandComponent(c.g),
                                                   expandComponent(c.b)};
        const std::size_t i = static_cast<std::size_t>(x) * 3;
        ASSERT_EQ((std::array<std::uint8_t, 3>{row[i], row[i + 1], row[i + 2]}), expected)
            << x << ", " << y;
        ASSERT_TRUE(
            std::equal(row.begin() + i, row.begin() + i + 3,
                       whole.begin() + (static_cast<std::size_t>(y) * frame.width() + x) * 3));
      }
    }
  }
  // Runs of every length from 0 to 20 pixels end within their bytes, whatever the colors.
  const Framebuffer frame = runsFrame();
  const RgbConverter converter(frame.palette);
  for (std::size_t count = 0; count <= 20; ++count) {
    for (const std::uint8_t attribute : {std::uint8_t{0}, std::uint8_t{0x17}}) {
      std::vector<std::uint8_t> attributes(count, attribute);
      if (count > 9) attributes[9] = 5;
      std::vector<std::uint8_t> out(count * 3 + 1, 0xEE);
      converter.convert(attributes.data(), count, out.data());
      EXPECT_EQ(out.back(), 0xEE) << "written past " << count << " pixels";
      for (std::size_t i = 0; i < count; ++i) {
        const Rgb6 c = frame.palette[attributes[i] & 15];
        EXPECT_EQ(out[i * 3], expandComponent(c.r)) << count << " pixels, pixel " << i;
        EXPECT_EQ(out[i * 3 + 2], expandComponent(c.b)) << count << " pixels, pixel " << i;
      }
    }
  }
  EXPECT_EQ(expandComponent(63), 255);
  EXPECT_EQ(expandComponent(21), 85);
  EXPECT_EQ(expandComponent(2), 8);  // 8.1
}

TEST(Png, RowsAskedInOrderAreReadBackExactlyAsAnRgbPng) {
  const fs::path dir = outDir();
  const Framebuffer frame = patternedFrame();
  const RgbConverter rgb(frame.palette);
  struct Size {
    int width, height;
  };
  for (const Deflater deflater : {Deflater::Fastest, Deflater::Zlib}) {
    for (const Size size : {Size{640, 480}, Size{1, 1}, Size{3, 2}, Size{301, 7}, Size{640, 9}}) {
      const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height) +
                               (deflater == Deflater::Zlib ? "-zlib" : "-fastest");
      SCOPED_TRACE(name);
      const fs::path file = dir / (name + ".png");
      std::vector<int> asked;
      std::vector<std::uint8_t> expected;
      const std::string png = encodePng(
          size.width, size.height,
          [&](int y, std::uint8_t* row) {
            asked.push_back(y);
            std::vector<std::uint8_t> full(static_cast<std::size_t>(frame.width()) * 3);
            rgb.row(frame, y, full.data());
            std::copy_n(full.begin(), size.width * 3, row);
            expected.insert(expected.end(), full.begin(), full.begin() + size.width * 3);
          },
          deflater);
      std::vector<int> inOrder(static_cast<std::size_t>(size.height));
      for (int y = 0; y < size.height; ++y) inOrder[static_cast<std::size_t>(y)] = y;
      EXPECT_EQ(asked, inOrder);

      // The signature, then IHDR: the size, bit depth 8, color type 2 (RGB), no interlace;
      // the file ends with IEND.
      const std::vector<unsigned char> bytes(png.begin(), png.end());
      ASSERT_GE(bytes.size(), 33u);
      EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 8),
                (std::vector<unsigned char>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
      EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "IHDR");
      auto be32 = [&](std::size_t at) {
        return bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
      };
      EXPECT_EQ(be32(16), size.width);
      EXPECT_EQ(be32(20), size.height);
      EXPECT_EQ(bytes[24], 8);
      EXPECT_EQ(bytes[25], 2);
      EXPECT_EQ(bytes[28], 0);
      EXPECT_EQ(std::string(bytes.end() - 8, bytes.end() - 4), "IEND");

      std::ofstream(file, std::ios::binary) << png;
      const RgbImage image = readPng(file);
      EXPECT_EQ(image.width, size.width);
      EXPECT_EQ(image.height, size.height);
      EXPECT_TRUE(image.rgb == expected);
    }
  }
  // Both forms of writePng write the same pixels to their file.
  std::vector<std::uint8_t> whole(static_cast<std::size_t>(frame.width()) * frame.height() * 3);
  toRgb(frame, whole.data());
  writePng(dir / "whole.png", frame.width(), frame.height(), whole.data());
  EXPECT_TRUE(readPng(dir / "whole.png").rgb == whole);
  writePng(dir / "rows.png", frame.width(), frame.height(),
           [&](int y, std::uint8_t* row) { rgb.row(frame, y, row); });
  EXPECT_TRUE(readPng(dir / "rows.png").rgb == whole);
}

TEST(Png, AFileThatCannotBeWrittenIsAnErrorNamingIt) {
  const fs::path dir = outDir();
  const std::vector<std::uint8_t> rgb(640 * 480 * 3, 7);
  // A device is refused, not replaced by the new file renamed over its name.
  for (const fs::path& path : {dir / "missing" / "a.png", fs::path("/dev/full")}) {
    try {
      writePng(path, 640, 480, rgb.data());
      ADD_FAILURE() << "written: " << path;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
  }
  struct stat full {};
  ASSERT_EQ(::stat("/dev/full", &full), 0);
  EXPECT_TRUE(S_ISCHR(full.st_mode)) << "/dev/full was replaced";
}

}  // namespace
}  // namespace cuchilla
