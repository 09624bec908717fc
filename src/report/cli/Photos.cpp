// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/cli/Photos.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <numbers>
#include <optional>
#include <set>
#include <sstream>

#include "analysis/Analysis.h"
#include "analysis/Simulator.h"
#include "analysis/ToneEstimate.h"
#include "common/Utf8.h"
#include "images/Images.h"
#include "report/cli/CameraOptions.h"
#include "report/cli/CliParts.h"
#include "report/cli/Map.h"
#include "report/cli/PhotoOverlay.h"
#include "report/cli/PictureTone.h"
#include "report/messages/AnalysisMessage.h"
#include "report/messages/Messages.h"
#include "report/model/ReportReduction.h"
#include "report/readers/PicturesFile.h"
#include "report/readers/Readers.h"
#include "report/readers/SurfaceTable.h"
#include "report/writers/Format.h"
#include "report/writers/OutputFile.h"
#include "report/writers/PhotosWriters.h"
#include "report/writers/Writers.h"

namespace cuchilla::report {

namespace {

// The slit source's width when none is given: 0.2 mm.
constexpr double kSourceWidthMm = 0.2;

analysis::Zones zonesOf(const TestInput& test) {
  return {test.innerEdge, test.edges};
}

// "cuchilla-report: FILE: problem (what the library said)", the problem translated; 2.
int reportImageError(const images::ImageError& error, std::ostream& err) {
  err << "cuchilla-report: " << error.file() << ": " << tr(error.problem());
  if (!error.detail().empty()) err << " (" << error.detail() << ")";
  err << "\n";
  return 2;
}

// A picture written whole (writeOutputFile), PNG or JPEG by its name.
void writeImage(const images::Raster& raster, const std::string& path, int jpegQuality = 90) {
  const std::vector<std::uint8_t> bytes = images::encodeImageFor(raster, path, jpegQuality);
  writeOutputFile(path, std::string(bytes.begin(), bytes.end()));
}

// A file by its identity (device and inode), so that another name of it (a hard link, a
// symbolic link, "./p01.png") is known for the same file.
struct FileId {
  dev_t device;
  ino_t inode;
  bool operator<(const FileId& o) const {
    return device != o.device ? device < o.device : inode < o.inode;
  }
};

std::optional<FileId> fileId(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileId{info.st_dev, info.st_ino};
}

// The inputs of a run by identity, each with the name a message gives it.
class Inputs {
 public:
  void add(const std::string& path, const std::string& name) {
    if (const auto id = fileId(path)) names_.emplace(*id, name);
  }
  // The input that `path` is (already) another name of, if any.
  std::optional<std::string> clash(const std::string& path) const {
    const auto id = fileId(path);
    if (!id) return std::nullopt;
    const auto found = names_.find(*id);
    return found == names_.end() ? std::nullopt : std::optional(found->second);
  }

 private:
  std::map<FileId, std::string> names_;
};

// The refusal to write an output over an input: "cuchilla-report: OUT: would write over
// the input IN"; status 2, as for bad arguments, and before anything is written.
int refuseOverwrite(const std::string& output, const std::string& input, std::ostream& err) {
  err << "cuchilla-report: "
      << formatText(tr("%s: would write over the input %s; choose another name"), output.c_str(),
                    input.c_str())
      << "\n";
  return 2;
}

// The overlay's file name of each picture: its own name with .png, or, where two pictures
// share that name (a/p01.jpg and b/p01.jpg), also its number in the pictures file
// (p01-2.png), so that no overlay replaces another.
std::vector<std::string> overlayNames(const std::vector<std::string>& files,
                                      const std::vector<int>& numbers) {
  const auto stem = [&](std::size_t i) { return std::filesystem::path(files[i]).stem().string(); };
  std::map<std::string, int> uses;
  for (std::size_t i = 0; i < files.size(); ++i) ++uses[stem(i)];
  // A name of its own is kept for each picture whose name no other shares.
  std::set<std::string> taken;
  for (const auto& [name, count] : uses) {
    if (count == 1) taken.insert(name);
  }
  std::vector<std::string> names;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string name = stem(i);
    if (uses[name] > 1) {
      name += "-" + std::to_string(numbers[i]);
      while (!taken.insert(name).second) name += "_";
    }
    names.push_back(name + ".png");
  }
  return names;
}

// A tilt below this is not said: a round disc's edge, fitted as an ellipse, comes out a
// fraction of a pixel from round.
constexpr double kSaidTiltDegrees = 2;

// The camera's tilt that foreshortens the disc to its ellipse.
double tiltDegrees(const analysis::Disc& disc) {
  return std::acos(std::min(1.0, disc.across() / disc.radius)) * 180 / std::numbers::pi;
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
  photos_
      ->add_option("--keep", keep_,
                   tr("keep this picture (its file, as listed) in the fits whatever its checks "
                      "find; repeated for more"))
      ->type_name("FILE");
  photos_->add_flag("--keep-all", keepAll_,
                    tr("keep every picture in the fits whatever its checks find"));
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
  simulate_
      ->add_option("--knife-angle", knifeAngle_,
                   tr("the knife's edge: 0 (default) upright, 90 turned horizontal"))
      ->check(CLI::IsMember({0.0, 90.0}));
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
  // Nothing is written over an input: the outputs are checked before any work.
  Inputs inputs;
  inputs.add(file_, file_);
  std::vector<std::string> files;
  std::vector<int> numbers;  // each picture's place in the pictures file, from 1
  for (std::size_t i = 0; i < input.pictures.size(); ++i) {
    const PictureEntry& p = input.pictures[i];
    inputs.add(p.path, p.path);
    if (p.knife != 0 || p.rotation != 0) continue;  // the map's other series
    if (!p.reference) files.push_back(p.file), numbers.push_back(static_cast<int>(i + 1));
  }
  // A picture listed twice (under any name) is refused; two pictures at one knife position
  // are said, as one of them may be typed wrong.
  std::map<FileId, std::size_t> seen;
  std::map<double, std::size_t> at;
  const auto field = [](std::size_t i) { return "pictures[" + std::to_string(i + 1) + "]"; };
  for (std::size_t i = 0; i < input.pictures.size(); ++i) {
    const PictureEntry& p = input.pictures[i];
    if (const auto id = fileId(p.path)) {
      if (const auto [first, fresh] = seen.emplace(*id, i); !fresh) {
        err << "cuchilla-report: " << file_ << ": " << field(i)
            << ".file: " << formatText(tr("the same picture as %s"), field(first->second).c_str())
            << "\n";
        return 2;
      }
    }
    if (p.reference || p.knife != 0 || p.rotation != 0) continue;
    if (const auto [first, fresh] = at.emplace(p.position, i); !fresh) {
      err << "cuchilla-report: " << tr("warning") << ": " << file_ << ": "
          << formatText(tr("%s and %s are at one knife position, %s %s"),
                        field(first->second).c_str(), field(i).c_str(),
                        lengthText(p.position, input.test.units).c_str(),
                        unitName(input.test.units))
          << "\n";
    }
  }
  std::vector<std::string> overlays;
  if (!overlay_.empty()) {
    for (const std::string& name : overlayNames(files, numbers)) {
      overlays.push_back((std::filesystem::path(overlay_) / name).string());
      if (const auto input = inputs.clash(overlays.back()))
        return refuseOverwrite(overlays.back(), *input, err);
    }
  }
  if (!writeTest_.empty()) {
    if (const auto input = inputs.clash(writeTest_))
      return refuseOverwrite(writeTest_, *input, err);
  }

  // The reference is read and kept; each picture is read when the analysis needs it and
  // reduced to its windows' sums (the overlays read it again).
  analysis::Raster reference;
  bool hasReference = false;
  std::vector<std::string> paths;
  std::vector<double> positions;
  std::string referenceFile;
  // A picture read, what the library warned of said once, named by the picture, as the
  // program's own warning (a picture may be read more than once).
  std::set<std::pair<std::string, std::string>> warned;
  const auto readPicture = [&](const std::string& path) {
    std::vector<std::string> warnings;
    analysis::Raster raster = images::readImage(path, true, &warnings);
    for (const std::string& warning : warnings) {
      if (!warned.emplace(path, warning).second) continue;
      err << "cuchilla-report: " << tr("warning") << ": " << path << ": " << escapeControls(warning)
          << "\n";
    }
    return raster;
  };
  try {
    for (const PictureEntry& p : input.pictures) {
      if (p.knife != 0 || p.rotation != 0) continue;  // the map's other series
      if (p.reference) {
        reference = readPicture(p.path);
        hasReference = true;
        referenceFile = p.file;
      } else {
        paths.push_back(p.path);
        positions.push_back(p.position);
      }
    }
  } catch (const images::ImageError& error) {
    return reportImageError(error, err);
  }
  analysis::AnalysisRequest request;
  request.zones = zonesOf(input.test);
  request.mirrorRadius = input.test.diameter / 2;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    request.pictures.emplace_back([&readPicture, path = paths[i]] { return readPicture(path); },
                                  positions[i]);
  }
  if (hasReference) request.reference = &reference;
  if (input.disc) request.disc = analysis::Disc{input.disc->x, input.disc->y, input.disc->radius};
  request.tone = toneOf(input, hasReference    ? referenceFile
                               : files.empty() ? std::string()
                                               : files.front());
  // A curve not known: found from the pictures, sRGB (the nearest) the first guess.
  if (input.tone == "auto") request.findTone = analysis::estimateTone;
  request.positionUncertainty = input.positionUncertainty;
  request.keepAll = keepAll_;
  for (const std::string& name : keep_) {
    const auto listed = std::find(files.begin(), files.end(), name);
    if (listed == files.end()) {
      err << "cuchilla-report: --keep " << escapeControls(name) << ": "
          << tr("not a picture of the test (with the knife in)") << "\n";
      return 2;
    }
    request.kept.push_back(static_cast<int>(listed - files.begin()));
  }
  // The target surface: the test's conic and source.
  const analysis::Optics target(
      analysis::Surface{input.test.radiusOfCurvature, input.test.conic, {}, {}}, input.test.source);
  request.target = &target;

  // What the analysis could not do, in the user's words, naming the pictures by their files.
  const auto refusalText = [&](const analysis::AnalysisError& e) {
    const Units units = input.test.units;
    return analysisMessage(e, files, referenceFile, lengthText(e.from(), units),
                           lengthText(e.to(), units), unitName(units));
  };
  analysis::Analysis result;
  try {
    result = analysis::analyse(request);
  } catch (const analysis::AnalysisError& error) {
    err << "cuchilla-report: " << file_ << ": " << refusalText(error) << "\n";
    return 2;
  } catch (const images::ImageError& error) {
    return reportImageError(error, err);
  }

  // What the windows found about the pictures, and the zones that could not be read.
  if (result.notes.referenceWhite > 0.01) {
    err << "cuchilla-report: "
        << fillNamed(
               tr("reference over-exposed: {share} % of the disc at white; lower the exposure "
                  "or lock it"),
               {{"share", format("%.0f", 100 * result.notes.referenceWhite)}})
        << "\n";
  }
  for (std::size_t z = 0; z < result.notes.outside.size(); ++z) {
    if (result.notes.outside[z] > 0) {
      err << "cuchilla-report: "
          << fillNamed(
                 tr("the disc is cut: {share} % of zone {zone}'s windows outside the picture"),
                 {{"share", format("%.1f", 100 * result.notes.outside[z])},
                  {"zone", std::to_string(z + 1)}})
          << "\n";
    }
  }
  if (!result.refused.empty()) {
    for (std::size_t i = 0; i < result.pictures.size(); ++i) {
      const std::string reason = pictureCheckMessage(result.pictures[i]);
      if (reason.empty()) continue;
      err << "cuchilla-report: " << files[i] << ": " << reason << " ("
          << (result.pictures[i].used ? tr("kept in the fits") : tr("left out")) << ")\n";
    }
    out << tr("Readings found in the pictures") << " (" << unitName(input.test.units) << "):\n";
    for (const analysis::ZoneReading& z : result.zones) {
      out << "  " << tr("zone") << " " << z.zone << ": " << lengthText(z.reading, input.test.units)
          << " ± " << lengthText(z.uncertainty, input.test.units) << "\n";
    }
    for (const analysis::AnalysisError& refusal : result.refused) {
      err << "cuchilla-report: " << file_ << ": " << refusalText(refusal) << "\n";
    }
    return 2;
  }

  // The found readings as the test's one set, each with its standard uncertainty: the
  // report's intervals.
  TestInput test = input.test;
  ReadingSet set{"pictures", {}};
  test.readingUncertainty.clear();
  for (const analysis::ZoneReading& z : result.zones) {
    set.values.push_back(z.reading);
    test.readingUncertainty.push_back(z.uncertainty);
  }
  test.sets = {set};
  test.zoneRadius = zoneRadius_;  // and the test written back says so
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
        writeImage(drawOverlay(readPicture(paths[i]), result.disc, request.zones,
                               request.mirrorRadius, result.balances[i], request.windowHalfAngle),
                   overlays[i]);
      }
    }
    if (!writeTest_.empty()) writeOutputFile(writeTest_, tomlTest(test, set.values));
  } catch (const std::exception& error) {
    err << "cuchilla-report: " << error.what() << "\n";
    return 1;
  }

  PhotoReadings found;
  found.discX = result.disc.x;
  found.discY = result.disc.y;
  found.discRadius = result.disc.radius;
  found.minorRadius = result.disc.across();
  found.tiltDegrees = tiltDegrees(result.disc);
  found.tiltAxisDegrees = result.disc.axis * 180 / std::numbers::pi;
  found.tiltSaid = found.tiltDegrees >= kSaidTiltDegrees;
  if (result.toneEstimated) {
    using Curve = analysis::Tone;
    const Curve c = result.tone.tone;
    found.tone = {true,
                  c == Curve::Linear  ? "linear"
                  : c == Curve::Srgb  ? "srgb"
                  : c == Curve::Gamma ? "gamma"
                                      : "s-curve",
                  c == Curve::Gamma ? result.tone.gamma : result.tone.contrast, result.toneMisfit};
  }
  if (result.ghost.share > 0) {
    found.ghost = {true, result.ghost.share, result.ghost.x, result.ghost.y};
  }
  for (const analysis::ZoneReading& z : result.zones) {
    PhotoReadings::Zone zone{z.zone, z.reading, z.uncertainty, {}};
    for (int i : z.picturesUsed) zone.picturesUsed.push_back(files[i]);
    found.zones.push_back(zone);
  }
  for (std::size_t i = 0; i < result.pictures.size(); ++i) {
    found.pictures.push_back(
        {files[i], result.pictures[i].used, pictureCheckMessage(result.pictures[i])});
  }
  if (format_ == "json") {
    writePhotosJson(found, report, out);
  } else {
    writePhotosText(found, report, out);
  }
  return finishOutput(out, err);
}

int PhotoCommands::simulate(std::ostream& out, std::ostream& err) const {
  (void)out;
  if (!withdrawn_ && simulate_->count("--position") == 0) {
    err << "cuchilla-report: simulate: " << tr("--position P or --withdrawn is needed") << "\n";
    return 2;
  }
  for (const auto& [name, value] :
       {std::pair{"--position", position_}, {"--source-width", sourceWidth_}}) {
    if (!std::isfinite(value)) {
      err << "cuchilla-report: " << formatText(tr("%s: must be a finite number"), name) << "\n";
      return 2;
    }
  }
  int width = 0, height = 0;
  char x = 0, rest = 0;
  if (std::sscanf(size_.c_str(), "%d%c%d%c", &width, &x, &height, &rest) != 3 || x != 'x' ||
      width < 16 || height < 16 || std::size_t(width) * height > images::kMaxPixels) {
    err << "cuchilla-report: --size " << size_ << ": "
        << tr("must be WxH in pixels, each at least 16, at most 24 megapixels") << "\n";
    return 2;
  }
  Inputs inputs;
  inputs.add(testFile_, testFile_);
  if (const auto input = inputs.clash(output_)) return refuseOverwrite(output_, *input, err);
  TestInput test;
  std::vector<SurfaceTerm> terms;
  try {
    const std::string text = readInputText(testFile_, "is a folder, not a test file");
    test = readTomlTest(text, testFile_, {"disc", "pictures", "surface"});
    terms = readSurfaceTerms(text, testFile_);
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
    // A surface not of revolution, or the knife turned: the exact trace in three dimensions.
    const analysis::Raster picture =
        terms.empty() && knifeAngle_ == 0
            ? analysis::simulate(optics, scene, position_, withdrawn_)
            : simulateSurface(surface, optics.source(), test.units, terms, scene, position_,
                              knifeAngle_, withdrawn_);
    writeImage(picture, output_, 85);
  } catch (const std::exception& error) {
    err << "cuchilla-report: " << error.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace cuchilla::report
