// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/cli/Map.h"

#include "analysis/Analysis.h"
#include "analysis/MapSimulator.h"
#include "analysis/SurfaceMap.h"
#include "images/Images.h"
#include "report/cli/CliParts.h"
#include "report/cli/DrawingModule.h"
#include "report/cli/PictureTone.h"
#include "report/messages/Messages.h"
#include "report/readers/PicturesFile.h"
#include "report/writers/MapWriters.h"
#include "report/writers/OutputFile.h"

namespace cuchilla::report {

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
  // The light is made linear as `photos` makes it; a tone curve found from the pictures is
  // found from the zones' readings, which the map does not make.
  if (input.tone == "auto")
    return fail(
        tr("the map cannot find the pictures' tone (tone = \"auto\"): give it as "
           "\"linear\", \"srgb\" or \"gamma G\""));
  const analysis::ToneCurve tone = toneOf(input, referenceFor(0, 0)->file);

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
        result.disc = analysis::findDisc(first, 0, tone);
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
      return grid->measure(picture, tone);
    };
    for (int turned = 0; turned < 2; ++turned) {
      for (int k = 0; k < 2; ++k) {
        analysis::MapSeries series;
        series.knifeDegrees = k == 0 ? 0 : 90;
        const PictureEntry* reference = referenceFor(turned, k);
        series.reference =
            reference == referenceFor(0, 0) ? grid->measure(first, tone) : measure(*reference);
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
    mapInto(result, request, std::move(turnedRequest));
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
