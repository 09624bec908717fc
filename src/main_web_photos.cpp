// SPDX-License-Identifier: GPL-3.0-or-later
// The readings from pictures in the web page: the analysis library compiled in, called by
// the camera panel (camera.js). The panel hands over each picture as the RGBA pixels a
// canvas gives; they are kept here as grey pictures, each with its knife position (or as
// the reference, the knife withdrawn), and analysed together as `cuchilla-report photos`
// analyses the same pictures. The live view measures one frame at a time on a window map
// kept while the disc stays where it was.
//
// Every answer is "ok\n" and a JSON text, or "error\n" and a JSON text naming what went
// wrong ({"kind", "zone", "picture", "from", "to"}), for the panel to say in its language.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "analysis/Analysis.h"
#include "reduction/FoucaultTest.h"
#include "report/readers/JsonText.h"

namespace cuchilla {
const FoucaultTest* pageTest();  // main_web.cpp: the test of the run in progress
}

namespace {

using namespace cuchilla::analysis;
using nlohmann::json;

struct Picture {
  Raster grey;
  double position = 0;
};

std::vector<Picture> pictures;    // with the knife in, in the order taken
std::optional<Raster> reference;  // the knife withdrawn

// The live view's map, kept while the frame's size and the disc found in it stay put.
struct LiveMap {
  Disc disc;
  int width = 0, height = 0;
  std::string zones;  // the zones' JSON it was built for
  bool withReference = false;
  std::unique_ptr<Measurer> measurer;
};
LiveMap live;

const char* answer(const json& value, bool ok) {
  static std::string held;
  held = (ok ? "ok\n" : "error\n") + value.dump();
  return held.c_str();
}

const char* failure(const std::string& kind, int zone = -1, int picture = -1, double from = 0,
                    double to = 0) {
  return answer({{"kind", kind}, {"zone", zone}, {"picture", picture}, {"from", from}, {"to", to}},
                false);
}

// The grey picture of `rgba` (width x height pixels of 4 bytes), as toGrey makes it of the
// same picture in RGB.
Raster greyOf(const std::uint8_t* rgba, int width, int height) {
  Raster grey(width, height, 1);
  const std::size_t count = std::size_t(width) * height;
  for (std::size_t i = 0; i < count; ++i, rgba += 4) {
    grey.samples[i] = static_cast<std::uint8_t>((rgba[0] + rgba[1] + rgba[2] + 1) / 3);
  }
  return grey;
}

// The zones of {"inner_edge", "edges", "diameter"} and the mirror's radius.
Zones zonesOf(const json& test, double& mirrorRadius) {
  Zones zones;
  zones.innerEdge = test.value("inner_edge", 0.0);
  zones.edges = test.at("edges").get<std::vector<double>>();
  mirrorRadius = test.at("diameter").get<double>() / 2;
  return zones;
}

std::string kindName(AnalysisError::Kind kind) {
  switch (kind) {
    case AnalysisError::Kind::SizesDiffer:
      return "sizes-differ";
    case AnalysisError::Kind::NoDisc:
      return "no-disc";
    case AnalysisError::Kind::NoPictures:
      return "no-pictures";
    case AnalysisError::Kind::AllBefore:
      return "all-before";
    case AnalysisError::Kind::AllPast:
      return "all-past";
    case AnalysisError::Kind::TooFewUsable:
      return "too-few";
    case AnalysisError::Kind::DiscOutside:
      return "disc-outside";
  }
  return "unknown";
}

// The full light of a disc without a reference, as the analysis takes it from its
// brightest picture: the level 1 % of the disc's pixels pass, above the dark ground (the
// median of the ring from 1.08 to 1.3 radii), every other pixel of every other row, counted
// in histograms of the 256 grey levels.
double fullLightOf(const Raster& grey, const Disc& d) {
  std::array<std::size_t, 256> inside{}, outside{};
  const double reach = 1.3 * d.radius;
  const int y0 = std::max(0, static_cast<int>(std::floor(d.y - reach)) & ~1);
  const int y1 = std::min(grey.height - 1, static_cast<int>(std::ceil(d.y + reach)));
  const int x0 = std::max(0, static_cast<int>(std::floor(d.x - reach)) & ~1);
  const int x1 = std::min(grey.width - 1, static_cast<int>(std::ceil(d.x + reach)));
  const double in2 = 0.95 * 0.95 * d.radius * d.radius;
  const double ring0 = 1.08 * 1.08 * d.radius * d.radius, ring1 = reach * reach;
  for (int y = y0; y <= y1; y += 2) {
    const double dy = y + 0.5 - d.y;
    const std::uint8_t* row = grey.row(y);
    for (int x = x0; x <= x1; x += 2) {
      const double dx = x + 0.5 - d.x;
      const double r2 = dx * dx + dy * dy;
      if (r2 < in2) ++inside[row[x]];
      if (r2 > ring0 && r2 < ring1) ++outside[row[x]];
    }
  }
  // The level with `rank` samples below it (from 0), as nth_element would pick it.
  auto level = [](const std::array<std::size_t, 256>& counts, std::size_t rank) {
    std::size_t below = 0;
    for (int v = 0; v < 256; ++v) {
      below += counts[v];
      if (below > rank) return v;
    }
    return 255;
  };
  const std::size_t insideCount = std::accumulate(inside.begin(), inside.end(), std::size_t(0));
  const std::size_t outsideCount = std::accumulate(outside.begin(), outside.end(), std::size_t(0));
  if (insideCount == 0) return 1;
  const double ground = outsideCount > 0 ? level(outside, outsideCount / 2) : 0;
  const double light = level(inside, static_cast<std::size_t>(insideCount * 0.99));
  return std::max(8.0, light - ground);
}

json discJson(const Disc& disc) {
  return {{"x", disc.x}, {"y", disc.y}, {"radius", disc.radius}};
}

json balancesJson(const std::vector<Balance>& balances) {
  json out = json::array();
  for (const Balance& b : balances) {
    out.push_back({{"left", b.left},
                   {"right", b.right},
                   {"uncertainty", b.uncertainty},
                   {"counts", b.counts},
                   {"linear", b.linear}});
  }
  return out;
}

}  // namespace

// The mirror and zones of the test typed in the screens so far, {"diameter", "edges"} in
// millimetres, or null while its zones are not all typed.
extern "C" EMSCRIPTEN_KEEPALIVE const char* cuchilla_photos_test() {
  const cuchilla::FoucaultTest* test = cuchilla::pageTest();
  if (test == nullptr) return answer(nullptr, true);
  const int count = test->zoneCount();
  std::vector<double> edges;
  for (int zone = 1; zone <= count && zone <= cuchilla::ZoneTable::kZones; ++zone) {
    const double edge = test->zones(zone, cuchilla::OuterRadius);
    if (!(edge > (edges.empty() ? 0 : edges.back()))) return answer(nullptr, true);
    edges.push_back(edge);
  }
  const double diameter = test->setup.diameter;
  if (count < 1 || !(diameter > 0) || edges.back() > diameter / 2) return answer(nullptr, true);
  return answer({{"diameter", diameter}, {"edges", edges}}, true);
}

// Keeps the picture `rgba` (width x height, 4 bytes a pixel) taken with the knife at
// `position`, or as the reference when `isReference` (replacing an earlier one). Answers
// {"pictures": how many are kept with the knife in, "reference": whether one is kept}.
extern "C" EMSCRIPTEN_KEEPALIVE const char* cuchilla_photos_add(const std::uint8_t* rgba, int width,
                                                                int height, double position,
                                                                int isReference) {
  try {
    if (isReference) {
      reference = greyOf(rgba, width, height);
      live.measurer.reset();  // the live view's map was built on the reference before
    } else {
      pictures.push_back({greyOf(rgba, width, height), position});
    }
  } catch (const std::bad_alloc&) {
    return failure("no-memory");
  }
  return answer({{"pictures", pictures.size()}, {"reference", reference.has_value()}}, true);
}

// Forgets picture `index` (from 0, in the order kept), or the reference for -1.
extern "C" EMSCRIPTEN_KEEPALIVE void cuchilla_photos_remove(int index) {
  if (index < 0) {
    reference.reset();
    live.measurer.reset();
  } else if (static_cast<std::size_t>(index) < pictures.size()) {
    pictures.erase(pictures.begin() + index);
  }
}

// Forgets every picture and the reference.
extern "C" EMSCRIPTEN_KEEPALIVE void cuchilla_photos_clear() {
  pictures.clear();
  reference.reset();
  live = LiveMap{};
}

// The readings of the pictures kept, for the test `testJson` ({"diameter", "inner_edge",
// "edges"}): {"disc", "zones": [{"zone", "reading", "uncertainty", "pictures_used"}],
// "balances": [picture][zone] {"left", "right", ...}}, as `cuchilla-report photos` finds them.
extern "C" EMSCRIPTEN_KEEPALIVE const char* cuchilla_photos_analyse(const char* testJson) {
  try {
    AnalysisRequest request;
    request.zones = zonesOf(cuchilla::report::parseJson(testJson), request.mirrorRadius);
    for (const Picture& p : pictures) request.pictures.push_back({&p.grey, p.position});
    if (reference) request.reference = &*reference;
    const Analysis result = analyse(request);
    json zones = json::array();
    for (const ZoneReading& z : result.zones) {
      zones.push_back({{"zone", z.zone},
                       {"reading", z.reading},
                       {"uncertainty", z.uncertainty},
                       {"pictures_used", z.picturesUsed}});
    }
    json balances = json::array();
    for (const auto& picture : result.balances) balances.push_back(balancesJson(picture));
    return answer({{"disc", discJson(result.disc)}, {"zones", zones}, {"balances", balances}},
                  true);
  } catch (const AnalysisError& error) {
    return failure(kindName(error.kind()), error.zone(), error.picture(), error.from(), error.to());
  } catch (const std::exception& error) {
    return failure(std::string("bad-test: ") + error.what());
  }
}

// One live frame `rgba` (width x height) measured for the test `testJson`: {"disc",
// "balances": [zone] {"left", "right", ...}}. The disc is found in every frame; the window
// map is built anew only when the disc has moved by more than a pixel, the frame's size or
// the zones have changed, or a reference has come or gone (a reference of another size is
// not used).
extern "C" EMSCRIPTEN_KEEPALIVE const char* cuchilla_photos_live(const std::uint8_t* rgba,
                                                                 int width, int height,
                                                                 const char* testJson) {
  try {
    const Raster grey = greyOf(rgba, width, height);
    const Disc disc = findDisc(grey);
    const bool withReference =
        reference && reference->width == width && reference->height == height;
    const bool moved = std::abs(disc.x - live.disc.x) > 1 || std::abs(disc.y - live.disc.y) > 1 ||
                       std::abs(disc.radius - live.disc.radius) > 1;
    if (!live.measurer || moved || live.width != width || live.height != height ||
        live.zones != testJson || live.withReference != withReference) {
      double mirrorRadius = 0;
      const Zones zones = zonesOf(cuchilla::report::parseJson(testJson), mirrorRadius);
      live.measurer = std::make_unique<Measurer>(
          zones, mirrorRadius, disc, width, height, withReference ? &*reference : nullptr,
          AnalysisRequest{}.windowHalfAngle, withReference ? 1 : fullLightOf(grey, disc));
      live.disc = disc;
      live.width = width;
      live.height = height;
      live.zones = testJson;
      live.withReference = withReference;
    }
    return answer(
        {{"disc", discJson(live.disc)}, {"balances", balancesJson(live.measurer->measure(grey))}},
        true);
  } catch (const AnalysisError& error) {
    return failure(kindName(error.kind()));
  } catch (const std::bad_alloc&) {
    return failure("no-memory");
  } catch (const std::exception& error) {
    return failure(std::string("bad-test: ") + error.what());
  }
}
