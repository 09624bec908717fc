// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/cli/Photos.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>

#include "analysis/Analysis.h"
#include "common/Utf8.h"
#include "images/Images.h"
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

// A length in the fixed decimals a dial indicator shows; one far past any knife's travel in
// six significant digits, not in hundreds.
std::string number(double value, Units units) {
  if (!(std::abs(value) < 1e6)) return format("%.6g", value);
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
      {"zone", std::to_string(e.zone())},
      {"picture", picture},
      {"from", number(e.from(), units)},
      {"to", number(e.to(), units)},
      {"unit", unitName(units)}};
  switch (e.kind()) {
    case Kind::SizesDiffer:
      return fill(tr("{picture}: not the size of the other pictures"), values);
    case Kind::NoDisc:
      return fill(tr("{picture}: no mirror found (give disc = { x, y, radius })"), values);
    case Kind::NoPictures:
      return tr("needs at least two pictures with a knife position");
    case Kind::AllPast:
      return fill(tr("zone {zone}: every picture is past its null; add pictures between "
                     "{from} and {to} {unit}"),
                  values);
    case Kind::AllBefore:
      return fill(tr("zone {zone}: every picture is before its null; add pictures between "
                     "{from} and {to} {unit}"),
                  values);
    case Kind::DiscOutside:
      return tr(
          "disc: does not lie in the pictures: its centre must be in them, its radius "
          "from 1 pixel to their diagonal");
    case Kind::TooFewUsable:
      return fill(tr("zone {zone}: too few usable pictures about its null; add pictures "
                     "between {from} and {to} {unit}"),
                  values);
  }
  return e.what();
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
    if (p.reference) continue;
    if (const auto [first, fresh] = at.emplace(p.position, i); !fresh) {
      err << "cuchilla-report: " << tr("warning") << ": " << file_ << ": "
          << formatText(tr("%s and %s are at one knife position, %s %s"),
                        field(first->second).c_str(), field(i).c_str(),
                        number(p.position, input.test.units).c_str(), unitName(input.test.units))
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

  std::vector<analysis::Raster> rasters;
  analysis::Raster reference;
  bool hasReference = false;
  std::vector<double> positions;
  std::string referenceFile;
  try {
    for (const PictureEntry& p : input.pictures) {
      std::vector<std::string> warnings;
      analysis::Raster raster = images::readImage(p.path, true, &warnings);
      // What the library warned of, named by the picture, as the program's own warnings.
      for (const std::string& warning : warnings) {
        err << "cuchilla-report: " << tr("warning") << ": " << p.path << ": "
            << escapeControls(warning) << "\n";
      }
      if (p.reference) {
        reference = std::move(raster);
        hasReference = true;
        referenceFile = p.file;
      } else {
        rasters.push_back(std::move(raster));
        positions.push_back(p.position);
      }
    }
  } catch (const images::ImageError& error) {
    return reportImageError(error, err);
  }
  analysis::AnalysisRequest request;
  request.zones = zonesOf(input.test);
  request.mirrorRadius = input.test.diameter / 2;
  for (std::size_t i = 0; i < rasters.size(); ++i)
    request.pictures.push_back({&rasters[i], positions[i]});
  if (hasReference) request.reference = &reference;
  if (input.disc) request.disc = analysis::Disc{input.disc->x, input.disc->y, input.disc->radius};

  analysis::Analysis result;
  try {
    result = analysis::analyse(request);
  } catch (const analysis::AnalysisError& error) {
    err << "cuchilla-report: " << file_ << ": "
        << analysisMessage(error, files, referenceFile, input.test.units) << "\n";
    return 2;
  }

  TestInput test = input.test;
  ReadingSet set{"pictures", {}};
  for (const analysis::ZoneReading& z : result.zones) set.values.push_back(z.reading);
  test.sets = {set};
  Report report;
  try {
    report = reduceReport(test);
  } catch (const InputError& error) {
    return reportInputError(error, err);
  }

  try {
    if (!overlay_.empty()) {
      std::filesystem::create_directories(overlay_);
      for (std::size_t i = 0; i < rasters.size(); ++i) {
        writeImage(drawOverlay(rasters[i], result.disc, request.zones, request.mirrorRadius,
                               result.balances[i], request.windowHalfAngle),
                   overlays[i]);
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
    doc["disc"] = {{"x", result.disc.x}, {"y", result.disc.y}, {"radius", result.disc.radius}};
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
        << "\n\n";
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
  try {
    test = readTomlTest(readInputText(testFile_, "is a folder, not a test file"), testFile_,
                        {"disc", "pictures"});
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
  const analysis::Optics optics(
      surface, test.source == Source::Fixed ? analysis::Source::Fixed : analysis::Source::Moving);
  analysis::Scene scene;
  scene.width = width;
  scene.height = height;
  scene.disc = {width / 2.0, height / 2.0, 0.4 * std::min(width, height)};
  scene.mirrorRadius = test.diameter / 2;
  scene.sourceWidth = sourceWidth_ > 0 ? sourceWidth_ : kSourceWidthMm * unitsPerMm(test.units);
  try {
    writeImage(analysis::simulate(optics, scene, position_, withdrawn_), output_, 85);
  } catch (const std::exception& error) {
    err << "cuchilla-report: " << error.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace cuchilla::report
