// SPDX-License-Identifier: GPL-3.0-or-later
// The compressor of the snapshots' image data: each engine gives a zlib stream that zlib
// reads back exactly (its checksum included), whatever the pieces, and the fast engine is
// the one in use where the build has it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/snapshot/ZlibStream.h"

namespace cuchilla {
namespace {

std::vector<std::uint8_t> inflated(const std::string& stream, std::size_t size) {
  std::vector<std::uint8_t> out(size + 1);
  uLongf length = static_cast<uLongf>(out.size());
  const int status = uncompress(out.data(), &length, reinterpret_cast<const Bytef*>(stream.data()),
                                static_cast<uLong>(stream.size()));
  EXPECT_EQ(status, Z_OK) << "not a whole zlib stream";
  out.resize(length);
  return out;
}

struct Input {
  const char* what;
  std::vector<std::uint8_t> bytes;
  std::vector<std::size_t> pieces;  // the sizes handed over in turn; the rest in one piece
};

std::vector<Input> inputs() {
  std::vector<std::uint8_t> noise(300 * 1024);  // more than the first 64 KB of output
  std::uint32_t x = 12345;
  for (auto& b : noise) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 23);
  }
  std::vector<std::uint8_t> screenLike(1921 * 480, 0);  // rows of a black screen, a few marks
  for (std::size_t i = 0; i < screenLike.size(); i += 977) screenLike[i] = 0xAA;
  return {
      {"nothing", {}, {}},
      {"one byte", {42}, {}},
      {"noise in uneven pieces", noise, {1, 7, 4096, 65536}},
      {"a screen's rows, one at a time", screenLike, std::vector<std::size_t>(479, 1921)},
  };
}

TEST(ZlibStream, EachEngineGivesAStreamThatInflatesToTheBytesGiven) {
  for (const Deflater deflater : {Deflater::Fastest, Deflater::Zlib}) {
    for (const Input& input : inputs()) {
      SCOPED_TRACE(std::string(input.what) + (deflater == Deflater::Zlib ? ", zlib" : ", fastest"));
      ZlibStream stream(deflater);
      std::size_t at = 0;
      for (const std::size_t piece : input.pieces) {
        stream.add(input.bytes.data() + at, piece);
        at += piece;
      }
      stream.add(input.bytes.data() + at, input.bytes.size() - at);
      const std::string compressed = stream.finish();
      EXPECT_TRUE(inflated(compressed, input.bytes.size()) == input.bytes);
      if (input.bytes.size() == 1921 * 480) {
        // Compressed, not stored: a mostly black screen is a few kilobytes.
        EXPECT_LT(compressed.size(), 16u * 1024) << compressed.size();
      }
    }
  }
}

TEST(ZlibStream, TheFastEngineIsTheOneInUseWhereTheBuildHasIt) {
  EXPECT_EQ(ZlibStream::igzipAvailable(), CUCHILLA_EXPECT_IGZIP != 0)
      << "the build's igzip could not be loaded (libisal.so.2)";
  EXPECT_EQ(ZlibStream(Deflater::Fastest).usesIgzip(), ZlibStream::igzipAvailable());
  EXPECT_FALSE(ZlibStream(Deflater::Zlib).usesIgzip());
}

}  // namespace
}  // namespace cuchilla
