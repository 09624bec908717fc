// SPDX-License-Identifier: GPL-3.0-or-later
// cuchilla-report photos and simulate, run as a user runs them, on the worked example's
// pictures (examples/photos/).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "analysis/Analysis.h"
#include "images/Images.h"
#include "report/cli/Photos.h"
#include "report/model/ReportReduction.h"
#include "report/readers/Readers.h"

namespace cuchilla::report {
namespace {

namespace fs = std::filesystem;
using analysis::Raster;

const std::string kExample = CUCHILLA_SOURCE_DIR "/examples/photos/";

struct Outcome {
  int status;
  std::string out, err;
};

fs::path scratch() {
  const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  const fs::path dir = fs::path(CUCHILLA_TEST_OUT) / "photos" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

Outcome run(const std::string& arguments, const fs::path& dir, const std::string& shell = "") {
  const fs::path out = dir / "stdout", err = dir / "stderr";
  // The time-out only ends a run that would hang (status 124), failing its test.
  const std::string command = "timeout 120 env LANG=C LANGUAGE= LC_ALL= " CUCHILLA_REPORT_BINARY
                              " " +
                              arguments + " >" + out.string() + " 2>" + err.string();
  const int raw = std::system((shell + command).c_str());
  const auto slurp = [](const fs::path& p) {
    std::ifstream f(p);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  };
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
}

TEST(Photos, FindTheModelsReadingsAndReportThemAsASet) {
  const fs::path dir = scratch();
  const Outcome r =
      run("photos " + kExample + "pictures.toml --format json --overlay " +
              (dir / "overlay").string() + " --write-test " + (dir / "found.toml").string(),
          dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j.at("format"), "cuchilla-photos");
  EXPECT_EQ(j.at("version"), 1);
  EXPECT_NEAR(j.at("disc").at("x").get<double>(), 320, 0.05);
  EXPECT_NEAR(j.at("disc").at("radius").get<double>(), 192, 0.05);
  const analysis::Optics optics(analysis::Surface{2000, -1, {}, {}}, analysis::Source::Moving);
  const std::vector<double> model = optics.readings({0, {40, 70, 100}});
  ASSERT_EQ(j.at("zones").size(), 3u);
  std::vector<double> found;
  for (std::size_t z = 0; z < 3; ++z) {
    const auto& zone = j.at("zones")[z];
    EXPECT_EQ(zone.at("zone"), z + 1);
    found.push_back(zone.at("reading").get<double>());
    EXPECT_NEAR(found.back(), model[z], 0.005) << z;
    EXPECT_GT(zone.at("uncertainty").get<double>(), 0);
    EXPECT_GE(zone.at("pictures_used").size(), 2u);
  }
  EXPECT_NEAR(model[0], 0.240, 0.001);
  EXPECT_EQ(j.at("report").at("format"), "cuchilla-report");
  // The pictures of a perfect paraboloid report it perfect: the zones' radii where their
  // windows balance (with the mid-points it would be about lambda/35 wavefront).
  EXPECT_EQ(j.at("report").at("input").at("zone_radius"), "balance");
  EXPECT_LE(j.at("report").at("best_parabola").at("wavefront_pv_waves").get<double>(), 1.0 / 500);
  const Outcome mid =
      run("photos " + kExample + "pictures.toml --format json --zone-radius mid", dir);
  ASSERT_EQ(mid.status, 0) << mid.err;
  const auto midReport = nlohmann::json::parse(mid.out).at("report");
  EXPECT_EQ(midReport.at("input").at("zone_radius"), "mid-point");
  EXPECT_GT(midReport.at("best_parabola").at("wavefront_pv_waves").get<double>(), 1.0 / 50);
  // The test written back holds the found readings as its one set, to be read as any test.
  const TestInput written = readTestFile((dir / "found.toml").string());
  ASSERT_EQ(written.sets.size(), 1u);
  for (std::size_t z = 0; z < 3; ++z) EXPECT_DOUBLE_EQ(written.sets[0].values[z], found[z]);
  EXPECT_EQ(written.edges, (std::vector<double>{40, 70, 100}));
  // The readings' uncertainties give the report its intervals, and go with them into the
  // test written back, which reports the same.
  std::vector<double> uncertainties;
  for (const auto& zone : j.at("zones")) uncertainties.push_back(zone.at("uncertainty"));
  EXPECT_EQ(j.at("report").at("input").at("reading_uncertainty"), nlohmann::json(uncertainties));
  EXPECT_EQ(j.at("report").at("uncertainty").at("source"), "reading_uncertainty");
  EXPECT_FALSE(j.at("report").at("best_parabola").at("wavefront_pv_waves_interval").is_null());
  EXPECT_EQ(written.readingUncertainty, uncertainties);
  // It says the zone radius its readings belong to, so that its report is the photos' one
  // without being told; the command line still chooses another.
  EXPECT_EQ(written.zoneRadius, ZoneRadius::Balance);
  const Outcome told =
      run("'" + (dir / "found.toml").string() + "' --zone-radius mid --format json", dir);
  ASSERT_EQ(told.status, 0) << told.err;
  EXPECT_EQ(nlohmann::json::parse(told.out).at("input").at("zone_radius"), "mid-point");
  const Outcome again = run("'" + (dir / "found.toml").string() + "' --format json", dir);
  ASSERT_EQ(again.status, 0) << again.err;
  auto reported = nlohmann::json::parse(again.out);
  auto photosReport = j.at("report");
  reported["input"].erase("file");
  photosReport["input"].erase("file");
  EXPECT_EQ(reported, photosReport);
  // One overlay per picture, the picture's size, in colour.
  int overlays = 0;
  for (const auto& entry : fs::directory_iterator(dir / "overlay")) {
    const analysis::Raster overlay = images::readImage(entry.path().string());
    EXPECT_EQ(overlay.width, 640);
    EXPECT_EQ(overlay.height, 480);
    EXPECT_EQ(overlay.channels, 3);
    ++overlays;
  }
  EXPECT_EQ(overlays, 26);
  // In the text, a mirror this good has figures of nine characters (1/28903.1) that stay
  // apart from the column before them: each figure row is its name and six figures.
  const Outcome text = run("photos " + kExample + "pictures.toml", dir);
  ASSERT_EQ(text.status, 0) << text.err;
  for (const char* name : {"P-V about the best parabola", "RMS about the best focus"}) {
    const std::size_t at = text.out.find(name);
    ASSERT_NE(at, std::string::npos) << name;
    std::istringstream row(
        text.out.substr(at + std::strlen(name), text.out.find('\n', at) - at - std::strlen(name)));
    std::vector<std::string> figures;
    for (std::string figure; row >> figure;) figures.push_back(figure);
    EXPECT_EQ(figures.size(), 6u) << name << ": " << text.out.substr(at, 120);
  }
}

TEST(Photos, RefuseWithWhatWouldHelp) {
  const fs::path dir = scratch();
  // Only the pictures from 1.0 mm on: every one is past zone 1's null at 0.24 mm.
  std::ifstream in(kExample + "pictures.toml");
  std::ofstream out(dir / "late.toml");
  std::string line, block;
  bool keep = true;
  const auto flush = [&] {
    if (keep) out << block;
    block.clear();
  };
  while (std::getline(in, line)) {
    if (line == "[[pictures]]") flush(), keep = true;
    if (line.rfind("position = ", 0) == 0) keep = std::stod(line.substr(11)) >= 0.95;
    block += line + "\n";
  }
  flush();
  out.close();
  for (const char* name : {"ref.jpg"}) fs::copy_file(kExample + name, dir / name);
  for (int i = 1; i <= 26; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "p%02d.jpg", i);
    fs::copy_file(kExample + name, dir / name);
  }
  const Outcome r = run("photos " + (dir / "late.toml").string(), dir);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("zone 1: every picture is past its null; add pictures before 1.0000 mm"),
            std::string::npos)
      << r.err;
  // The zones that can be read are given.
  EXPECT_NE(r.out.find("zone 3: 1.899"), std::string::npos) << r.out;
  // A picture that is not one.
  std::ofstream(dir / "p15.jpg") << "not a picture";
  const Outcome bad = run("photos " + (dir / "late.toml").string(), dir);
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("p15.jpg: not a PNG or JPEG picture"), std::string::npos) << bad.err;
}

// The worked example copied into `dir`: its pictures file, with `edit` applied to its text,
// and its pictures, as PNG when `png` (the file names in the pictures file changed to
// match).
void copyExample(const fs::path& dir, bool png,
                 const std::function<std::string(std::string)>& edit = nullptr) {
  std::ifstream in(kExample + "pictures.toml");
  std::ostringstream text;
  text << in.rdbuf();
  std::string toml = text.str();
  for (const auto& entry : fs::directory_iterator(kExample)) {
    if (entry.path().extension() != ".jpg") continue;
    if (!png) {
      fs::copy_file(entry.path(), dir / entry.path().filename());
      continue;
    }
    const std::string name = entry.path().stem().string() + ".png";
    const std::vector<std::uint8_t> bytes =
        images::encodePng(images::readImage(entry.path().string()));
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    const std::string old = "\"" + entry.path().filename().string() + "\"";
    toml.replace(toml.find(old), old.size(), "\"" + name + "\"");
  }
  std::ofstream(dir / "pictures.toml") << (edit ? edit(toml) : toml);
}

// A folder beside `dir` for a run's output, when `dir` itself is looked at.
fs::path logs(const fs::path& dir) {
  const fs::path logs = dir.string() + "-log";
  fs::create_directories(logs);
  return logs;
}

std::string slurpFile(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// No output is written over an input, whatever name it is given (the folder of the
// pictures, the pictures file, a hard link to a picture or to the test), and nothing at
// all is written then.
TEST(Photos, NeverWriteOverAnInput) {
  const fs::path dir = scratch();
  copyExample(dir, true);
  fs::create_hard_link(dir / "p05.png", dir / "linked.toml");
  fs::create_hard_link(kExample + "test.toml", dir / "test-link.png");
  const std::string pictures = (dir / "pictures.toml").string();
  const struct {
    std::string arguments, output, input;
  } cases[] = {
      {"photos " + pictures + " --overlay " + dir.string(), (dir / "p01.png").string(),
       (dir / "p01.png").string()},
      {"photos " + pictures + " --overlay " + dir.string() + "/.", (dir / "." / "p01.png").string(),
       (dir / "p01.png").string()},
      {"photos " + pictures + " --write-test " + pictures, pictures, pictures},
      {"photos " + pictures + " --write-test " + (dir / "linked.toml").string(),
       (dir / "linked.toml").string(), (dir / "p05.png").string()},
      {"simulate " + kExample + "test.toml --position 1 --size 40x30 --output " +
           (dir / "test-link.png").string(),
       (dir / "test-link.png").string(), kExample + "test.toml"},
  };
  std::map<fs::path, std::string> before;
  for (const auto& entry : fs::directory_iterator(dir))
    before[entry.path()] = slurpFile(entry.path());
  for (const auto& c : cases) {
    const Outcome r = run(c.arguments, logs(dir));
    EXPECT_EQ(r.status, 2) << c.arguments;
    EXPECT_EQ(r.err, "cuchilla-report: " + c.output + ": would write over the input " + c.input +
                         "; choose another name\n")
        << c.arguments;
    for (const auto& [path, bytes] : before) EXPECT_TRUE(slurpFile(path) == bytes) << path;
  }
}

// Two pictures of one name in two folders get two overlays.
TEST(Photos, OverlaysOfPicturesOfOneNameAreKeptApart) {
  const fs::path dir = scratch();
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  copyExample(dir, false, [](std::string toml) {
    toml.replace(toml.find("\"p01.jpg\""), 9, "\"a/p01.jpg\"");
    toml.replace(toml.find("\"p02.jpg\""), 9, "\"b/p01.jpg\"");
    return toml;
  });
  fs::rename(dir / "p01.jpg", dir / "a" / "p01.jpg");
  fs::rename(dir / "p02.jpg", dir / "b" / "p01.jpg");
  const Outcome r =
      run("photos " + (dir / "pictures.toml").string() + " --overlay " + (dir / "out").string(),
          logs(dir));
  ASSERT_EQ(r.status, 0) << r.err;
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir / "out"))
    names.insert(entry.path().filename());
  EXPECT_EQ(names.size(), 26u);
  // Pictures 2 and 3 of the file (after the reference) are the two of one name.
  EXPECT_EQ(names.count("p01-2.png"), 1u);
  EXPECT_EQ(names.count("p01-3.png"), 1u);
  EXPECT_EQ(names.count("p03.png"), 1u);
}

TEST(Photos, TheToneKeyNamesThePicturesCurve) {
  const fs::path dir = scratch();
  for (const auto& entry : fs::directory_iterator(kExample)) {
    if (entry.path().extension() == ".jpg")
      fs::copy_file(entry.path(), dir / entry.path().filename());
  }
  // The worked example's pictures file with its tone line as given (none: by the pictures'
  // kind, sRGB for these JPEGs).
  const auto withTone = [&](const std::string& tone) {
    std::ifstream in(kExample + "pictures.toml");
    std::ofstream out(dir / "pictures.toml");
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("tone = ", 0) == 0) line = tone;
      out << line << "\n";
    }
    out.close();
    return run("photos " + (dir / "pictures.toml").string() + " --format json", dir);
  };
  const auto zone3 = [](const Outcome& r) {
    return nlohmann::json::parse(r.out).at("zones")[2].at("reading").get<double>();
  };
  const Outcome linear = withTone("tone = \"linear\"");
  ASSERT_EQ(linear.status, 0) << linear.err;
  struct Case {
    std::string line;
    bool asLinear;  // reads the pictures as the linear curve does
  } cases[] = {{"tone = \"srgb\"", false}, {"", false}, {"tone = \"gamma 1\"", true}};
  for (const Case& c : cases) {
    const Outcome r = withTone(c.line);
    ASSERT_EQ(r.status, 0) << c.line << ": " << r.err;
    EXPECT_EQ(zone3(r) == zone3(linear), c.asLinear) << c.line;
  }
  EXPECT_EQ(zone3(withTone("tone = \"srgb\"")), zone3(withTone("")));
  // Found from the pictures: these were drawn linear, and the curve found reads them as the
  // linear curve does; the JSON says the curve found, and only when it was asked for.
  const Outcome found = withTone("tone = \"auto\"");
  ASSERT_EQ(found.status, 0) << found.err;
  const nlohmann::json foundJson = nlohmann::json::parse(found.out);
  ASSERT_TRUE(foundJson.contains("tone"));
  EXPECT_LT(foundJson["tone"].at("misfit").get<double>(), 0.01);
  EXPECT_NEAR(zone3(found), zone3(linear), 0.003);
  EXPECT_NE(zone3(found), zone3(withTone("")));
  EXPECT_FALSE(nlohmann::json::parse(linear.out).contains("tone"));
  for (const char* bad : {"tone = \"gamma 9\"", "tone = \"curvy\"", "tone = 2.2"}) {
    const Outcome r = withTone(bad);
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find("tone: must be \"linear\", \"srgb\" or \"gamma G\""), std::string::npos)
        << bad << ": " << r.err;
  }
}

TEST(Photos, TheTypedPositionsUncertaintyWidensEveryReading) {
  const fs::path dir = scratch();
  for (const auto& entry : fs::directory_iterator(kExample)) {
    if (entry.path().extension() == ".jpg")
      fs::copy_file(entry.path(), dir / entry.path().filename());
  }
  const auto withLine = [&](const std::string& first) {
    std::ofstream out(dir / "pictures.toml");
    std::ifstream in(kExample + "pictures.toml");
    out << first << "\n" << in.rdbuf();
    out.close();
    return run("photos " + (dir / "pictures.toml").string() + " --format json", dir);
  };
  const Outcome exact = withLine("");
  ASSERT_EQ(exact.status, 0) << exact.err;
  const nlohmann::json plain = nlohmann::json::parse(exact.out).at("zones");
  for (double sigma : {0.003, 0.0005}) {
    const Outcome r = withLine("position_uncertainty = " + std::to_string(sigma));
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json zones = nlohmann::json::parse(r.out).at("zones");
    ASSERT_EQ(zones.size(), plain.size());
    for (std::size_t z = 0; z < zones.size(); ++z) {
      SCOPED_TRACE(z + 1);
      EXPECT_EQ(zones[z].at("reading"), plain[z].at("reading"));
      EXPECT_NEAR(zones[z].at("uncertainty").get<double>(),
                  std::hypot(plain[z].at("uncertainty").get<double>(), sigma), 1e-9);
    }
  }
  for (const char* bad : {"position_uncertainty = -0.001", "position_uncertainty = \"small\""}) {
    const Outcome r = withLine(bad);
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find("position_uncertainty: must be a length of 0 or more"), std::string::npos)
        << bad << ": " << r.err;
  }
}

TEST(Photos, APhonesPicturesAreReadAndWhatTheCameraDidIsSaid) {
  // The worked example's mirror drawn small through a simulated phone, every 0.1 mm, JPEGs
  // in sRGB (what a JPEG is read as), and read back.
  struct Case {
    std::string camera;
    std::string tone;  // the pictures file's tone line
    int status;
    std::vector<std::string> said;  // in the output or the messages (the model's readings
                                    // are 0.2400, 0.8485 and 1.8995 mm)
    std::string size = "400x300";
  } cases[] = {
      {"--camera tone=srgb --camera tilt=10 --camera tilt_axis=30",
       "",
       0,
       {"The camera is tilted 10.", "about an axis at 30°", "zone 1: 0.2", "zone 2: 0.84",
        "zone 3: 1.89"}},
      // A hot spot at white over the inner zones: they are refused, the outer one is read.
      {"--camera tone=srgb --camera hot_spot=0.4 --camera white=235",
       "",
       2,
       {"reference over-exposed: 32 % of the disc at white; lower the exposure or lock it",
        "zone 1: the reference is white over its windows", "zone 3: 1.90"}},
      // A phone's own contrast curve, not known: found from the pictures and said (read as
      // sRGB, zone 2 gives 0.8494).
      {"--camera tone=s-curve --camera contrast=6",
       "tone = \"auto\"",
       0,
       {"Tone curve found in the pictures: the sRGB curve under a contrast of slope ",
        "zone 1: 0.24", "zone 2: 0.848"}},
      // A ghost reflection: found beside the disc, said and taken out (left in, zone 3
      // reads 1.9066).
      {"--camera tone=srgb --camera ghost=0.06",
       "",
       0,
       {"A ghost reflection found in the reference: ", "displaced by (2", "zone 1: 0.24",
        "zone 2: 0.84", "zone 3: 1.89"},
       "800x600"},
  };
  const fs::path dir = scratch();
  for (const Case& c : cases) {
    std::ofstream file(dir / "pictures.toml");
    std::ifstream test(kExample + "test.toml");
    file << c.tone << "\n"
         << test.rdbuf() << "\n[[pictures]]\nfile = \"ref.jpg\"\nreference = true\n";
    ASSERT_EQ(run("simulate " + kExample + "test.toml --withdrawn --size " + c.size + " " +
                      c.camera + " --output " + (dir / "ref.jpg").string(),
                  dir)
                  .status,
              0)
        << c.camera;
    for (int i = 0; i < 26; ++i) {
      const std::string position = std::to_string(-0.2 + 0.1 * i);
      const std::string name = "p" + std::to_string(i) + ".jpg";
      ASSERT_EQ(run("simulate " + kExample + "test.toml --position " + position + " --size " +
                        c.size + " " + c.camera + " --output " + (dir / name).string(),
                    dir)
                    .status,
                0);
      file << "\n[[pictures]]\nfile = \"" << name << "\"\nposition = " << position << "\n";
    }
    file.close();
    const Outcome r = run("photos " + (dir / "pictures.toml").string(), dir);
    EXPECT_EQ(r.status, c.status) << c.camera << ": " << r.err;
    for (const std::string& text : c.said) {
      EXPECT_NE((r.out + r.err).find(text), std::string::npos) << c.camera << ": " << text << "\n"
                                                               << r.out << r.err;
    }
  }
}

// Every input file of photos and simulate (the pictures file, each picture, the test) is
// read as the report's own: a folder, a device that never ends or a pipe with no writer is
// refused with a message naming it, before anything is read, and never blocks.
TEST(Photos, InputsThatAreNoFilesAreRefusedByName) {
  const fs::path dir = scratch();
  copyExample(dir, false);
  fs::create_directories(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  const std::string pictures = slurpFile(dir / "pictures.toml");
  const auto withPicture = [&](const std::string& name, const std::string& file) {
    std::string text = pictures;
    text.replace(text.find("\"p05.jpg\""), 9, "\"" + file + "\"");
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  };
  const std::string folder = (dir / "folder").string(), pipe = (dir / "pipe").string();
  const std::string simulate = " --position 1 --size 40x30 --output " + (dir / "s.png").string();
  const struct {
    std::string arguments, message;
  } cases[] = {
      {"photos " + folder, folder + ": file: is a folder, not a pictures file"},
      {"photos /dev/zero", "/dev/zero: file: is not a regular file"},
      {"photos " + pipe, pipe + ": file: is not a regular file"},
      {"photos " + withPicture("folder.toml", "folder"), folder + ": is a folder, not a picture"},
      {"photos " + withPicture("zero.toml", "/dev/zero"), "/dev/zero: is not a regular file"},
      {"photos " + withPicture("pipe.toml", "pipe"), pipe + ": is not a regular file"},
      {"photos " + withPicture("missing.toml", "missing.jpg"),
       (dir / "missing.jpg").string() + ": cannot be read"},
      {"simulate " + folder + simulate, folder + ": file: is a folder, not a test file"},
      {"simulate /dev/zero" + simulate, "/dev/zero: file: is not a regular file"},
      {"simulate " + pipe + simulate, pipe + ": file: is not a regular file"},
  };
  for (const auto& c : cases) {
    const Outcome r = run(c.arguments, logs(dir));
    EXPECT_EQ(r.status, 2) << c.arguments;
    EXPECT_EQ(r.err, "cuchilla-report: " + c.message + "\n") << c.arguments;
  }
  EXPECT_FALSE(fs::exists(dir / "s.png"));
}

// A disc given that does not lie in the pictures is refused before any work, whatever its
// numbers (past the range of int, past any picture's size, outside it, under a pixel).
TEST(Photos, ADiscOutsideThePicturesIsRefused) {
  const fs::path dir = scratch();
  copyExample(dir, false);
  const std::string pictures = slurpFile(dir / "pictures.toml");
  for (const char* disc :
       {"{ x = 2147483648, y = 240, radius = 192 }", "{ x = 320, y = 3e9, radius = 192 }",
        "{ x = 320, y = 240, radius = 2e5 }", "{ x = 320, y = 240, radius = 1e300 }",
        "{ x = -1, y = 240, radius = 192 }", "{ x = 320, y = 240, radius = 0.5 }"}) {
    std::string text = pictures;
    text.insert(text.find("[[pictures]]"), std::string("disc = ") + disc + "\n");
    std::ofstream(dir / "pictures.toml") << text;
    const Outcome r = run("photos " + (dir / "pictures.toml").string(), logs(dir));
    EXPECT_EQ(r.status, 2) << disc;
    EXPECT_EQ(r.err, "cuchilla-report: " + (dir / "pictures.toml").string() +
                         ": disc: does not lie in the pictures: its centre must be in them, its "
                         "radius from 1 pixel to their diagonal\n")
        << disc;
  }
}

// Pictures that would read wrong without a word: a JPEG cut short is refused by name, a
// picture listed twice (by any name) is refused, two pictures at one knife position are
// said, and what libpng warns of is said as the program's warning, naming the picture.
TEST(Photos, PicturesThatWouldReadWrongAreRefusedOrSaid) {
  const fs::path dir = scratch();
  copyExample(dir, false);
  const std::string pictures = slurpFile(dir / "pictures.toml");
  const std::string file = (dir / "pictures.toml").string();
  const auto edited = [&](const std::string& from, const std::string& to) {
    std::string text = pictures;
    text.replace(text.find(from), from.size(), to);
    std::ofstream(dir / "pictures.toml") << text;
  };
  const std::string whole = slurpFile(dir / "p05.jpg");
  std::ofstream(dir / "cut.jpg", std::ios::binary) << whole.substr(0, whole.size() * 55 / 100);
  fs::create_hard_link(dir / "p05.jpg", dir / "link.jpg");
  const struct {
    std::string from, to;
    int status;
    std::string message;
  } cases[] = {
      {"\"p05.jpg\"", "\"cut.jpg\"", 2,
       (dir / "cut.jpg").string() +
           ": the JPEG picture is cut short or damaged (Premature end of JPEG file)"},
      {"\"p06.jpg\"", "\"p05.jpg\"", 2,
       file + ": pictures[7].file: the same picture as pictures[6]"},
      {"\"p06.jpg\"", "\"link.jpg\"", 2,
       file + ": pictures[7].file: the same picture as pictures[6]"},
      // (The last two pictures, far past every null: the readings stand.)
      {"position = 2.3", "position = 2.2", 0,
       "warning: " + file + ": pictures[26] and pictures[27] are at one knife position, 2.2000 mm"},
  };
  for (const auto& c : cases) {
    edited(c.from, c.to);
    const Outcome r = run("photos " + file, logs(dir));
    EXPECT_EQ(r.status, c.status) << c.to;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "cuchilla-report: " + c.message + "\n")
        << c.to;
  }
  // A PNG picture with a chunk whose check fails.
  const fs::path png = dir / "png";
  fs::create_directories(png);
  copyExample(png, true);
  std::string bytes = slurpFile(png / "p05.png");
  const char chunk[] = {0, 0, 0, 3, 't', 'E', 'X', 't', 'a', 0, 'b', 1, 2, 3, 4};
  bytes.insert(33, chunk, sizeof chunk);
  std::ofstream(png / "p05.png", std::ios::binary) << bytes;
  const Outcome r = run("photos " + (png / "pictures.toml").string(), logs(dir));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "cuchilla-report: warning: " + (png / "p05.png").string() + ": tEXt: CRC error\n");
}

// A picture unlike the others is flagged with its reason in the text and the JSON and left
// out of the fits unless kept; one of another size is named and the others read.
TEST(Photos, PicturesUnlikeTheOthersAreFlaggedAndLeftOutUnlessKept) {
  const fs::path dir = scratch();
  copyExample(dir, false);
  const auto simulated = [&](const std::string& camera, const std::string& size,
                             const std::string& name) {
    const Outcome r = run("simulate " + kExample + "test.toml --position 1.8 --size " + size + " " +
                              camera + " --output " + (dir / name).string(),
                          logs(dir));
    ASSERT_EQ(r.status, 0) << r.err;
  };
  const std::string file = (dir / "pictures.toml").string();
  const Outcome clean = run("photos " + file + " --format json", logs(dir));
  ASSERT_EQ(clean.status, 0) << clean.err;
  // p21.jpg is the picture at 1.8 mm, p10.jpg the one at 0.7.
  simulated("--camera gain=0.3", "640x480", "p21.jpg");
  simulated("", "320x240", "p10.jpg");
  const auto before = nlohmann::json::parse(clean.out);
  for (const bool kept : {false, true}) {
    const Outcome r =
        run("photos " + file + " --format json" + (kept ? " --keep p21.jpg" : ""), logs(dir));
    ASSERT_EQ(r.status, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    ASSERT_EQ(j.at("pictures").size(), 26u);
    for (const auto& p : j.at("pictures")) {
      const std::string name = p.at("file");
      if (name == "p21.jpg") {
        EXPECT_EQ(p.at("used"), kept);
        EXPECT_EQ(p.at("reason"), "under-exposed: 30 % of the others' light; lock the exposure");
      } else if (name == "p10.jpg") {
        EXPECT_EQ(p.at("used"), false);
        EXPECT_EQ(p.at("reason"), "320x240 pixels, not the size of the other pictures");
      } else {
        EXPECT_EQ(p.at("used"), true) << name;
        EXPECT_TRUE(p.at("reason").is_null()) << name << ": " << p.at("reason");
      }
    }
    const auto& zone3 = j.at("zones")[2];
    const auto& used = zone3.at("pictures_used");
    EXPECT_EQ(std::count(used.begin(), used.end(), "p21.jpg"), kept ? 1 : 0);
    if (!kept) {
      for (std::size_t z = 0; z < 3; ++z) {
        const auto& a = j.at("zones")[z];
        const auto& b = before.at("zones")[z];
        EXPECT_NEAR(
            a.at("reading").get<double>(), b.at("reading").get<double>(),
            std::hypot(a.at("uncertainty").get<double>(), b.at("uncertainty").get<double>()))
            << "zone " << z + 1;
      }
    }
  }
  const Outcome text = run("photos " + file, logs(dir));
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("Pictures not like the others:\n"
                          "  p10.jpg: 320x240 pixels, not the size of the other pictures (left "
                          "out)\n"
                          "  p21.jpg: under-exposed: 30 % of the others' light; lock the "
                          "exposure (left out)\n"),
            std::string::npos)
      << text.out;
  const Outcome unknown = run("photos " + file + " --keep nothing.jpg", logs(dir));
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err,
            "cuchilla-report: --keep nothing.jpg: not a picture of the test (with the knife in)\n");
}

// Knife positions far past any travel are written in a few significant digits, not in
// hundreds of them.
TEST(Photos, HugePositionsAreWrittenShort) {
  const fs::path dir = scratch();
  copyExample(dir, false, [](std::string toml) {
    for (std::size_t at = 0; (at = toml.find("position = ", at)) != std::string::npos; ++at)
      toml.insert(toml.find('\n', at), "e300");
    return toml;
  });
  const Outcome r = run("photos " + (dir / "pictures.toml").string(), logs(dir));
  EXPECT_EQ(r.status, 2);
  // Each zone is refused on its own, its positions in a few digits.
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
            "cuchilla-report: " + (dir / "pictures.toml").string() +
                ": zone 1: too few usable pictures about its null; add pictures between "
                "2e+299 and 3e+299 mm\n");
  std::istringstream lines(r.err);
  for (std::string line; std::getline(lines, line);) EXPECT_LT(line.size(), 300u) << line;
}

// Pictures that take more memory than the run has end it with a message and status 5, not
// an abort. (The sanitizers' run time needs more address space than any such limit.)
#if !defined(__SANITIZE_ADDRESS__)
TEST(Photos, MemoryRunningOutIsSaidWithItsOwnStatus) {
  const fs::path dir = scratch();
  Raster big(6000, 4000, 1);
  const std::vector<std::uint8_t> bytes = images::encodePng(big);
  std::ofstream toml(dir / "pictures.toml");
  toml << "diameter = 200\nradius_of_curvature = 2000\nedges = [40, 70, 100]\n";
  for (int i = 0; i < 4; ++i) {
    const std::string name = "big" + std::to_string(i) + ".png";
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    toml << "[[pictures]]\nfile = \"" << name << "\"\nposition = " << i << "\n";
  }
  toml.close();
  // 4 pictures of 24 MB each in 80 MB of address space.
  const Outcome r =
      run("photos " + (dir / "pictures.toml").string(), logs(dir), "ulimit -v 80000; ");
  EXPECT_EQ(r.status, 5) << r.err;
  EXPECT_EQ(r.err, "cuchilla-report: the memory ran out\n");
}
#endif

TEST(Simulate, DrawsTheDiscAndItsShadowsAtTheKnifesPosition) {
  const fs::path dir = scratch();
  const fs::path png = dir / "at-zone-3.png";
  const Outcome r = run(
      "simulate " + kExample + "test.toml --position 1.9 --size 400x300 --output " + png.string(),
      dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const analysis::Raster picture = images::readImage(png.string());
  EXPECT_EQ(picture.width, 400);
  EXPECT_EQ(picture.height, 300);
  const analysis::Disc disc = analysis::findDisc(picture);
  EXPECT_NEAR(disc.x, 200, 0.5);
  EXPECT_NEAR(disc.radius, 120, 0.5);
  // At zone 3's null its two windows are equally grey; zone 1's right window is dark (the
  // knife is past its null), its left one lit.
  const analysis::Measurer windows({0, {40, 70, 100}}, 100, disc, 400, 300, nullptr, 0.5236, 200);
  const std::vector<analysis::Balance> b = windows.measure(picture);
  EXPECT_NEAR(b[2].right, b[2].left, 0.02);
  EXPECT_GT(b[2].left, 0.3);
  EXPECT_LT(b[0].right + 0.3, b[0].left);
  const Outcome bad =
      run("simulate " + kExample + "test.toml --position 1 --size 4x3 --output x.png", dir);
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--size"), std::string::npos);
  // A position that is no finite number draws nothing.
  for (const std::string value : {"nan", "inf", "-inf", "NAN"}) {
    const Outcome r = run("simulate " + kExample + "test.toml --size 40x30 --output " +
                              (dir / "nan.png").string() + " --position " + value,
                          dir);
    EXPECT_EQ(r.status, 2) << value;
    EXPECT_EQ(r.err, "cuchilla-report: --position: must be a finite number\n") << value;
    EXPECT_FALSE(fs::exists(dir / "nan.png")) << value;
  }
}

TEST(Simulate, TheCameraSettingsChangeThePicture) {
  const fs::path dir = scratch();
  const std::string simulate =
      "simulate " + kExample + "test.toml --withdrawn --size 200x150 --output ";
  ASSERT_EQ(run(simulate + (dir / "plain.png").string(), dir).status, 0);
  const Outcome r = run(simulate + (dir / "camera.png").string() +
                            " --camera disc_x=150 --camera tilt=30 --camera tint_b=0.5",
                        dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const analysis::Raster plain = images::readImage((dir / "plain.png").string());
  const analysis::Raster camera = images::readImage((dir / "camera.png").string());
  ASSERT_EQ(plain.channels, 1);
  ASSERT_EQ(camera.channels, 3);
  // The disc moved right, squeezed vertically (the default disc's radius is 60), bluer.
  const auto lit = [](const analysis::Raster& p, int x, int y) {
    return p.row(y)[x * p.channels] > 100;
  };
  EXPECT_TRUE(lit(plain, 80, 75) && !lit(plain, 170, 75));
  EXPECT_TRUE(lit(camera, 170, 75) && !lit(camera, 80, 75));
  EXPECT_TRUE(lit(camera, 150, 75 - 48) && !lit(camera, 150, 75 - 56));
  EXPECT_LT(camera.row(75)[150 * 3 + 2] * 1.9, camera.row(75)[150 * 3]);
  const Outcome bad = run(simulate + (dir / "x.png").string() + " --camera blur=lots", dir);
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--camera blur: must be a number from 0 to 100"), std::string::npos)
      << bad.err;
  EXPECT_FALSE(fs::exists(dir / "x.png"));
}

// The picture is written whole: a pipe in its place is neither written to nor replaced, a
// link is replaced by the file, and an earlier file is left whole where nothing can be
// written.
TEST(Simulate, ThePictureIsWrittenWholeOrNotAtAll) {
  const fs::path dir = scratch();
  const std::string simulate =
      "simulate " + kExample + "test.toml --position 1.9 --size 40x30 --output ";
  ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
  Outcome r = run(simulate + (dir / "pipe.png").string(), dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "cuchilla-report: cannot write " + (dir / "pipe.png").string() +
                       ": not a regular file\n");
  EXPECT_EQ(fs::status(dir / "pipe.png").type(), fs::file_type::fifo);
  fs::create_symlink("/dev/full", dir / "link.png");
  r = run(simulate + (dir / "link.png").string(), dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::is_symlink(dir / "link.png"));
  EXPECT_EQ(images::readImage((dir / "link.png").string()).width, 40);
  r = run(simulate + (dir / "missing" / "x.png").string(), dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(": No such file or directory"), std::string::npos) << r.err;
  for (const auto& entry : fs::directory_iterator(dir)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".cuchilla-tmp")) << entry.path();
  }
}

}  // namespace
}  // namespace cuchilla::report

namespace cuchilla::report {
namespace {

// A perfect mirror reads perfect: the target's own exact balance readings, reduced with
// the balance radii traced exactly, report no departure from the target, where the
// paraxial form 3/5 (b^5 - a^5) / (b^3 - a^3) leaves one that grows with the speed.
TEST(BalanceRadius, ExactForTheTargetConic) {
  struct Case {
    const char* what;
    double diameter, focalRatio, conic;
    Source source;
    int zones;
  } cases[] = {
      {"f/5 paraboloid, moving source", 200, 5, -1, Source::Moving, 3},
      {"f/3 paraboloid, moving source", 300, 3, -1, Source::Moving, 6},
      {"f/3.5 paraboloid, fixed source", 250, 3.5, -1, Source::Fixed, 5},
      {"f/4 ellipsoid", 200, 4, -0.5, Source::Moving, 4},
      {"f/3 hyperboloid", 300, 3, -1.4, Source::Moving, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestInput test;
    test.diameter = c.diameter;
    test.radiusOfCurvature = 2 * c.focalRatio * c.diameter;
    test.conic = c.conic;
    test.source = c.source;
    analysis::Zones zones;
    for (int i = 1; i <= c.zones; ++i) {
      test.edges.push_back(c.diameter / 2 * std::sqrt(double(i) / c.zones));
    }
    zones.edges = test.edges;
    const analysis::Optics target(analysis::Surface{test.radiusOfCurvature, c.conic, {}, {}},
                                  c.source);
    test.sets = {{"traced", target.readings(zones)}};
    ASSERT_EQ(exactBalanceRadii(test).size(), test.edges.size());
    const Report traced = reduceReport(test, Options{ZoneRadius::Balance});
    EXPECT_EQ(traced.options.balanceRadii, exactBalanceRadii(test));
    Options given{ZoneRadius::Balance};  // the paraxial radii given in their place
    double a = test.innerEdge;
    for (const double b : test.edges) {
      given.balanceRadii.push_back(
          std::sqrt(0.6 * (std::pow(b, 5) - std::pow(a, 5)) / (std::pow(b, 3) - std::pow(a, 3))));
      a = b;
    }
    const Report paraxial = reduceReport(test, given);
    EXPECT_LT(2 * traced.bestParabolaSurfaceWaves, 1e-6);
    EXPECT_GT(paraxial.bestParabolaSurfaceWaves, 100 * traced.bestParabolaSurfaceWaves);
  }
  // A sphere's paraxial reading is no measure of h: the paraxial radius serves.
  TestInput sphere;
  sphere.diameter = 200, sphere.radiusOfCurvature = 2000, sphere.conic = 0;
  sphere.edges = {50, 100};
  EXPECT_TRUE(exactBalanceRadii(sphere).empty());
}

}  // namespace
}  // namespace cuchilla::report
