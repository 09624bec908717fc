// SPDX-License-Identifier: GPL-3.0-or-later
// cuchilla-report map, and simulate with the knife turned and Zernike terms, run as a user
// runs them on the worked example's pictures (examples/map/).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "RunReport.h"
#include "images/Images.h"

namespace cuchilla::report {
namespace {

namespace fs = std::filesystem;
using runs::outputPath;
using runs::runReport;
using runs::slurp;

// The trailing slash lets the tests append a file name directly. The tests that write a pictures
// file of their own also splice this path in front of the example's picture names.
const std::string kExample = CUCHILLA_SOURCE_DIR "/examples/map/";

// One run writes both outputs, so the JSON on standard output and the CSV grid describe the same
// map. The JSON is checked against the example's known figures first, then serves as the reference
// for each line of the CSV.
TEST(MapCommand, MapsTheExamplesAstigmatismAndWritesTheDocumentedJsonAndGrid) {
  const fs::path grid = outputPath("map-grid.csv");
  const runs::Outcome r =
      runReport("map " + kExample + "pictures.toml --format json --grid " + grid.string());
  ASSERT_EQ(r.status, 0) << r.err;
  // ordered_json keeps the keys as the program wrote them, so the comparison below checks their
  // order as well as their names. Plain nlohmann::json would sort them.
  const auto j = nlohmann::ordered_json::parse(r.out);
  std::vector<std::string> keys;
  for (const auto& item : j.items()) keys.push_back(item.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"format", "version", "disc", "cell_mm", "grid", "zernike",
                                      "astigmatism", "pv_nm", "rms_nm", "strehl", "profile"}));
  EXPECT_EQ(j.at("format"), "cuchilla-map");
  EXPECT_EQ(j.at("version"), 1);
  const auto& g = j.at("grid");
  const int nx = g.at("nx"), ny = g.at("ny");
  EXPECT_GE(nx, 32);
  ASSERT_EQ(g.at("heights_nm").size(), static_cast<std::size_t>(ny));
  const double cell = j.at("cell_mm"), x0 = g.at("x0"), y0 = g.at("y0");
  // x0 and y0 are the centre of the first cell, not its edge: the 200 mm disc begins at -100, and
  // the centre lies half a cell further in.
  EXPECT_NEAR(x0, -100 + cell / 2, 1e-9);
  EXPECT_NEAR(y0, -100 + cell / 2, 1e-9);
  EXPECT_TRUE(g.at("heights_nm")[0][0].is_null());  // a corner, outside the disc
  // The example's astigmatism: Z5 = 8.66, Z6 = 5 nm, 4 sqrt 6 x 10 = 98 nm at 30 degrees.
  EXPECT_NEAR(j.at("astigmatism").at("nm").get<double>(), 98.0, 3);
  // The axis is half the angle of the pair, because astigmatism repeats every 180 degrees:
  // atan2(8.66, 5) is 60 degrees, which gives 30.
  EXPECT_NEAR(j.at("astigmatism").at("axis_deg").get<double>(), 30, 2);
  const auto& terms = j.at("zernike");
  // The list starts at Z5 and leaves no gaps, 37 - 5 + 1 = 33 terms, so Z(n) sits at index n - 5.
  // That is why terms[3] below is Z8.
  ASSERT_EQ(terms.size(), 33u);  // Z5 to Z37
  EXPECT_EQ(terms[0].at("noll"), 5);
  EXPECT_EQ(terms[0].at("name"), "astigmatism 45°");
  EXPECT_EQ(terms[0].at("m"), -2);
  EXPECT_NEAR(terms[3].at("nm").get<double>(), 6, 0.5);  // Z8, coma x
  EXPECT_GE(terms[3].at("uncertainty_nm").get<double>(), 0);
  EXPECT_GT(j.at("strehl").get<double>(), 0.9);
  EXPECT_LT(j.at("strehl").get<double>(), 1);
  // The grid's CSV holds every height of the JSON, where the JSON puts it.
  std::istringstream csv(slurp(grid));
  std::string line;
  std::getline(csv, line);
  EXPECT_EQ(line, "x_mm,y_mm,height_nm");
  // Cells with a height are counted from the JSON, lines from the CSV. The equal totals at the end
  // catch a cell left out of the CSV, which the checks on each line cannot see.
  int rows = 0, heights = 0;
  for (const auto& row : g.at("heights_nm"))
    for (const auto& h : row) heights += !h.is_null();
  while (std::getline(csv, line)) {
    double x = 0, y = 0, h = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf", &x, &y, &h), 3) << line;
    // Inverts x = x0 + i * cell. Rounding matters because the coordinates come from decimal text:
    // a quotient of 2.9999 means column 3, and a plain cast would give 2.
    const int i = static_cast<int>(std::lround((x - x0) / cell));
    const int k = static_cast<int>(std::lround((y - y0) / cell));
    // Rows of heights_nm run along y and columns along x, hence [k][i]. This has to stop the test
    // on a null, since reading a null as a double on the next line would throw.
    ASSERT_FALSE(g.at("heights_nm")[k][i].is_null()) << line;
    EXPECT_NEAR(g.at("heights_nm")[k][i].get<double>(), h, 2e-3) << line;
    ++rows;
  }
  EXPECT_EQ(rows, heights);
}

// Only the wording is looked for here; the figures themselves are checked on the JSON. Each phrase
// is printed if it is missing.
TEST(MapCommand, TheTextGivesTheFiguresAndTheTable) {
  const runs::Outcome r = runReport("map " + kExample + "pictures.toml");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* expected :
       {"Astigmatism: ", " nm at ", "Strehl", "astigmatism 45°", "tertiary spherical", "Profile"})
    EXPECT_NE(r.out.find(expected), std::string::npos) << expected;
}

// The JSON and the plot come from the same run. The test finds the highest and lowest cells in the
// JSON, works out which pixels they cover, and compares red with blue there.
TEST(MapCommand, PlotsTheMapInFalseColourWithYUp) {
  const fs::path plot = outputPath("map-plot.png");
  const runs::Outcome r =
      runReport("map " + kExample + "pictures.toml --format json --plot " + plot.string());
  ASSERT_EQ(r.status, 0) << r.err;
  const auto g = nlohmann::json::parse(r.out).at("grid");
  const images::Raster png = images::readImage(plot.string());
  // These three are assertions because the pixel arithmetic below depends on them: it steps three
  // bytes a pixel and assumes the map's square fits inside the picture.
  ASSERT_EQ(png.width, 760);
  ASSERT_EQ(png.height, 500);
  ASSERT_EQ(png.channels, 3);
  // The highest cell is drawn red, the lowest blue, each where the map puts it: x to the
  // right, y up, the map's square from 30 to 430 points across and 50 to 450 down.
  const int n = g.at("nx");
  int hi[2] = {0, 0}, lo[2] = {0, 0};
  // Both start far outside the heights expected in nanometres. The two tests below are separate,
  // without an else, so the first cell with a height sets both the highest and the lowest.
  double high = -1e9, low = 1e9;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const auto& h = g.at("heights_nm")[j][i];
      if (h.is_null()) continue;
      if (h.get<double>() > high) high = h, hi[0] = i, hi[1] = j;
      if (h.get<double>() < low) low = h, lo[0] = i, lo[1] = j;
    }
  // Gives the pixel at a cell's centre, as a pointer to its red byte, with blue at [2]. With n =
  // 40 a cell is 10 pixels wide, so cell (0, 0) is read at x = 35, y = 445, near the bottom
  // because y is subtracted.
  const auto pixel = [&](const int cell[2]) {
    const int x = static_cast<int>(30 + (cell[0] + 0.5) * 400.0 / n);
    const int y = static_cast<int>(450 - (cell[1] + 0.5) * 400.0 / n);
    return png.row(y) + 3 * x;
  };
  EXPECT_GT(pixel(hi)[0], pixel(hi)[2] + 60);
  EXPECT_GT(pixel(lo)[2], pixel(lo)[0] + 60);
  // The same pictures are mapped without trouble above, so it is the plot's .gif name that earns
  // status 2.
  EXPECT_EQ(runReport("map " + kExample + "pictures.toml --plot map.gif").status, 2);
}

// The example's own pictures are kept and 17 of the turned mirror are added, marked rotation = 90.
// What turns with the mirror can then be told from what stays put: the full 98 nm must go to the
// mirror and almost nothing to the stand.
TEST(MapCommand, TheMirrorTurnedOnItsStandSeparatesItsAstigmatismFromTheStands) {
  // The example's mirror turned 90 degrees anticlockwise: its astigmatism changes sign and
  // its coma along x becomes coma along y. A series with the upright knife alone.
  const fs::path dir = fs::path(CUCHILLA_TEST_OUT) / "report" / "map-turned";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // simulate reads it. Turning by 90 degrees shifts astigmatism by 180 degrees of its double
  // angle, which flips the signs of Z5 and Z6.
  std::ofstream(dir / "turned.toml")
      << "units = \"mm\"\ndiameter = 200\nradius_of_curvature = 2000\nedges = [40, 70, 100]\n"
         "[surface]\nzernike = [{noll = 5, nm = -8.66}, {noll = 6, nm = -5}, {noll = 7, nm = 6}]\n";
  std::string pictures = slurp(kExample + "pictures.toml");
  // The merged file is written to another directory, so the example's bare picture names need
  // their full path. These are beginnings of names: "u" and "t" each match a whole series.
  for (const char* name : {"ref.jpg", "u", "t"}) {  // the example's pictures where they are
    // The text up to and including the opening quote is 8 characters, so the path goes in just
    // before the name. The position then moves past the inserted path, and the next search starts
    // at the name itself.
    for (std::size_t at = 0;
         (at = pictures.find(std::string("file = \"") + name, at)) != std::string::npos;)
      pictures.insert(at += 8, kExample), at += kExample.size();
  }
  for (int k = 0; k < 17; ++k) {
    // Runs from -0.4 to 2.8 mm in steps of 0.2, which brackets the rim's null at 100² / (2 × 2000)
    // = 2.5 mm.
    const double position = -0.4 + 0.2 * k;
    const std::string file = (dir / ("r" + std::to_string(k) + ".jpg")).string();
    ASSERT_EQ(runReport("simulate " + (dir / "turned.toml").string() + " --position " +
                        std::to_string(position) + " --size 640x480 --output " + file)
                  .status,
              0);
    // The position is written with the same std::to_string as on the command line, so the file
    // states exactly the value the picture was drawn at.
    pictures += "\n[[pictures]]\nfile = \"" + file + "\"\nposition = " + std::to_string(position) +
                "\nrotation = 90\n";
  }
  std::ofstream(dir / "pictures.toml") << pictures;
  const runs::Outcome r = runReport("map " + (dir / "pictures.toml").string() + " --format json");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto a = nlohmann::json::parse(r.out).at("astigmatism");
  EXPECT_NEAR(a.at("mirror").at("nm").get<double>(), 98, 4);
  EXPECT_NEAR(a.at("mirror").at("axis_deg").get<double>(), 30, 2);
  EXPECT_LT(a.at("stand").at("nm").get<double>(), 4);
  const runs::Outcome text = runReport("map " + (dir / "pictures.toml").string());
  EXPECT_NE(text.out.find("turning with the mirror"), std::string::npos) << text.out;
}

// One set of pictures is drawn once and mapped under several tone settings. Only the line naming
// the tone changes between runs, so a change in the figures comes from the tone.
TEST(MapCommand, ReadsThePicturesLightThroughTheirTone) {
  // The example's mirror drawn as a camera stores it, in sRGB JPEGs: read through the
  // default tone of a JPEG (sRGB) the map finds the example's figures; the grey levels
  // taken as the light put each cell's null off and the map with it.
  const fs::path dir = fs::path(CUCHILLA_TEST_OUT) / "report" / "map-srgb";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string test = kExample + "test.toml";
  // Draws one picture of the example's mirror and returns the exit status. The knife's place is
  // passed in as ready-made options, so the same call serves the withdrawn knife and both angles.
  const auto draw = [&](const std::string& where, const std::string& file) {
    return runReport("simulate " + test + " " + where + " --size 640x480 --camera tone=srgb " +
                     "--output " + (dir / file).string())
        .status;
  };
  ASSERT_EQ(draw("--withdrawn", "ref.jpg"), 0);
  std::string pictures = "[[pictures]]\nfile = \"ref.jpg\"\nreference = true\n";
  for (int k = 0; k < 17; ++k) {
    const std::string position = std::to_string(-0.4 + 0.2 * k);
    for (const char* knife : {"0", "90"}) {
      // The bare name is enough, as the pictures file is written to this same directory. The angle
      // is part of the name, so the two knives do not overwrite each other's pictures at a
      // position.
      const std::string file = std::string("p") + knife + "-" + std::to_string(k) + ".jpg";
      ASSERT_EQ(draw("--position " + position + " --knife-angle " + knife, file), 0);
      pictures += "[[pictures]]\nfile = \"" + file + "\"\nposition = " + position +
                  "\nknife = " + knife + "\n";
    }
  }
  // Kept apart from the pictures so that the tone can go between them: in TOML a key written after
  // a [[pictures]] header would belong to that picture and not to the file.
  const std::string head =
      "units = \"mm\"\ndiameter = 200\nradius_of_curvature = 2000\nedges = [40, 70, 100]\n";
  // The linear case is expected to miss. It shows that the tolerances below are tight enough to
  // notice a wrong tone.
  struct Case {
    const char* tone;
    bool agrees;
  } cases[] = {{"", true}, {"tone = \"srgb\"\n", true}, {"tone = \"linear\"\n", false}};
  for (const Case& c : cases) {
    const fs::path file = dir / "pictures.toml";
    std::ofstream(file) << head << c.tone << pictures;
    const runs::Outcome r = runReport("map " + file.string() + " --format json");
    ASSERT_EQ(r.status, 0) << c.tone << r.err;
    const auto j = nlohmann::json::parse(r.out);
    // Stays 0 if the map lists no Z8, which is 6 nm from the truth and counts as disagreement.
    double z8 = 0;
    for (const auto& t : j.at("zernike"))
      if (t.at("noll") == 8) z8 = t.at("nm");
    // The truth: Z8 = 6 nm of coma, 98 nm of astigmatism at 30 degrees, 126 nm P-V.
    const bool agrees = std::abs(z8 - 6) < 0.5 &&
                        std::abs(j.at("astigmatism").at("nm").get<double>() - 98) < 3 &&
                        std::abs(j.at("pv_nm").get<double>() - 126) < 8;
    // Agreement needs all three figures within their limits, so a single one outside is enough for
    // the linear case.
    EXPECT_EQ(agrees, c.agrees) << c.tone << "Z8 " << z8 << " nm, P-V " << j.at("pv_nm")
                                << " nm, astigmatism " << j.at("astigmatism").at("nm");
  }
  std::ofstream(dir / "pictures.toml") << head << "tone = \"auto\"\n" << pictures;
  const runs::Outcome automatic = runReport("map " + (dir / "pictures.toml").string());
  EXPECT_EQ(automatic.status, 2);
  EXPECT_NE(automatic.err.find("cannot find the pictures' tone"), std::string::npos)
      << automatic.err;
}

// Builds a shortened copy of the example by cutting its text at each [[pictures]] header, keeping
// what comes before the first one and dropping the blocks whose position is beyond 0.4 mm.
TEST(MapCommand, SaysWhichCellsThePicturesDoNotReachAndWhereTheirNullsLie) {
  // The example's pictures up to 0.4 mm alone: the outer zones' nulls (up to 2.5 mm at the
  // rim) lie past them, and the map says so for both knives, past the last picture.
  const std::string example = slurp(kExample + "pictures.toml");
  std::string pictures = example.substr(0, example.find("[[pictures]]"));
  for (std::size_t at = example.find("[[pictures]]"); at != std::string::npos;) {
    const std::size_t next = example.find("[[pictures]]", at + 1);
    std::string block = example.substr(at, next == std::string::npos ? next : next - at);
    // Must come before the continue below: the for statement has no step of its own, and a dropped
    // block would otherwise be read again for ever.
    at = next;
    // "position = " is 11 characters, and std::stod stops at the end of the number, so the rest of
    // the block does no harm. A block with no position, such as a reference, is kept.
    const std::size_t position = block.find("position = ");
    if (position != std::string::npos && std::stod(block.substr(position + 11)) > 0.4 + 1e-9)
      continue;
    block.insert(block.find("file = \"") + 8, kExample);
    pictures += block;
  }
  const fs::path file = outputPath("map-unreached.toml");
  std::ofstream(file) << pictures;
  const runs::Outcome json = runReport("map " + file.string() + " --format json");
  ASSERT_EQ(json.status, 0) << json.err;
  const auto j = nlohmann::ordered_json::parse(json.out);
  ASSERT_TRUE(j.contains("unreached")) << json.out.substr(0, 300);
  const auto& unreached = j.at("unreached");
  ASSERT_EQ(unreached.size(), 2u);
  // Counts every null cell of the grid, as an upper bound for the cells each knife reports as
  // unreached.
  int lost = 0;
  for (const auto& row : j.at("grid").at("heights_nm"))
    for (const auto& h : row) lost += h.is_null();
  for (int k = 0; k < 2; ++k) {
    const auto& u = unreached[k];
    EXPECT_EQ(u.at("knife_deg").get<double>(), 90.0 * k);
    EXPECT_EQ(u.at("side"), "past");
    EXPECT_GT(u.at("cells").get<int>(), 50);
    EXPECT_LT(u.at("cells").get<int>(), lost);  // the corners outside the disc too
    // The nulls reported must lie between the last picture kept, at 0.4 mm, and the rim's null at
    // 2.5 mm.
    EXPECT_GT(u.at("position_mm").get<double>(), 0.4);
    EXPECT_LT(u.at("position_mm").get<double>(), 2.5);
  }
  const runs::Outcome text = runReport("map " + file.string());
  ASSERT_EQ(text.status, 0) << text.err;
  for (const char* knife : {"with the knife at 0°", "with the knife at 90°"})
    EXPECT_NE(text.out.find(std::string("cells not reached ") + knife + ": their nulls lie past "),
              std::string::npos)
        << text.out.substr(0, 400);
}

// Each case adds its pictures to a sound heading with a reference, and must end in status 2 with a
// message that names its own reason.
TEST(MapCommand, RefusesPicturesItCannotMap) {
  const std::string head =
      "units = \"mm\"\ndiameter = 200\nradius_of_curvature = 2000\n"
      "edges = [40, 70, 100]\n[[pictures]]\nfile = \"" +
      kExample + "ref.jpg\"\nreference = true\n";
  // The two cases at 45 degrees name u01.jpg without the example's directory, yet expect a
  // complaint about the angle and not about the picture. The case without a crossing uses the
  // reference at each position, so the light never changes as the knife moves.
  struct Case {
    const char* what;
    std::string pictures;
    const char* message;
  } cases[] = {
      {"a knife at 45 degrees", "[[pictures]]\nfile = \"u01.jpg\"\nposition = 0\nknife = 45\n",
       "must be 0 or 90"},
      {"no turned series",
       "[[pictures]]\nfile = \"" + kExample +
           "u01.jpg\"\nposition = -0.4\n[[pictures]]\nfile = \"" + kExample +
           "u02.jpg\"\nposition = -0.2\n",
       "knife turned (knife = 90)"},
      {"no light crossing from dark to light",
       "[[pictures]]\nfile = \"" + kExample + "ref.jpg\"\nposition = 0\n[[pictures]]\nfile = \"" +
           kExample + "ref.jpg\"\nposition = 1\n[[pictures]]\nfile = \"" + kExample +
           "ref.jpg\"\nposition = 0\nknife = 90\n[[pictures]]\nfile = \"" + kExample +
           "ref.jpg\"\nposition = 1\nknife = 90\n",
       "add pictures on both sides of the nulls"},
      {"a mirror turned by 45 degrees",
       "[[pictures]]\nfile = \"u01.jpg\"\nposition = 0\nrotation = 45\n", "must be 0 or 90"},
  };
  for (const Case& c : cases) {
    const fs::path file = outputPath(std::string("map-refused-") + c.what + ".toml");
    std::ofstream(file) << head << c.pictures;
    // The case's description is part of the file name and contains spaces, hence the quotes.
    const runs::Outcome r = runReport("map '" + file.string() + "'");
    EXPECT_EQ(r.status, 2) << c.what;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
  }
}

TEST(Simulate, TheTurnedKnifeAndZernikeTermsAreTracedInThreeDimensions) {
  const fs::path test = outputPath("simulate-surface.toml");
  const std::string mirror =
      "units = \"mm\"\ndiameter = 200\nradius_of_curvature = 2000\nedges = [40, 70, 100]\n";
  std::ofstream(test) << mirror;
  const fs::path upright = outputPath("upright.png"), turned = outputPath("turned.png");
  ASSERT_EQ(runReport("simulate " + test.string() + " --position 1.5 --size 64x64 --output " +
                      upright.string())
                .status,
            0);
  ASSERT_EQ(runReport("simulate " + test.string() +
                      " --position 1.5 --knife-angle 90 --size 64x64 --output " + turned.string())
                .status,
            0);
  // A surface of revolution under the turned knife: the upright picture mirrored about its
  // anti-diagonal, but for the meridional simulator's interpolation.
  const images::Raster a = images::readImage(upright.string(), true);
  const images::Raster b = images::readImage(turned.string(), true);
  int worst = 0;
  // Pixel (x, y) under the turned knife is compared with (63 - y, 63 - x) under the upright one: x
  // = 10, y = 0 is matched with column 63 of row 53.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      worst = std::max(worst, std::abs(b.row(y)[x] - a.row(63 - x)[63 - y]));
  EXPECT_LE(worst, 1);
  // Astigmatism makes the two knives see different pictures.
  std::ofstream(test) << mirror << "[surface]\nzernike = [{noll = 6, nm = 60}]\n";
  // This overwrites turned.png, but the plain mirror's upright picture is still in memory as the
  // raster a, and the new picture is compared with that.
  ASSERT_EQ(runReport("simulate " + test.string() +
                      " --position 1.5 --knife-angle 90 --size 64x64 --output " + turned.string())
                .status,
            0);
  const images::Raster c = images::readImage(turned.string(), true);
  int differ = 0;
  // Only differences above 2 grey levels count, beyond the single level allowed above for
  // interpolation.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) differ += std::abs(c.row(y)[x] - a.row(63 - x)[63 - y]) > 2;
  EXPECT_GT(differ, 20);
  // Terms it does not know, and a knife it cannot turn to.
  std::ofstream(test) << mirror << "[surface]\nzernike = [{noll = 38, nm = 60}]\n";
  const runs::Outcome bad = runReport("simulate " + test.string() +
                                      " --position 1 --size 64x64 --output " + turned.string());
  EXPECT_EQ(bad.status, 2);
  // The message counts the terms from 1, so the only entry in the list is zernike[1]. Its number,
  // 38, is one past Z37, the last term the map reports.
  EXPECT_NE(bad.err.find("surface.zernike[1].noll"), std::string::npos) << bad.err;
  EXPECT_EQ(runReport("simulate " + test.string() +
                      " --position 1 --knife-angle 45 --size 64x64 --output " + turned.string())
                .status,
            2);
}

// The same file must serve both commands. Only success and the number of zones are checked here,
// not the zones' figures.
TEST(Photos, TakesTheUprightKnifesPicturesOfAMapsFile) {
  const runs::Outcome r = runReport("photos " + kExample + "pictures.toml --format json");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(nlohmann::json::parse(r.out).at("zones").size(), 3u);
}

}  // namespace
}  // namespace cuchilla::report
