// SPDX-License-Identifier: GPL-3.0-or-later
// The command line and the headless run's contract: arguments, exit statuses, the files
// written into the output folder.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/Run.h"

namespace cuchilla {
namespace {

using testing::readFile;
using testing::runBinary;
using testing::runScript;
using testing::testOutDir;

// An argument case: its exit status and all it writes on standard error, where {data} stands
// for the run's data folder. A usage error ends with the line that points to --help.
struct ArgumentCase {
  const char* arguments;
  int status;
  const char* message;
};

// The line that ends every usage error.
#define SEE_HELP "Pruebe 'cuchilla --help' para más información.\n"

void PrintTo(const ArgumentCase& c, std::ostream* out) {
  *out << "cuchilla " << c.arguments;
}

class Arguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(Arguments, GiveTheirExitStatusAndMessage) {
  const ArgumentCase& c = GetParam();
  const auto dir = testOutDir();
  const testing::ScriptRun run = runBinary(c.arguments, dir);
  EXPECT_EQ(run.status, c.status) << c.arguments;
  std::string expected = c.message;
  if (const auto at = expected.find("{data}"); at != std::string::npos)
    expected.replace(at, 6, dir.string() + ".home/data/cuchilla");
  EXPECT_EQ(run.stderrText, expected) << c.arguments;
}

// A usage error points to --help; a script or a journal that cannot be read, or no journal
// to resume, does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, Arguments,
    ::testing::Values(
        ArgumentCase{"--help", 0, ""}, ArgumentCase{"--version", 0, ""},
        ArgumentCase{"--help --bogus", 0, ""},
        ArgumentCase{"--bogus", 2, "cuchilla: argumento desconocido: --bogus\n" SEE_HELP},
        ArgumentCase{"extra", 2, "cuchilla: argumento desconocido: extra\n" SEE_HELP},
        ArgumentCase{"--journals extra", 2, "cuchilla: argumento desconocido: extra\n" SEE_HELP},
        ArgumentCase{"--scale", 2, "cuchilla: --scale necesita un entero de 1 a 16\n" SEE_HELP},
        ArgumentCase{"--scale 0", 2, "cuchilla: --scale necesita un entero de 1 a 16\n" SEE_HELP},
        ArgumentCase{"--scale 17", 2, "cuchilla: --scale necesita un entero de 1 a 16\n" SEE_HELP},
        ArgumentCase{"--scale x", 2, "cuchilla: --scale necesita un entero de 1 a 16\n" SEE_HELP},
        ArgumentCase{"--scale 3x", 2, "cuchilla: --scale necesita un entero de 1 a 16\n" SEE_HELP},
        ArgumentCase{"--keys", 2, "cuchilla: --keys necesita un archivo\n" SEE_HELP},
        ArgumentCase{"--out", 2, "cuchilla: --out necesita una carpeta\n" SEE_HELP},
        ArgumentCase{"--headless --keys /dev/null --journal", 2,
                     "cuchilla: --journal necesita un archivo\n" SEE_HELP},
        ArgumentCase{"--headless", 2,
                     "cuchilla: --headless necesita --keys ARCHIVO y --out CARPETA\n" SEE_HELP},
        ArgumentCase{"--headless --keys /dev/null", 2,
                     "cuchilla: --headless necesita --keys ARCHIVO y --out CARPETA\n" SEE_HELP},
        ArgumentCase{"--headless --out x", 2,
                     "cuchilla: --headless necesita --keys ARCHIVO y --out CARPETA\n" SEE_HELP},
        ArgumentCase{"--headless --keys /nonexistent --out /tmp/x", 2,
                     "cuchilla: no se puede leer el guion de teclas "
                     "/nonexistent: No such file or "
                     "directory\n"},
        ArgumentCase{"--keys a --out b", 2,
                     "cuchilla: --out y --journal van con --headless\n" SEE_HELP},
        ArgumentCase{"--journal j.keys", 2,
                     "cuchilla: --out y --journal van con --headless\n" SEE_HELP},
        ArgumentCase{"--headless --resume --keys /dev/null --out /tmp/x", 2,
                     "cuchilla: --headless --resume necesita el diario ARCHIVO\n" SEE_HELP},
        ArgumentCase{
            "--headless --keys /dev/null --out /tmp/x --resume /proc/nonexistent", 2,
            "cuchilla: no se puede leer el diario /proc/nonexistent: No such file or directory\n"},
        ArgumentCase{"--headless --keys /dev/null --out /tmp/x --resume a --journal b", 2,
                     "cuchilla: --resume ARCHIVO ya continúa su diario: sin --journal\n" SEE_HELP},
        // No journal in an empty data folder.
        ArgumentCase{"--resume", 2, "cuchilla: no hay diarios que reanudar en {data}/journal\n"}));

TEST(HeadlessRun, BadScriptQuotesTheNameAndWritesNothing) {
  const auto run = runScript("200\n{Foo}\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.stderrText.find(": nombre de tecla desconocido {Foo} en la línea 2\n"),
            std::string::npos)
      << run.stderrText;
  EXPECT_FALSE(std::filesystem::exists(run.dir));
}

TEST(HeadlessRun, ASnapNameNoFileCanHoldIsRefusedBeforeAnythingRuns) {
  // Snaps of good names before it would be written first if the parser
  // let it through.
  const auto run = runScript("{snap a}\n{snap b}\n{snap " + std::string(252, 'n') + "}x");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.stderrText.find("nombre de captura demasiado largo en la línea 3: 252 bytes"),
            std::string::npos)
      << run.stderrText;
  EXPECT_FALSE(std::filesystem::exists(run.dir));
}

TEST(HeadlessRun, ASnapOverTheToneLogIsRefusedBeforeAnythingRuns) {
  const auto run = runScript("{snap a}\n{snap Tones}x");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.stderrText.find(": el nombre de captura {snap Tones} en la "
                                "línea 2 sobrescribiría el registro de "
                                "tonos\n"),
            std::string::npos)
      << run.stderrText;
  EXPECT_FALSE(std::filesystem::exists(run.dir));
}

TEST(HeadlessRun, UnreadableScriptsAndFoldersEndWithStatusTwoAndWriteNothing) {
  const std::string keys = std::string(CUCHILLA_SOURCE_DIR) + "/examples/worked-example.keys";
  const struct {
    std::string keys;
    std::string input;
    std::string message;
  } cases[] = {
      {"/tmp", "</dev/null", "no se puede leer el guion de teclas /tmp: es una carpeta\n"},
      {"-", "<&-",
       "no se puede leer el guion de teclas (la entrada estándar): la "
       "entrada estándar está "
       "cerrada\n"},
      {"-", "</tmp",
       "no se puede leer el guion de teclas (la entrada estándar): es "
       "una carpeta\n"},
      {"/nonexistent", "</dev/null",
       "no se puede leer el guion de teclas /nonexistent: No such file "
       "or directory\n"},
  };
  for (const auto& c : cases) {
    const auto dir = testOutDir();
    const auto run =
        runBinary("--headless --keys " + c.keys + " --out '" + dir.string() + "'", dir, c.input);
    EXPECT_EQ(run.status, 2) << c.keys << ' ' << c.input;
    EXPECT_EQ(run.stderrText, "cuchilla: " + c.message) << c.keys << ' ' << c.input;
    EXPECT_FALSE(std::filesystem::exists(dir)) << c.keys << ' ' << c.input;
  }
  // An output folder that cannot be made is a bad argument too, said in
  // Spanish.
  const auto run = runBinary("--headless --keys '" + keys + "' --out /dev/null/out", testOutDir());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.stderrText,
            "cuchilla: no se puede crear la carpeta de salida "
            "/dev/null/out: Not a directory\n");
}

TEST(HeadlessRun, ScriptRunningOutSavesTheLastScreen) {
  const auto run = runScript("\n200\n");
  EXPECT_EQ(run.status, 3);
  const auto lines = run.lines("last.txt");
  ASSERT_EQ(lines.size(), 30u);  // the graphics screen
  for (const auto& line : lines) EXPECT_EQ(testing::slice(line, 0, 80), line);
  EXPECT_EQ(testing::slice(lines[24], 0, 28), "      Distancia focal = mm. ");
  EXPECT_TRUE(std::filesystem::exists(run.dir / "last.png"));
  EXPECT_EQ(readFile(run.dir / "tones.txt"), "");
}

TEST(HeadlessRun, FatalErrorShowsTheMessageAndEndsWithStatusOne) {
  // A magnification of 1e30 with a reading of 1e20 leaves the single
  // range in the sums.
  const auto run = runScript("\n200\n1000\n3\n-1\n40\n70\n100\n0\n1e20\n2.6\n1e30\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.stderrText.find("Overflow"), std::string::npos) << run.stderrText;
  const auto lines = run.lines("last.txt");
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("Overflow", 0) == 0; }));
}

TEST(HeadlessRun, KeysCanComeFromStandardInput) {
  const auto dir = testOutDir();
  std::filesystem::create_directories(dir.parent_path());
  const auto keys = dir.string() + ".keys";
  std::ofstream(keys) << "\n{snap first}";
  const std::string command = std::string("'") + CUCHILLA_BINARY + "' --headless --keys - --out '" +
                              dir.string() + "' < '" + keys + "' 2>/dev/null";
  const int raw = std::system(command.c_str());
  EXPECT_EQ(WEXITSTATUS(raw), 3);
  EXPECT_EQ(testing::slice(testing::snapRow(dir, "first", 25), 0, 30),
            "      Diámetro espejo = mm. ? ");
}

}  // namespace
}  // namespace cuchilla
