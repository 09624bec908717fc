// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the seed corpora of the image and photos_analysis fuzz targets into
// fuzz/corpus/image/ and fuzz/corpus/photos_analysis/ (the folder given, else the source
// tree's): small pictures of every kind the readers take, and analysis inputs with discs
// inside, outside and past any picture. Built by the fuzz preset:
//   build/fuzz/fuzz/make_image_corpus fuzz/corpus
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PictureFiles.h"
#include "images/Images.h"

namespace {

namespace fs = std::filesystem;
using cuchilla::analysis::Raster;

void write(const fs::path& folder, const std::string& name,
           const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(folder);
  std::ofstream(folder / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A picture for the image target: the byte choosing grey (1) or its own colours (0), then
// the file.
std::vector<std::uint8_t> seed(bool grey, std::vector<std::uint8_t> file) {
  file.insert(file.begin(), grey ? 1 : 0);
  return file;
}

Raster ramp(int width, int height, int channels) {
  Raster r(width, height, channels);
  for (std::size_t i = 0; i < r.samples.size(); ++i)
    r.samples[i] = static_cast<std::uint8_t>(i * 7);
  return r;
}

void append(std::vector<std::uint8_t>& out, double value) {
  std::uint8_t bytes[8];
  std::memcpy(bytes, &value, 8);
  out.insert(out.end(), bytes, bytes + 8);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace cuchilla;
  const fs::path corpus =
      argc > 1 ? fs::path(argv[1]) : fs::path(CUCHILLA_SOURCE_DIR) / "fuzz" / "corpus";
  const fs::path image = corpus / "image", photos = corpus / "photos_analysis";

  const Raster grey = ramp(20, 12, 1), colour = ramp(20, 12, 3);
  for (const bool asGrey : {false, true}) {
    const std::string as = asGrey ? "-as-grey" : "";
    write(image, "png-grey" + as, seed(asGrey, images::encodePng(grey)));
    write(image, "png-rgb" + as, seed(asGrey, images::encodePng(colour)));
    write(image, "jpeg-grey" + as, seed(asGrey, images::encodeJpeg(grey, 90)));
    write(image, "jpeg-rgb" + as, seed(asGrey, images::encodeJpeg(colour, 90)));
    const std::uint8_t inks[4] = {200, 100, 50, 128};
    write(image, "jpeg-cmyk" + as, seed(asGrey, fuzz::inkedJpeg(JCS_CMYK, inks)));
    write(image, "jpeg-ycck" + as, seed(asGrey, fuzz::inkedJpeg(JCS_YCCK, inks)));
  }
  const struct {
    const char* name;
    int type, channels;
  } sixteen[] = {{"grey", PNG_COLOR_TYPE_GRAY, 1},
                 {"rgb", PNG_COLOR_TYPE_RGB, 3},
                 {"grey-alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 2},
                 {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 4}};
  for (const auto& s : sixteen) {
    std::vector<std::uint16_t> samples(std::size_t(9) * 7 * s.channels);
    for (std::size_t i = 0; i < samples.size(); ++i)
      samples[i] = static_cast<std::uint16_t>(i * 2113);
    for (const bool interlaced : {false, true}) {
      write(image, std::string("png16-") + s.name + (interlaced ? "-adam7" : ""),
            seed(false, fuzz::png16(9, 7, s.type, interlaced, samples)));
    }
  }
  for (std::uint8_t orientation = 1; orientation <= 8; ++orientation) {
    const std::string n = std::to_string(orientation);
    write(image, "jpeg-exif-" + n,
          seed(false, fuzz::withOrientation(images::encodeJpeg(grey, 90), orientation)));
    write(image, "png-exif-" + n,
          seed(false, fuzz::withOrientation(images::encodePng(colour), orientation)));
  }

  // The analysis: 32 x 32 pictures of a bright disc of radius 10 at (16, 16).
  std::vector<std::uint8_t> disc;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x)
      disc.push_back((x - 15.5) * (x - 15.5) + (y - 15.5) * (y - 15.5) < 100 ? 220 : 12);
  }
  const struct {
    const char* name;
    std::uint8_t flags;  // 1 a reference, 4 colour
    double x, y, radius, mirrorRadius;
  } analyses[] = {
      {"given-without-reference", 0, 16, 16, 10, 100},
      {"given-off-centre", 1, 3, 30, 12, 100},
      {"given", 1, 16, 16, 10, 100},
      {"given-colour", 5, 16, 16, 10, 100},
      {"past-int", 0, 2147483648.0, 16, 10, 100},
      {"huge-radius", 0, 16, 16, 1e300, 100},
      {"not-a-number", 0, 16, 16, std::nan(""), 100},
      {"tiny-mirror", 1, 16, 16, 10, 1e-310},
  };
  for (const auto& a : analyses) {
    std::vector<std::uint8_t> input = {16, 16, 1, a.flags};  // 32 x 32, three pictures
    append(input, a.x);
    append(input, a.y);
    append(input, a.radius);
    append(input, a.mirrorRadius);
    input.insert(input.end(), {2, 0, 100, 150, 200});  // three zones, from the centre
    input.insert(input.end(), {120, 127, 135});        // the knife positions
    if (a.flags & 4) {
      for (std::uint8_t v : disc) input.insert(input.end(), {v, v, v});
    } else {
      input.insert(input.end(), disc.begin(), disc.end());
    }
    write(photos, a.name, input);
  }
  return 0;
}
