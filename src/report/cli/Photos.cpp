// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/cli/Photos.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numbers>
#include <sstream>

#include "analysis/Analysis.h"
#include "analysis/Simulator.h"
#include "images/Images.h"
#include "report/cli/CameraOptions.h"
#include "report/cli/CliParts.h"
#include "report/cli/PhotoOverlay.h"
#include "report/messages/Messages.h"
#include "report/model/ReportReduction.h"
#include "report/readers/PicturesFile.h"
#include "report/readers/Readers.h"
#include "report/writers/Format.h"
#include "report/writers/OutputFile.h"
#include "report/writers/Writers.h"

namespace cuchilla::report {

namespace {

// The slit source's width when none is given: 0.2 mm.
constexpr double kSourceWidthMm = 0.2;

// `text` with each "{name}" replaced by its value.
std::string fill(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
  for (const auto& [name, value] : values) {
    const std::string key = "{" + name + "}";
    for (std::size_t at; (at = text.find(key)) != std::string::npos;)
      text.replace(at, key.size(), value);
  }
  return text;
}

std::string number(double value, Units units) {
  return format(units == Units::Inches ? "%.5f" : "%.4f", value);
}

analysis::Zones zonesOf(const TestInput& test) {
  return {test.innerEdge, test.edges};
}

// What the analysis could not do, in the user's words, naming the pictures by their files.
std::string analysisMessage(const analysis::AnalysisError& e, const std::vector<std::string>& files,
                            const std::string& referenceFile, Units units) {
  using Kind = analysis::AnalysisError::Kind;
  const std::string picture = e.picture() >= 0 && e.picture() < static_cast<int>(files.size())
                                  ? files[e.picture()]
                                  : referenceFile;
  const std::vector<std::pair<std::string, std::string>> values = {
      {"zone", std::to_string(e.zone())},         {"picture", picture},
      {"from", number(e.from(), units)},          {"to", number(e.to(), units)},
      {"share", format("%.0f", 100 * e.share())}, {"unit", unitName(units)}};
  switch (e.kind()) {
    case Kind::SizesDiffer:
      return fill(tr("{picture}: not the size of the other pictures"), values);
    case Kind::NoDisc:
      return fill(tr("{picture}: no mirror found (give disc = { x, y, radius })"), values);
    case Kind::NoPictures:
      return tr("needs at least two pictures with a knife position");
    case Kind::AllPast:
      return fill(tr("zone {zone}: every picture is past its null; add pictures before "
                     "{to} {unit}"),
                  values);
    case Kind::AllBefore:
      return fill(tr("zone {zone}: every picture is before its null; add pictures past "
                     "{from} {unit}"),
                  values);
    case Kind::CutByFrame:
      return fill(tr("zone {zone}: {share} % of its windows outside the picture; frame the "
                     "whole mirror"),
                  values);
    case Kind::OverExposed:
      return fill(tr("zone {zone}: the reference is white over its windows; lower the "
                     "exposure or lock it"),
                  values);
    case Kind::TooFewUsable:
      return fill(tr("zone {zone}: too few usable pictures about its null; add pictures "
                     "between {from} and {to} {unit}"),
                  values);
  }
  return e.what();
}

// A picture written whole (writeOutputFile), PNG or JPEG by its name.
void writeImage(const images::Raster& raster, const std::string& path, int jpegQuality = 90) {
  const std::vector<std::uint8_t> bytes = images::encodeImageFor(raster, path, jpegQuality);
  writeOutputFile(path, std::string(bytes.begin(), bytes.end()));
}

std::string tomlString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The test as a report file, with the found readings as its one set, written whole
// (writeOutputFile).
void writeTestFile(const TestInput& test, const std::vector<double>& readings,
                   const std::string& path) {
  std::ostringstream out;
  const auto value = [](double v) { return format("%.17g", v); };
  out << "# The readings found in the pictures by cuchilla-report photos.\n";
  out << "units = " << tomlString(test.units == Units::Inches ? "in" : "mm") << "\n";
  out << "diameter = " << value(test.diameter) << "\n";
  out << "radius_of_curvature = " << value(test.radiusOfCurvature) << "\n";
  out << "conic = " << value(test.conic) << "\n";
  out << "source = " << tomlString(test.source == Source::Fixed ? "fixed" : "moving") << "\n";
  out << "inner_edge = " << value(test.innerEdge) << "\n";
  out << "edges = [";
  for (std::size_t i = 0; i < test.edges.size(); ++i)
    out << (i ? ", " : "") << value(test.edges[i]);
  out << "]\nwavelength_nm = " << value(test.wavelengthNm)
      << "\n\n[[readings]]\nname = " << tomlString("pictures") << "\nvalues = [";
  for (std::size_t i = 0; i < readings.size(); ++i) out << (i ? ", " : "") << value(readings[i]);
  out << "]\n";
  writeOutputFile(path, out.str());
}

// A tilt below this is not said: a round disc's edge, fitted as an ellipse, comes out a
// fraction of a pixel from round.
constexpr double kSaidTiltDegrees = 2;

// The camera's tilt that foreshortens the disc to its ellipse.
double tiltDegrees(const analysis::Disc& disc) {
  return std::acos(std::min(1.0, disc.across() / disc.radius)) * 180 / std::numbers::pi;
}

// The pictures' tone curve: the pictures file's `tone`, else sRGB for a JPEG (a camera's
// colour space) and the grey levels as the light for a PNG.
analysis::ToneCurve toneOf(const PicturesFile& input, const std::string& file) {
  using Curve = analysis::Tone;
  if (input.tone == "linear") return {Curve::Linear};
  if (input.tone == "srgb") return {Curve::Srgb};
  if (input.tone.rfind("gamma ", 0) == 0) return {Curve::Gamma, std::stod(input.tone.substr(6))};
  const std::string extension = std::filesystem::path(file).extension().string();
  const bool jpeg =
      extension == ".jpg" || extension == ".jpeg" || extension == ".JPG" || extension == ".JPEG";
  return {jpeg ? Curve::Srgb : Curve::Linear};
}

}  // namespace

PhotoCommands::PhotoCommands(CLI::App& app) {
  photos_ = app.add_subcommand(
      "photos", tr("Finds every zone's reading in pictures of the knife-edge shadows, with its "
                   "uncertainty, and reports them."));
  photos_->group(tr("Subcommands"));
  photos_->set_help_flag("-h,--help", tr("show this help and exit"));
  photos_->add_option("PICTURES", file_, tr("the test and its pictures (TOML)"))
      ->required()
      ->type_name("FILE");
  photos_->add_option("--format", format_, tr("text (default) or json"))
      ->check(CLI::IsMember({"text", "json"}))
      ->type_name("FORMAT");
  photos_
      ->add_option("--overlay", overlay_,
                   tr("also write each picture into DIR with the mask and balances drawn"))
      ->type_name("DIR");
  photos_
      ->add_option("--write-test", writeTest_,
                   tr("also write the test with the found readings as a set (TOML)"))
      ->type_name("FILE");
  addChoice(
      photos_, "--zone-radius", zoneRadius_,
      {{"balance", ZoneRadius::Balance}, {"mid", ZoneRadius::MidPoint}, {"rms", ZoneRadius::Rms}},
      tr("the radius of a zone in the report: balance (default: where its windows "
         "balance), mid or rms"));

  simulate_ = app.add_subcommand(
      "simulate", tr("Draws the picture the model predicts for a test's surface with the knife "
                     "at a position."));
  simulate_->group(tr("Subcommands"));
  simulate_->set_help_flag("-h,--help", tr("show this help and exit"));
  simulate_
      ->add_option("TEST", testFile_,
                   tr("the test (TOML); its readings, if any, give the surface's zones"))
      ->required();
  auto* position = simulate_->add_option("--position", position_, tr("the knife's position"));
  simulate_->add_flag("--withdrawn", withdrawn_, tr("the knife withdrawn: the reference picture"))
      ->excludes(position);
  simulate_
      ->add_option("--source-width", sourceWidth_, tr("the slit source's width (default 0.2 mm)"))
      ->check(CLI::PositiveNumber);
  simulate_->add_option("--size", size_,
                        tr("the picture's size WxH in pixels (default 1000x1000)"));
  simulate_->add_option("--output", output_, tr("the picture: FILE.png or FILE.jpg"))->required();
  simulate_
      ->add_option("--camera", camera_,
                   tr("a setting of the simulated camera, KEY=VALUE (repeatable; docs/photos.md)"))
      ->type_name("KEY=VALUE");
}

bool PhotoCommands::parsed() const {
  return photos_->parsed() || simulate_->parsed();
}

int PhotoCommands::run(std::ostream& out, std::ostream& err) const {
  return photos_->parsed() ? photos(out, err) : simulate(out, err);
}

int PhotoCommands::photos(std::ostream& out, std::ostream& err) const {
  PicturesFile input;
  try {
    input = readPicturesFile(file_);
  } catch (const InputError& error) {
    return reportInputError(error, err);
  }
  // The reference is read and kept; each picture is read when the analysis needs it and
  // reduced to its windows' sums (the overlays read it again).
  analysis::Raster reference;
  bool hasReference = false;
  std::vector<std::string> files, paths;
  std::vector<double> positions;
  std::string referenceFile;
  try {
    for (const PictureEntry& p : input.pictures) {
      if (p.reference) {
        reference = images::readImage(p.path, true);
        hasReference = true;
        referenceFile = p.file;
      } else {
        files.push_back(p.file);
        paths.push_back(p.path);
        positions.push_back(p.position);
      }
    }
  } catch (const images::ImageError& error) {
    err << "cuchilla-report: " << error.what() << "\n";
    return 2;
  }
  analysis::AnalysisRequest request;
  request.zones = zonesOf(input.test);
  request.mirrorRadius = input.test.diameter / 2;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    request.pictures.emplace_back([path = paths[i]] { return images::readImage(path, true); },
                                  positions[i]);
  }
  if (hasReference) request.reference = &reference;
  if (input.disc) request.disc = analysis::Disc{input.disc->x, input.disc->y, input.disc->radius};
  request.tone = toneOf(input, hasReference    ? referenceFile
                               : files.empty() ? std::string()
                                               : files.front());
  // The target surface: the test's conic and source.
  const analysis::Optics target(
      analysis::Surface{input.test.radiusOfCurvature, input.test.conic, {}, {}}, input.test.source);
  request.target = &target;

  analysis::Analysis result;
  try {
    result = analysis::analyse(request);
  } catch (const analysis::AnalysisError& error) {
    err << "cuchilla-report: " << file_ << ": "
        << analysisMessage(error, files, referenceFile, input.test.units) << "\n";
    return 2;
  } catch (const images::ImageError& error) {
    err << "cuchilla-report: " << error.what() << "\n";
    return 2;
  }

  // What the windows found about the pictures, and the zones that could not be read.
  if (result.notes.referenceWhite > 0.01) {
    err << "cuchilla-report: "
        << fill(tr("reference over-exposed: {share} % of the disc at white; lower the exposure "
                   "or lock it"),
                {{"share", format("%.0f", 100 * result.notes.referenceWhite)}})
        << "\n";
  }
  for (std::size_t z = 0; z < result.notes.outside.size(); ++z) {
    if (result.notes.outside[z] > 0) {
      err << "cuchilla-report: "
          << fill(tr("the disc is cut: {share} % of zone {zone}'s windows outside the picture"),
                  {{"share", format("%.1f", 100 * result.notes.outside[z])},
                   {"zone", std::to_string(z + 1)}})
          << "\n";
    }
  }
  if (!result.refused.empty()) {
    out << tr("Readings found in the pictures") << " (" << unitName(input.test.units) << "):\n";
    for (const analysis::ZoneReading& z : result.zones) {
      out << "  " << tr("zone") << " " << z.zone << ": " << number(z.reading, input.test.units)
          << " ± " << number(z.uncertainty, input.test.units) << "\n";
    }
    for (const analysis::AnalysisError& refusal : result.refused) {
      err << "cuchilla-report: " << file_ << ": "
          << analysisMessage(refusal, files, referenceFile, input.test.units) << "\n";
    }
    return 2;
  }

  TestInput test = input.test;
  ReadingSet set{"pictures", {}};
  for (const analysis::ZoneReading& z : result.zones) set.values.push_back(z.reading);
  test.sets = {set};
  Report report;
  try {
    report = reduceReport(test, Options{zoneRadius_});
  } catch (const InputError& error) {
    return reportInputError(error, err);
  }

  try {
    if (!overlay_.empty()) {
      std::filesystem::create_directories(overlay_);
      for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string name = std::filesystem::path(files[i]).stem().string() + ".png";
        writeImage(drawOverlay(images::readImage(paths[i], true), result.disc, request.zones,
                               request.mirrorRadius, result.balances[i], request.windowHalfAngle),
                   (std::filesystem::path(overlay_) / name).string());
      }
    }
    if (!writeTest_.empty()) writeTestFile(test, set.values, writeTest_);
  } catch (const std::exception& error) {
    err << "cuchilla-report: " << error.what() << "\n";
    return 1;
  }

  const Units units = test.units;
  if (format_ == "json") {
    std::ostringstream reportJson;
    writeJson(report, reportJson);
    nlohmann::ordered_json doc;
    doc["format"] = "cuchilla-photos";
    doc["version"] = 1;
    doc["disc"] = {{"x", result.disc.x},
                   {"y", result.disc.y},
                   {"radius", result.disc.radius},
                   {"minor_radius", result.disc.across()},
                   {"tilt_degrees", tiltDegrees(result.disc)},
                   {"tilt_axis_degrees", result.disc.axis * 180 / std::numbers::pi}};
    doc["zones"] = nlohmann::ordered_json::array();
    for (const analysis::ZoneReading& z : result.zones) {
      nlohmann::ordered_json used = nlohmann::ordered_json::array();
      for (int i : z.picturesUsed) used.push_back(files[i]);
      doc["zones"].push_back({{"zone", z.zone},
                              {"reading", z.reading},
                              {"uncertainty", z.uncertainty},
                              {"pictures_used", used}});
    }
    doc["report"] = nlohmann::ordered_json::parse(reportJson.str());
    out << doc.dump(2) << "\n";
  } else {
    out << fill(tr("Disc: centre ({x}, {y}), radius {r} pixels"),
                {{"x", format("%.2f", result.disc.x)},
                 {"y", format("%.2f", result.disc.y)},
                 {"r", format("%.2f", result.disc.radius)}})
        << "\n";
    if (tiltDegrees(result.disc) >= kSaidTiltDegrees) {
      out << fill(tr("The camera is tilted {tilt}° about an axis at {axis}° (the disc's radius "
                     "across it {minor} pixels): the mask follows the ellipse"),
                  {{"tilt", format("%.1f", tiltDegrees(result.disc))},
                   {"axis", format("%.0f", result.disc.axis * 180 / std::numbers::pi)},
                   {"minor", format("%.2f", result.disc.across())}})
          << "\n";
    }
    out << "\n";
    out << tr("Readings found in the pictures") << " (" << unitName(units) << "):\n";
    for (const analysis::ZoneReading& z : result.zones) {
      out << "  " << tr("zone") << " " << z.zone << ": " << number(z.reading, units) << " ± "
          << number(z.uncertainty, units) << "  (";
      for (std::size_t k = 0; k < z.picturesUsed.size(); ++k) {
        out << (k ? ", " : "") << files[z.picturesUsed[k]];
      }
      out << ")\n";
    }
    out << "\n";
    writeText(report, out);
  }
  out.flush();
  return out ? 0 : 1;
}

int PhotoCommands::simulate(std::ostream& out, std::ostream& err) const {
  (void)out;
  if (!withdrawn_ && simulate_->count("--position") == 0) {
    err << "cuchilla-report: simulate: " << tr("--position P or --withdrawn is needed") << "\n";
    return 2;
  }
  int width = 0, height = 0;
  char x = 0, rest = 0;
  if (std::sscanf(size_.c_str(), "%d%c%d%c", &width, &x, &height, &rest) != 3 || x != 'x' ||
      width < 16 || height < 16 || std::size_t(width) * height > images::kMaxPixels) {
    err << "cuchilla-report: --size " << size_ << ": "
        << tr("must be WxH in pixels, each at least 16, at most 24 megapixels") << "\n";
    return 2;
  }
  TestInput test;
  try {
    std::ifstream file(testFile_, std::ios::binary);
    if (!file) throw InputError(testFile_, 0, "file", "cannot be read");
    std::stringstream text;
    text << file.rdbuf();
    test = readTomlTest(text.str(), testFile_, {"disc", "pictures"});
  } catch (const InputError& error) {
    return reportInputError(error, err);
  }
  analysis::Surface surface{test.radiusOfCurvature, test.conic, {}, {}};
  if (!test.sets.empty()) {
    // The zones' heights of the reduced test, about its best parabola, added to its conic.
    const Report report = reduceReport(test);
    surface.radii = report.radii;
    for (double waves : report.profile) surface.heights.push_back(waves * report.wavelength);
  }
  const analysis::Optics optics(surface, test.source);
  analysis::Scene scene;
  scene.width = width;
  scene.height = height;
  scene.disc = {width / 2.0, height / 2.0, 0.4 * std::min(width, height)};
  scene.mirrorRadius = test.diameter / 2;
  scene.sourceWidth = sourceWidth_ > 0 ? sourceWidth_ : kSourceWidthMm * unitsPerMm(test.units);
  for (const std::string& setting : camera_) {
    const std::string problem = setCameraOption(scene, setting);
    if (!problem.empty()) {
      err << "cuchilla-report: --camera " << problem << "\n";
      return 2;
    }
  }
  try {
    writeImage(analysis::simulate(optics, scene, position_, withdrawn_), output_, 85);
  } catch (const std::exception& error) {
    err << "cuchilla-report: " << error.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace cuchilla::report
