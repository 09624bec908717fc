// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the photos analysis must do with pictures of any light and any disc given (unbounded: not
// a number, infinite, past the range of int, of any radius), and a mirror of any size: find
// every zone's reading or refuse with an AnalysisError; never fail otherwise. A reading
// found is finite with a finite, non-negative uncertainty, one per zone, from pictures that
// exist, on the disc given. The input: the pictures' width and height (16 to 32 pixels),
// their number (2 or 3), flags (a reference, colour), the disc (three
// doubles), the mirror's radius (a double), the zones (their count and edges as shares of
// the radius), the knife positions (bytes), then the pixels, repeated to fill them all.
#include <cmath>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/Analysis.h"

namespace cuchilla::fuzz {

namespace photos {

// The input read from its start; zeros once it runs out.
class Input {
 public:
  explicit Input(std::string_view bytes) : bytes_(bytes) {}
  unsigned byte() { return at_ < bytes_.size() ? static_cast<unsigned char>(bytes_[at_++]) : 0; }
  double real() {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= std::uint64_t(byte()) << (8 * i);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  std::string_view rest() const { return bytes_.substr(std::min(at_, bytes_.size())); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

}  // namespace photos

inline std::string checkPhotosAnalysis(std::string_view bytes) {
  photos::Input in(bytes);
  const int width = 16 + static_cast<int>(in.byte() % 17),
            height = 16 + static_cast<int>(in.byte() % 17);
  const int count = 2 + static_cast<int>(in.byte() % 2);
  const unsigned flags = in.byte();
  // The disc is always given: finding it (720 rays in each of three passes, some 50 ms
  // under the sanitizers) would take a hundred times the work of the rest.
  const bool withReference = flags & 1, colour = flags & 4;
  analysis::Disc disc{in.real(), in.real(), in.real()};
  double mirrorRadius = in.real();
  // A test's mirror is of a positive, finite size (its reader sees to that), however small.
  if (!(mirrorRadius > 0) || !std::isfinite(mirrorRadius)) mirrorRadius = 100;
  analysis::Zones zones;
  const int zoneCount = 1 + static_cast<int>(in.byte() % 4);
  double share = in.byte() / 1024.0;  // the inner edge, under a quarter of the radius
  zones.innerEdge = share * mirrorRadius;
  for (int z = 0; z < zoneCount; ++z) {
    share += (1 + in.byte()) / 256.0 * (1 - share);
    zones.edges.push_back(std::min(share, 1.0) * mirrorRadius);
  }
  for (std::size_t z = 1; z < zones.edges.size(); ++z) {
    if (!(zones.edges[z] > zones.edges[z - 1])) return "";  // no increasing edges to test
  }
  if (!(zones.edges.front() > zones.innerEdge)) return "";
  std::vector<double> positions;
  for (int i = 0; i < count; ++i) positions.push_back((static_cast<int>(in.byte()) - 128) / 64.0);
  const std::string_view pixels = in.rest();
  const int channels = colour ? 3 : 1;
  std::vector<analysis::Raster> pictures(count + 1, analysis::Raster(width, height, channels));
  std::size_t k = 0;
  for (analysis::Raster& picture : pictures) {
    for (std::uint8_t& sample : picture.samples) {
      sample = pixels.empty() ? 0 : static_cast<std::uint8_t>(pixels[k++ % pixels.size()]);
    }
  }
  analysis::AnalysisRequest request;
  request.zones = zones;
  request.mirrorRadius = mirrorRadius;
  for (int i = 0; i < count; ++i) request.pictures.push_back({&pictures[i], positions[i]});
  if (withReference) request.reference = &pictures[count];
  request.disc = disc;
  try {
    const analysis::Analysis result = analysis::analyse(request);
    // Each zone read or refused, once.
    if (result.zones.size() + result.refused.size() != zones.edges.size())
      return "not one reading or refusal per zone";
    if (result.balances.size() != static_cast<std::size_t>(count))
      return "not one balance per picture";
    for (const analysis::ZoneReading& z : result.zones) {
      if (!std::isfinite(z.reading) || !(z.uncertainty >= 0) || !std::isfinite(z.uncertainty))
        return "a reading or an uncertainty that is not finite";
      for (int i : z.picturesUsed) {
        if (i < 0 || i >= count) return "a reading from a picture that is not there";
      }
    }
    if (result.disc.x != disc.x || result.disc.y != disc.y || result.disc.radius != disc.radius) {
      return "the analysis moved the disc given";
    }
  } catch (const analysis::AnalysisError&) {
  } catch (const std::exception& error) {
    return std::string("the analysis threw ") + error.what();
  }
  // The live view's measure on the same disc: refused, or one balance per zone.
  try {
    const analysis::Measurer measurer(zones, mirrorRadius, disc, width, height, nullptr, 0.5236);
    if (measurer.measure(analysis::toGrey(pictures[0])).size() != zones.edges.size())
      return "the measure is not one balance per zone";
  } catch (const analysis::AnalysisError&) {
  } catch (const std::exception& error) {
    return std::string("the measure threw ") + error.what();
  }
  return "";
}

}  // namespace cuchilla::fuzz
