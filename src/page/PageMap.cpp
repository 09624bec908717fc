// SPDX-License-Identifier: GPL-3.0-or-later
// The surface map in the web page: the map module (cuchilla-map.js and .wasm, apart from the
// program's, loaded by the page's worker when the Map view is first used), the analysis'
// map and the map's writers alone. The Map view hands over each picture of a map's series as
// the RGBA pixels a canvas gives, in strips of rows from the top (so that neither the page
// nor the module holds the whole picture's RGBA at once), with its knife's orientation (0
// or 90°) and the mirror's rotation on its stand (0 or 90°); once whole it is reduced at
// once to its cells' light (CellGrid::measure) and let go, so that memory does not grow
// with the pictures. Until the
// first reference (the knife withdrawn) has given the disc, the pictures wait whole.
// "map.map" then makes the map as `cuchilla-report map` makes it of the same pictures,
// and answers its JSON, its grid's CSV and the terms' names in the page's language.
#include <emscripten.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/Analysis.h"
#include "analysis/SurfaceMap.h"
#include "analysis/Zernike.h"
#include "page/Boundary.h"
#include "page/PageMessages.h"
#include "report/messages/Messages.h"
#include "report/writers/MapWriters.h"

// The share of the map done, to the module's `mapProgress` (the page's worker posts it on).
EM_JS(void, tellProgress, (double done), {
  if (Module['mapProgress']) Module['mapProgress'](done);
});

namespace {

using namespace cuchilla::analysis;
using cuchilla::page::Refusal;
using cuchilla::page::Request;
using cuchilla::report::tr;
using nlohmann::json;

// A series' key: the mirror turned on its stand (0 or 1) and the knife at 90° (0 or 1).
using SeriesKey = std::pair<int, int>;

struct Waiting {  // a picture that came before the disc was known
  Raster grey;
  SeriesKey key;
  double position = 0;
  bool reference = false;
  ToneCurve tone;  // its light's curve: sRGB for a camera's frame or a JPEG, else linear
};

struct MapPictures {
  std::optional<Disc> disc;
  int width = 0, height = 0;
  // The cells as measured: the grid made for the disc alone (the mirror's size and inner
  // edge change which cells are in the map, not a cell's pixels).
  std::unique_ptr<CellGrid> cells;
  std::vector<Waiting> waiting;
  std::map<SeriesKey, MapSeries> series;
  std::map<SeriesKey, CellGrid::Light> references;
};
MapPictures kept;

// The picture coming in strips: its grey rows so far.
struct Incoming {
  Raster grey;
  int rows = 0;
};
Incoming incoming;

void reduce(Waiting& picture) {
  CellGrid::Light light = kept.cells->measure(picture.grey, picture.tone);
  if (picture.reference) {
    kept.references[picture.key] = std::move(light);
  } else {
    MapSeries& series = kept.series[picture.key];
    series.knifeDegrees = picture.key.second == 1 ? 90 : 0;
    series.positions.push_back(picture.position);
    series.pictures.push_back(std::move(light));
  }
}

// How many pictures each series holds, and the references, as the panel shows them.
json countsJson() {
  json series = json::object();
  for (int turned = 0; turned < 2; ++turned)
    for (int knife = 0; knife < 2; ++knife) {
      const SeriesKey key{turned, knife};
      std::size_t pictures = 0;
      if (const auto s = kept.series.find(key); s != kept.series.end())
        pictures = s->second.positions.size();
      for (const Waiting& w : kept.waiting) pictures += !w.reference && w.key == key;
      series[std::to_string(turned * 90) + "/" + std::to_string(knife * 90)] = pictures;
    }
  bool reference = !kept.references.empty();
  for (const Waiting& w : kept.waiting) reference = reference || w.reference;
  json disc = nullptr;
  if (kept.disc) disc = {{"x", kept.disc->x}, {"y", kept.disc->y}, {"radius", kept.disc->radius}};
  return {{"series", series}, {"reference", reference}, {"disc", disc}};
}

// "map.add": rows `row` on of a picture `width` x `height` of a map's series with the knife
// at `knife` and the mirror turned by `rotation` (degrees, 0 or 90), at knife `position`, or
// a reference: the strips in order from row 0, each whole rows of 4 bytes a pixel. With its
// last rows the picture is reduced to its cells (with those that waited, once a reference
// gives the disc). Answers the counts and whether the picture is whole.
json add(const Request& request) {
  const json& a = request.arguments;
  const int width = a.at("width").get<int>(), height = a.at("height").get<int>();
  const int row = a.at("row").get<int>();
  const std::size_t rowBytes = std::size_t(width) * 4;
  if (width <= 0 || height <= 0 || request.bytes == nullptr || request.length == 0 ||
      request.length % rowBytes != 0 || row != (row == 0 ? 0 : incoming.rows) ||
      row + request.length / rowBytes > std::size_t(height))
    throw Refusal("the picture's pixels are not whole rows of width x 4 bytes, in order");
  const double knife = a.at("knife").get<double>(), rotation = a.at("rotation").get<double>();
  if ((knife != 0 && knife != 90) || (rotation != 0 && rotation != 90))
    throw Refusal("the knife and the mirror turn by 0 or 90 degrees");
  if (kept.width != 0 && (width != kept.width || height != kept.height))
    throw Refusal(tr("not the size of the other pictures"), {{"kind", "sizes-differ"}});
  kept.width = width;
  kept.height = height;
  const int rows = static_cast<int>(request.length / rowBytes);
  if (row == 0) incoming = {Raster(width, height, 1), 0};
  greyInto(request.bytes, std::size_t(width) * rows, 4, incoming.grey.row(row));
  incoming.rows = row + rows;
  if (incoming.rows < height) {
    json counts = countsJson();
    counts["whole"] = false;
    return counts;
  }
  Waiting picture{std::move(incoming.grey),
                  {rotation == 90, knife == 90},
                  a.at("position").get<double>(),
                  a.at("reference").get<bool>(),
                  {a.value("tone", "linear") == "srgb" ? Tone::Srgb : Tone::Linear}};
  if (!kept.cells && picture.reference) {
    try {
      kept.disc = findDisc(picture.grey, 0, picture.tone);
    } catch (const AnalysisError& error) {
      throw Refusal(tr("no mirror found (give disc = { x, y, radius })"), {{"kind", "no-disc"}});
    }
    kept.cells = std::make_unique<CellGrid>(*kept.disc, 1.0, 0.0, width, height);
    for (Waiting& w : kept.waiting) reduce(w);
    kept.waiting.clear();
  }
  if (kept.cells)
    reduce(picture);
  else
    kept.waiting.push_back(std::move(picture));
  incoming = {};
  json counts = countsJson();
  counts["whole"] = true;
  return counts;
}

// "map.clear": forgets every picture of the map's series.
json clear(const Request&) {
  kept = MapPictures{};
  incoming = {};
  return countsJson();
}

[[noreturn]] void missing(const std::string& kind, const std::string& message) {
  throw Refusal(message, {{"kind", kind}});
}

// "map.map": the map of the pictures kept for `test` ({"diameter", "inner_edge",
// "radius_of_curvature", "conic", "source", "wavelength_nm"}, in mm): {"json": the text
// `cuchilla-report map --format json` prints, "csv": the grid as `--grid` writes it, "names":
// the Zernike terms' names from Z5 on in the page's language}. Progress goes to the
// module's `mapProgress` as the work goes on.
json mapOf(const Request& request) {
  const json& test = request.arguments.at("test");
  if (!kept.cells)
    missing("no-reference", tr("the map needs a reference picture (the knife withdrawn)"));
  // The reference of each series: its own, else the same mirror's with the other knife,
  // else the mirror's as it stood (as cuchilla-report map takes them).
  const auto referenceFor = [&](int turned, int knife) -> const CellGrid::Light* {
    for (const SeriesKey& key : {SeriesKey{turned, knife}, SeriesKey{turned, 1 - knife},
                                 SeriesKey{0, knife}, SeriesKey{0, 1 - knife}})
      if (const auto r = kept.references.find(key); r != kept.references.end()) return &r->second;
    return nullptr;
  };
  const double diameter = test.at("diameter").get<double>();
  const CellGrid grid(*kept.disc, diameter / 2, test.value("inner_edge", 0.0), kept.width,
                      kept.height);
  MapRequest upright, turned;
  upright.grid = &grid;
  for (int t = 0; t < 2; ++t)
    for (int knife = 0; knife < 2; ++knife) {
      const auto s = kept.series.find({t, knife});
      const std::size_t count = s == kept.series.end() ? 0 : s->second.positions.size();
      if (t == 1) {
        if (count < 2) continue;
      } else if (count < 2) {
        missing(knife == 0 ? "no-upright" : "no-turned",
                knife == 0 ? tr("the map needs at least two pictures with the knife upright "
                                "(knife = 0)")
                           : tr("the map needs at least two pictures with the knife turned "
                                "(knife = 90)"));
      }
      MapSeries series = s->second;
      series.reference = *referenceFor(t, knife);
      (t == 0 ? upright : turned).series.push_back(std::move(series));
    }
  upright.radiusOfCurvature = test.at("radius_of_curvature").get<double>();
  upright.conic = test.value("conic", 0.0);
  upright.source = test.value("source", "moving") == "fixed" ? Source::Fixed : Source::Moving;
  const double wavelengthNm = test.value("wavelength_nm", 560.0);
  upright.wavelength = wavelengthNm * 1e-6;
  upright.progress = tellProgress;
  cuchilla::report::MapResult result;
  result.disc = *kept.disc;
  result.mmPerUnit = 1;
  result.nmPerUnit = 1e6;
  result.wavelengthNm = wavelengthNm;
  try {
    cuchilla::report::mapInto(result, upright, std::move(turned));
  } catch (const MapError&) {
    missing("no-nulls", tr("too few parts of the disc cross from dark to light in both series: "
                           "add pictures on both sides of the nulls"));
  }
  json names = json::array();
  for (int j = cuchilla::report::kFirstMapTerm; j <= kMaxNoll; ++j)
    names.push_back(cuchilla::report::mapTermName(j));
  return {{"json", cuchilla::report::mapJson(result).dump(2) + "\n"},
          {"csv", cuchilla::report::gridCsv(result)},
          {"names", names}};
}

// "page.language": the language of the map's messages from now on.
json language(const Request& request) {
  cuchilla::page::setMessagesLanguage(request.arguments.at("language").get<std::string>());
  return nullptr;
}

}  // namespace

std::vector<cuchilla::page::Call> cuchilla::page::moduleCalls() {
  return {{"map.add", add}, {"map.clear", clear}, {"map.map", mapOf}, {"page.language", language}};
}
