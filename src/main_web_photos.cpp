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
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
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
  return toGrey(rgba, width, height, 4);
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
    case AnalysisError::Kind::CutByFrame:
      return "cut";
    case AnalysisError::Kind::OverExposed:
      return "over-exposed";
  }
  return "unknown";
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
    const json test = cuchilla::report::parseJson(testJson);
    request.zones = zonesOf(test, request.mirrorRadius);
    for (const Picture& p : pictures) request.pictures.push_back({&p.grey, p.position});
    if (reference) request.reference = &*reference;
    // The target surface, as the photos command takes it: the test's conic (its radius of
    // curvature twice the focal length until a reduction has worked it out) and its source
    // (the report's option, moving unless "source" says "fixed").
    std::optional<Optics> target;
    const cuchilla::FoucaultTest* typed = cuchilla::pageTest();
    const double radiusOfCurvature = typed == nullptr ? 0
                                     : typed->setup.radiusOfCurvature > 0
                                         ? typed->setup.radiusOfCurvature
                                         : 2.0 * typed->setup.focalLength;
    if (radiusOfCurvature > 0) {
      target.emplace(Surface{radiusOfCurvature, typed->setup.conicConstant, {}, {}},
                     test.value("source", "moving") == "fixed" ? Source::Fixed : Source::Moving);
      request.target = &*target;
    }
    const Analysis result = analyse(request);
    if (!result.refused.empty()) throw result.refused.front();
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
          kWindowHalfAngle, withReference ? 1 : fullLightOf({&grey}, disc));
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
