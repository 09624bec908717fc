// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/cli/Map.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "analysis/Analysis.h"
#include "analysis/MapSimulator.h"
#include "analysis/SurfaceMap.h"
#include "analysis/Zernike.h"
#include "images/Images.h"
#include "report/cli/CliParts.h"
#include "report/cli/DrawingModule.h"
#include "report/messages/Messages.h"
#include "report/readers/PicturesFile.h"
#include "report/writers/Format.h"
#include "report/writers/OutputFile.h"

namespace cuchilla::report {

namespace {

constexpr const char* N_(const char* msgid) {
  return msgid;
}

// The terms' names as the analysis gives them (zernikeName), marked for translation.
constexpr const char* kTermNames[] = {N_("piston"),
                                      N_("tilt x"),
                                      N_("tilt y"),
                                      N_("focus"),
                                      N_("astigmatism 45°"),
                                      N_("astigmatism 0°"),
                                      N_("coma y"),
                                      N_("coma x"),
                                      N_("trefoil 30°"),
                                      N_("trefoil 0°"),
                                      N_("spherical"),
                                      N_("secondary astigmatism 0°"),
                                      N_("secondary astigmatism 45°"),
                                      N_("quadrafoil 0°"),
                                      N_("quadrafoil 22.5°"),
                                      N_("secondary coma x"),
                                      N_("secondary coma y"),
                                      N_("secondary trefoil 0°"),
                                      N_("secondary trefoil 30°"),
                                      N_("pentafoil 0°"),
                                      N_("pentafoil 18°"),
                                      N_("secondary spherical"),
                                      N_("tertiary astigmatism 45°"),
                                      N_("tertiary astigmatism 0°"),
                                      N_("secondary quadrafoil 22.5°"),
                                      N_("secondary quadrafoil 0°"),
                                      N_("hexafoil 15°"),
                                      N_("hexafoil 0°"),
                                      N_("tertiary coma y"),
                                      N_("tertiary coma x"),
                                      N_("tertiary trefoil 30°"),
                                      N_("tertiary trefoil 0°"),
                                      N_("secondary pentafoil 18°"),
                                      N_("secondary pentafoil 0°"),
                                      N_("heptafoil 12.9°"),
                                      N_("heptafoil 0°"),
                                      N_("tertiary spherical")};
static_assert(sizeof kTermNames / sizeof kTermNames[0] == analysis::kMaxNoll);

// The first Zernike term the map reports: piston, tilt and focus are removed.
constexpr int kFirstTerm = 5;

std::string fixed(double value, int decimals) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.setf(std::ios::fixed);
  out.precision(decimals);
  out << value;
  return out.str();
}

// What the map reads and finds, in the test's units and in nm.
struct MapResult {
  analysis::Disc disc;
  analysis::SurfaceMap map;
  std::optional<analysis::AstigmatismParts> parts;  // with pictures of the mirror turned
  double nmPerUnit = 0, mmPerUnit = 0, wavelengthNm = 0;
};

nlohmann::ordered_json mapJson(const MapResult& r) {
  const analysis::SurfaceMap& m = r.map;
  nlohmann::ordered_json doc;
  doc["format"] = "cuchilla-map";
  doc["version"] = 1;
  doc["disc"] = {{"x", r.disc.x}, {"y", r.disc.y}, {"radius", r.disc.radius}};
  doc["cell_mm"] = m.cell * r.mmPerUnit;
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (int j = 0; j < m.across; ++j) {
    nlohmann::ordered_json row = nlohmann::ordered_json::array();
    for (int i = 0; i < m.across; ++i) {
      const double h = m.heights[j * m.across + i];
      if (std::isfinite(h))
        row.push_back(std::round(h * r.nmPerUnit * 1000) / 1000);
      else
        row.push_back(nullptr);
    }
    rows.push_back(row);
  }
  doc["grid"] = {{"nx", m.across},
                 {"ny", m.across},
                 {"x0", m.x0 * r.mmPerUnit},
                 {"y0", m.x0 * r.mmPerUnit},
                 {"heights_nm", rows}};
  doc["zernike"] = nlohmann::ordered_json::array();
  for (int j = kFirstTerm; j <= analysis::kMaxNoll; ++j) {
    const analysis::ZernikeIndex z = analysis::nollIndex(j);
    doc["zernike"].push_back({{"noll", j},
                              {"n", z.n},
                              {"m", z.m},
                              {"name", analysis::zernikeName(j)},
                              {"nm", m.zernike[j] * r.nmPerUnit},
                              {"uncertainty_nm", m.zernikeUncertainty[j] * r.nmPerUnit}});
  }
  if (!m.unreached.empty()) {  // cells left out for want of pictures reaching their nulls
    doc["unreached"] = nlohmann::ordered_json::array();
    for (const analysis::UnreachedCells& u : m.unreached)
      doc["unreached"].push_back({{"knife_deg", u.knifeDegrees},
                                  {"cells", u.cells},
                                  {"side", u.before ? "before" : "past"},
                                  {"position_mm", u.position * r.mmPerUnit}});
  }
  doc["astigmatism"] = {{"nm", m.astigmatism * r.nmPerUnit}, {"axis_deg", m.axisDegrees}};
  if (r.parts) {
    const auto part = [&](const analysis::Astigmatism& a) {
      return nlohmann::ordered_json{{"nm", analysis::astigmatismOf(a.z5, a.z6) * r.nmPerUnit},
                                    {"axis_deg", analysis::astigmatismAxis(a.z5, a.z6)}};
    };
    doc["astigmatism"]["mirror"] = part(r.parts->mirror);
    doc["astigmatism"]["stand"] = part(r.parts->stand);
  }
  doc["pv_nm"] = 2 * m.pv * r.nmPerUnit;
  doc["rms_nm"] = 2 * m.rms * r.nmPerUnit;
  doc["strehl"] = m.strehl;
  doc["profile"] = nlohmann::ordered_json::array();
  for (const analysis::ProfilePoint& p : m.profile)
    doc["profile"].push_back({{"r_mm", p.r * r.mmPerUnit}, {"nm", p.height * r.nmPerUnit}});
  return doc;
}

void writeMapText(const MapResult& r, std::ostream& out) {
  const analysis::SurfaceMap& m = r.map;
  const double k = r.nmPerUnit, lambda = r.wavelengthNm;
  out << formatText(tr("Disc: centre (%s, %s), radius %s pixels"), fixed(r.disc.x, 2).c_str(),
                    fixed(r.disc.y, 2).c_str(), fixed(r.disc.radius, 2).c_str())
      << "\n";
  out << formatText(tr("Map: %d cells across, %s mm each, covering %s %% of the disc"), m.across,
                    fixed(m.cell * r.mmPerUnit, 2).c_str(), fixed(100 * m.coverage, 1).c_str())
      << "\n";
  for (const analysis::UnreachedCells& u : m.unreached) {
    out << formatText(u.before ? tr("  %d cells not reached with the knife at %s°: their nulls lie "
                                    "before %s mm, before the pictures")
                               : tr("  %d cells not reached with the knife at %s°: their nulls lie "
                                    "past %s mm, past the pictures"),
                      u.cells, fixed(u.knifeDegrees, 0).c_str(),
                      fixed(u.position * r.mmPerUnit, 2).c_str())
        << "\n";
  }
  out << "\n";
  const auto waves = [&](double nm) { return fixed(nm / lambda, 3); };
  out << formatText(tr("Surface:   P-V %s ± %s nm, RMS %s ± %s nm"), fixed(m.pv * k, 1).c_str(),
                    fixed(m.pvUncertainty * k, 1).c_str(), fixed(m.rms * k, 1).c_str(),
                    fixed(m.rmsUncertainty * k, 1).c_str())
      << "\n";
  out << formatText(tr("Wavefront: P-V %s nm (%s wave), RMS %s nm (%s wave), Strehl %s ± %s"),
                    fixed(2 * m.pv * k, 1).c_str(), waves(2 * m.pv * k).c_str(),
                    fixed(2 * m.rms * k, 1).c_str(), waves(2 * m.rms * k).c_str(),
                    fixed(m.strehl, 3).c_str(), fixed(m.strehlUncertainty, 3).c_str())
      << "\n";
  out << formatText(tr("Astigmatism: %s nm at %s° (wavefront P-V; ± %s nm, ± %s°)"),
                    fixed(m.astigmatism * k, 1).c_str(), fixed(m.axisDegrees, 1).c_str(),
                    fixed(m.astigmatismUncertainty * k, 1).c_str(),
                    fixed(m.axisUncertainty, 1).c_str())
      << "\n";
  if (r.parts) {
    const auto part = [&](const char* text, const analysis::Astigmatism& a) {
      out << formatText(text, fixed(analysis::astigmatismOf(a.z5, a.z6) * k, 1).c_str(),
                        fixed(analysis::astigmatismAxis(a.z5, a.z6), 1).c_str())
          << "\n";
    };
    part(tr("  turning with the mirror (the mirror's): %s nm at %s°"), r.parts->mirror);
    part(tr("  staying when it turns (the stand's or the tester's): %s nm at %s°"), r.parts->stand);
  }
  out << "\n";
  out << tr("Zernike terms of the surface (Noll's order; piston, tilt and focus removed):") << "\n";
  out << "  " << tr("  j   n   m  name                             nm     waves        ±") << "\n";
  for (int j = kFirstTerm; j <= analysis::kMaxNoll; ++j) {
    const analysis::ZernikeIndex z = analysis::nollIndex(j);
    std::string name = tr(kTermNames[j - 1]);
    // Pad by characters, not bytes: the names hold a degree sign.
    std::size_t shown = 0;
    for (unsigned char c : name) shown += (c & 0xC0) != 0x80;
    if (shown < 28) name.append(28 - shown, ' ');
    char line[160];
    std::snprintf(line, sizeof line, "  %3d %3d %3d  %s %9s %9s %8s", j, z.n, z.m, name.c_str(),
                  fixed(m.zernike[j] * k, 2).c_str(), fixed(m.zernike[j] * k / lambda, 4).c_str(),
                  fixed(m.zernikeUncertainty[j] * k, 2).c_str());
    out << line << "\n";
  }
  out << "\n" << tr("Profile, the map's symmetric part (mm, surface nm):") << "\n";
  for (const analysis::ProfilePoint& p : m.profile) {
    out << "  " << fixed(p.r * r.mmPerUnit, 1) << "  " << fixed(p.height * k, 2) << "\n";
  }
}

std::string gridCsv(const MapResult& r) {
  const analysis::SurfaceMap& m = r.map;
  std::string out = "x_mm,y_mm,height_nm\n";
  for (int j = 0; j < m.across; ++j) {
    for (int i = 0; i < m.across; ++i) {
      const double h = m.heights[j * m.across + i];
      if (!std::isfinite(h)) continue;
      out += fixed((m.x0 + i * m.cell) * r.mmPerUnit, 3) + "," +
             fixed((m.x0 + j * m.cell) * r.mmPerUnit, 3) + "," + fixed(h * r.nmPerUnit, 3) + "\n";
    }
  }
  return out;
}

MapPicture mapPicture(const MapResult& r) {
  const analysis::SurfaceMap& m = r.map;
  MapPicture p;
  p.across = m.across;
  p.x0 = m.x0 * r.mmPerUnit;
  p.cell = m.cell * r.mmPerUnit;
  for (double h : m.heights) p.heights.push_back(h * r.nmPerUnit);
  p.astigmatismNm = m.astigmatism * r.nmPerUnit;
  p.axisDegrees = m.axisDegrees;
  p.pvNm = 2 * m.pv * r.nmPerUnit;
  p.rmsNm = 2 * m.rms * r.nmPerUnit;
  p.wavelengthNm = r.wavelengthNm;
  return p;
}

}  // namespace

MapCommand::MapCommand(CLI::App& app) {
  map_ = app.add_subcommand(
      "map", tr("Maps the whole surface from two series of pictures of the knife-edge shadows, "
                "the knife's edge upright for one and turned 90° for the other."));
  map_->group(tr("Subcommands"));
  map_->set_help_flag("-h,--help", tr("show this help and exit"));
  map_->add_option("PICTURES", file_, tr("the test and its pictures (TOML)"))
      ->required()
      ->type_name("FILE");
  map_->add_option("--format", format_, tr("text (default) or json"))
      ->check(CLI::IsMember({"text", "json"}))
      ->type_name("FORMAT");
  map_->add_option("--plot", plot_, tr("also draw the map: FILE.png, FILE.svg or FILE.pdf"))
      ->type_name("FILE");
  map_->add_option("--grid", grid_, tr("also write the map's heights as CSV"))->type_name("FILE");
}

bool MapCommand::parsed() const {
  return map_->parsed();
}

int MapCommand::run(std::ostream& out, std::ostream& err) const {
  DrawingKind kind;
  if (!plot_.empty() && !drawingKind(plot_, kind)) {
    err << "cuchilla-report: " << plot_ << ": "
        << tr("the plot is written as FILE.svg, FILE.png or FILE.pdf") << "\n";
    return 2;
  }
  PicturesFile input;
  try {
    input = readPicturesFile(file_);
  } catch (const InputError& error) {
    return reportInputError(error, err);
  }
  const TestInput& test = input.test;
  const auto fail = [&](const std::string& message) {
    err << "cuchilla-report: " << file_ << ": " << message << "\n";
    return 2;
  };
  // The references: one for each orientation of the knife and of the mirror, or fewer:
  // the same mirror's with the other knife, else the mirror as it stood.
  const PictureEntry* given[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};  // [turned][knife]
  for (const PictureEntry& p : input.pictures)
    if (p.reference) given[p.rotation == 90][p.knife == 90] = &p;
  const auto referenceFor = [&](int turned, int knife) {
    for (const PictureEntry* p :
         {given[turned][knife], given[turned][1 - knife], given[0][knife], given[0][1 - knife]})
      if (p) return p;
    return static_cast<const PictureEntry*>(nullptr);
  };
  if (!referenceFor(0, 0))
    return fail(tr("the map needs a reference picture (the knife withdrawn)"));

  MapResult result;
  result.mmPerUnit = 1 / unitsPerMm(test.units);
  result.nmPerUnit = 1e6 * result.mmPerUnit;
  result.wavelengthNm = test.wavelengthNm;
  analysis::MapRequest request, turnedRequest;  // the mirror as it stands, and turned by 90
  std::unique_ptr<analysis::CellGrid> grid;
  try {
    const analysis::Raster first = images::readImage(referenceFor(0, 0)->path, true);
    if (input.disc) {
      result.disc = {input.disc->x, input.disc->y, input.disc->radius};
    } else {
      try {
        result.disc = analysis::findDisc(first);
      } catch (const analysis::AnalysisError&) {
        return fail(referenceFor(0, 0)->file + ": " +
                    tr("no mirror found (give disc = { x, y, radius })"));
      }
    }
    const int width = first.width, height = first.height;
    grid = std::make_unique<analysis::CellGrid>(result.disc, test.diameter / 2, test.innerEdge,
                                                width, height);
    // Each picture is reduced to its cells as it is read, and let go.
    const auto measure = [&](const PictureEntry& p) {
      const analysis::Raster picture = images::readImage(p.path, true);
      if (picture.width != width || picture.height != height)
        throw std::invalid_argument(p.file + ": " + tr("not the size of the other pictures"));
      return grid->measure(picture);
    };
    for (int turned = 0; turned < 2; ++turned) {
      for (int k = 0; k < 2; ++k) {
        analysis::MapSeries series;
        series.knifeDegrees = k == 0 ? 0 : 90;
        const PictureEntry* reference = referenceFor(turned, k);
        series.reference =
            reference == referenceFor(0, 0) ? grid->measure(first) : measure(*reference);
        for (const PictureEntry& p : input.pictures) {
          if (p.reference || (p.rotation == 90) != (turned == 1) || p.knife != series.knifeDegrees)
            continue;
          series.positions.push_back(p.position);
          series.pictures.push_back(measure(p));
        }
        if (turned == 1) {  // the turned mirror's series are optional, one orientation enough
          if (series.positions.size() >= 2) turnedRequest.series.push_back(std::move(series));
          continue;
        }
        if (series.positions.size() < 2)
          return fail(k == 0 ? tr("the map needs at least two pictures with the knife upright "
                                  "(knife = 0)")
                             : tr("the map needs at least two pictures with the knife turned "
                                  "(knife = 90)"));
        request.series.push_back(std::move(series));
      }
    }
  } catch (const images::ImageError& error) {
    err << "cuchilla-report: " << error.what() << "\n";
    return 2;
  } catch (const std::invalid_argument& error) {
    return fail(error.what());
  }
  request.grid = grid.get();
  request.radiusOfCurvature = test.radiusOfCurvature;
  request.conic = test.conic;
  request.source =
      test.source == Source::Fixed ? analysis::Source::Fixed : analysis::Source::Moving;
  request.wavelength = test.wavelengthNm / result.nmPerUnit;
  try {
    result.map = analysis::mapSurface(request);
    if (!turnedRequest.series.empty()) {
      // The mirror turned on its stand: what turns with it is the mirror's, what stays the
      // stand's or the tester's. The dial's zero, and so the focus, is the same.
      turnedRequest.grid = grid.get();
      turnedRequest.radiusOfCurvature = request.radiusOfCurvature;
      turnedRequest.conic = request.conic;
      turnedRequest.source = request.source;
      const analysis::SlopeFit standing = analysis::fitSlopes(request);
      const analysis::SlopeFit turned = analysis::fitSlopes(turnedRequest, &standing.z4);
      result.parts = analysis::splitAstigmatism({result.map.zernike[5], result.map.zernike[6]},
                                                turned.astigmatism);
    }
  } catch (const analysis::MapError&) {
    return fail(
        tr("too few parts of the disc cross from dark to light in both series: add "
           "pictures on both sides of the nulls"));
  }

  try {
    if (!grid_.empty()) writeOutputFile(grid_, gridCsv(result));
    if (!plot_.empty()) drawingModule().writeMapPlot(mapPicture(result), plot_);
  } catch (const std::exception& error) {
    err << "cuchilla-report: " << error.what() << "\n";
    return 1;
  }
  if (format_ == "json")
    out << mapJson(result).dump(2) << "\n";
  else
    writeMapText(result, out);
  out.flush();
  return out ? 0 : 1;
}

analysis::Raster simulateSurface(const analysis::Surface& revolution, analysis::Source source,
                                 Units units, const std::vector<SurfaceTerm>& terms,
                                 const analysis::Scene& scene, double position, double knifeDegrees,
                                 bool withdrawn) {
  analysis::Surface3D surface{revolution, scene.mirrorRadius, {}};
  const double unitsPerNm = 1e-6 * unitsPerMm(units);
  for (const SurfaceTerm& t : terms) surface.zernike.push_back({t.noll, t.nm * unitsPerNm});
  const analysis::Trace3D trace(surface, source);
  return analysis::MapSimulator(trace, scene).picture(position, knifeDegrees, withdrawn);
}

}  // namespace cuchilla::report
