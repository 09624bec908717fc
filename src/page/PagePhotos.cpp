// SPDX-License-Identifier: GPL-3.0-or-later
// The readings from pictures in the web page: the analysis library compiled in, called by
// the camera panel (camera.js). The panel hands over each picture as the RGBA pixels a
// canvas gives; they are kept here as grey pictures, each with its knife position (or as
// the reference, the knife withdrawn), and analysed together as `cuchilla-report photos`
// analyses the same pictures. The live view measures one frame at a time on a window map
// kept while the disc stays where it was.
//
// The camera panel calls these through the page's boundary (Boundary.h); a refusal's
// details name what went wrong ({"kind", "zone", "picture", "from", "to"}).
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
#include "analysis/ToneEstimate.h"
#include "page/Boundary.h"
#include "report/messages/AnalysisMessage.h"
#include "report/readers/JsonText.h"
#include "report/writers/Format.h"

namespace {

using namespace cuchilla::analysis;
using cuchilla::page::Refusal;
using cuchilla::page::Request;
using nlohmann::json;

struct Picture {
  Raster grey;
  double position = 0;
  std::string name;        // as the panel names it (its file, or the time it was taken)
  Tone tone = Tone::Srgb;  // what its light was taken as by default
};

std::vector<Picture> pictures;    // with the knife in, in the order taken
std::optional<Raster> reference;  // the knife withdrawn
std::string referenceName;
Tone referenceTone = Tone::Srgb;

// The tone of a call's "tone": "linear", else sRGB: a camera's frame and a JPEG (as the
// browser decoded it) are in sRGB, a PNG's samples are taken as the light, as
// `cuchilla-report photos` takes them.
Tone toneOf(const Request& request) {
  return request.arguments.value("tone", "srgb") == "linear" ? Tone::Linear : Tone::Srgb;
}

// The live view's map, kept while the frame's size and the disc found in it stay put.
struct LiveMap {
  Disc disc;
  int width = 0, height = 0;
  json zones;  // the test it was built for
  bool withReference = false;
  Tone tone = Tone::Srgb;
  std::unique_ptr<Measurer> measurer;
};
LiveMap live;

// `pictures` (optional): the pictures' checks, where they were made before the refusal.
[[noreturn]] void fail(const std::string& kind, const std::string& message, int zone = -1,
                       int picture = -1, double from = 0, double to = 0,
                       const json& pictures = nullptr) {
  json details{{"kind", kind}, {"zone", zone}, {"picture", picture}, {"from", from}, {"to", to}};
  if (!pictures.is_null()) details["pictures"] = pictures;
  throw Refusal(message, details);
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
    case AnalysisError::Kind::DiscOutside:
      return "disc-outside";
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

// The picture of a call, `width` x `height` pixels of 4 bytes (RGBA, as a canvas gives
// them), grey.
Raster pictureOf(const Request& request) {
  const int width = request.arguments.at("width").get<int>();
  const int height = request.arguments.at("height").get<int>();
  if (width <= 0 || height <= 0 || request.bytes == nullptr ||
      request.length != std::size_t(width) * std::size_t(height) * 4)
    throw Refusal("the picture's pixels are not width x height x 4 bytes");
  return greyOf(request.bytes, width, height);
}

// "photos.add": keeps the picture `name` taken with the knife at `position`, or as the
// reference when `reference` (replacing an earlier one); `tone` "linear" for one whose
// samples are the light (a PNG), else sRGB. Answers {"pictures": how many are kept
// with the knife in, "reference": whether one is kept}.
json add(const Request& request) {
  Raster grey = pictureOf(request);
  std::string name = request.arguments.at("name").get<std::string>();
  if (request.arguments.at("reference").get<bool>()) {
    reference = std::move(grey);
    referenceName = std::move(name);
    referenceTone = toneOf(request);
    live.measurer.reset();  // the live view's map was built on the reference before
  } else {
    pictures.push_back({std::move(grey), request.arguments.at("position").get<double>(),
                        std::move(name), toneOf(request)});
  }
  return {{"pictures", pictures.size()}, {"reference", reference.has_value()}};
}

// "photos.remove": forgets picture `index` (from 0, in the order kept), or the reference
// for -1.
json remove(const Request& request) {
  const int index = request.arguments.at("index").get<int>();
  if (index < 0) {
    reference.reset();
    live.measurer.reset();
  } else if (static_cast<std::size_t>(index) < pictures.size()) {
    pictures.erase(pictures.begin() + index);
  }
  return nullptr;
}

// "photos.clear": forgets every picture and the reference.
json clear(const Request&) {
  pictures.clear();
  reference.reset();
  referenceName.clear();
  live = LiveMap{};
  return nullptr;
}

// "photos.analyse": the readings of the pictures kept, for `test` ({"diameter",
// "inner_edge", "edges"}): {"disc", "zones": [{"zone", "reading", "uncertainty",
// "pictures_used"}], "balances": [picture][zone] {"left", "right", ...}, "pictures":
// [picture] {"used", "reason"}}, as `cuchilla-report photos` finds them (a zone refused, the
// refusal carries the "pictures" as well); `kept` (optional) the pictures kept in the fits
// whatever their checks find; `tone` (optional) as the pictures file's: "linear", "srgb" or
// "auto" (found from the pictures, and then in the answer: "tone": {"curve", "parameter",
// "misfit"}); else the reference's own (each picture's as it was added), or the first
// picture's.
json analyseKept(const Request& request) {
  AnalysisRequest analysis;
  analysis.zones = zonesOf(request.arguments.at("test"), analysis.mirrorRadius);
  for (const Picture& p : pictures) analysis.pictures.push_back({&p.grey, p.position});
  if (reference) analysis.reference = &*reference;
  const std::string tone = request.arguments.value("tone", "");
  analysis.tone.tone = tone == "linear"                   ? Tone::Linear
                       : tone == "srgb" || tone == "auto" ? Tone::Srgb
                       : reference                        ? referenceTone
                       : pictures.empty()                 ? Tone::Srgb
                                                          : pictures.front().tone;
  if (tone == "auto") analysis.findTone = estimateTone;
  // The pictures the user keeps in the fits whatever their checks find.
  if (const auto kept = request.arguments.find("kept"); kept != request.arguments.end()) {
    analysis.kept = kept->get<std::vector<int>>();
  }
  // The target surface, as the photos command takes it: the test's conic and radius of
  // curvature (run.test's) and its source (the report's option, moving unless "source" says
  // "fixed").
  const json& test = request.arguments.at("test");
  std::optional<Optics> target;
  const double radiusOfCurvature = test.value("radius_of_curvature", 0.0);
  if (radiusOfCurvature > 0) {
    target.emplace(Surface{radiusOfCurvature, test.value("conic", 0.0), {}, {}},
                   test.value("source", "moving") == "fixed" ? Source::Fixed : Source::Moving);
    analysis.target = &*target;
  }
  json checks;  // said with a zone's refusal too: a flagged picture may be its cause
  try {
    const Analysis result = analyse(analysis);
    checks = json::array();
    for (const PictureCheck& c : result.pictures) {
      const std::string reason = cuchilla::report::pictureCheckMessage(c);
      checks.push_back({{"used", c.used}, {"reason", reason.empty() ? json() : json(reason)}});
    }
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
    json answer = {{"disc", discJson(result.disc)},
                   {"zones", zones},
                   {"balances", balances},
                   {"pictures", checks}};
    if (result.toneEstimated) {
      const ToneCurve& t = result.tone;
      answer["tone"] = {{"curve", t.tone == Tone::Gamma    ? "gamma"
                                  : t.tone == Tone::SCurve ? "s-curve"
                                  : t.tone == Tone::Linear ? "linear"
                                                           : "srgb"},
                        {"parameter", t.tone == Tone::Gamma ? t.gamma : t.contrast},
                        {"misfit", result.toneMisfit}};
    }
    return answer;
  } catch (const AnalysisError& error) {
    // Said as `cuchilla-report photos` says it, the pictures named as the panel lists them.
    std::vector<std::string> names;
    for (const Picture& p : pictures) names.push_back(p.name);
    const std::string message = cuchilla::report::analysisMessage(
        error, names, referenceName, cuchilla::report::format("%.4f", error.from()),
        cuchilla::report::format("%.4f", error.to()), "mm");
    fail(kindName(error.kind()), message, error.zone(), error.picture(), error.from(), error.to(),
         checks);
  }
}

// "photos.live": one live frame measured for `test`: {"disc", "balances": [zone] {"left",
// "right", ...}}, its light taken through `tone` (sRGB unless "linear"). The disc is found
// in every frame; the window map is built anew only when the disc has moved by more than a
// pixel, the frame's size, the zones or the tone have changed, or a reference has come or
// gone (a reference of another size is not used).
json liveFrame(const Request& request) {
  const Raster grey = pictureOf(request);
  const int width = grey.width, height = grey.height;
  const json& test = request.arguments.at("test");
  const ToneCurve tone{toneOf(request)};
  try {
    const Disc disc = findDisc(grey, 0, tone);
    const bool withReference =
        reference && reference->width == width && reference->height == height;
    const bool moved = std::abs(disc.x - live.disc.x) > 1 || std::abs(disc.y - live.disc.y) > 1 ||
                       std::abs(disc.radius - live.disc.radius) > 1;
    if (!live.measurer || moved || live.width != width || live.height != height ||
        live.zones != test || live.withReference != withReference || live.tone != tone.tone) {
      double mirrorRadius = 0;
      const Zones zones = zonesOf(test, mirrorRadius);
      live.measurer = std::make_unique<Measurer>(
          zones, mirrorRadius, disc, width, height, withReference ? &*reference : nullptr,
          kWindowHalfAngle, withReference ? 1 : fullLightOf({&grey}, disc, tone), tone);
      live.tone = tone.tone;
      live.disc = disc;
      live.width = width;
      live.height = height;
      live.zones = test;
      live.withReference = withReference;
    }
    return {{"disc", discJson(live.disc)},
            {"balances", balancesJson(live.measurer->measure(grey))}};
  } catch (const AnalysisError& error) {
    fail(kindName(error.kind()), error.what());
  }
}

}  // namespace

std::vector<cuchilla::page::Call> cuchilla::page::photoCalls() {
  return {{"photos.add", add},
          {"photos.remove", remove},
          {"photos.clear", clear},
          {"photos.analyse", analyseKept},
          {"photos.live", liveFrame}};
}
