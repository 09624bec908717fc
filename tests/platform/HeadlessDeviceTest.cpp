// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/headless/HeadlessDevice.h"
#include "platform/headless/HeadlessRun.h"
#include "platform/snapshot/Png.h"
#include "platform/snapshot/Snapshot.h"
#include "support/Ends.h"
#include "support/PngRead.h"

namespace cuchilla {
namespace {

namespace fs = std::filesystem;
using testing::runUntilScriptEnds;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    result.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "the last line has no line feed";
  return result;
}

// Code points in a UTF-8 line (continuation bytes not counted).
std::size_t characters(const std::string& line) {
  std::size_t count = 0;
  for (unsigned char c : line) count += (c & 0xC0) != 0x80;
  return count;
}

KeyScript script(const std::string& text) {
  KeyScriptResult result = parseKeyScript(text);
  if (auto* error = std::get_if<KeyScriptError>(&result)) {
    ADD_FAILURE() << error->message;
    return {};
  }
  return std::get<KeyScript>(std::move(result));
}

// Each test writes into a fresh folder of its own.
class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::path(CUCHILLA_TEST_OUT) / "headless" / info->name();
    fs::remove_all(dir);
  }

  fs::path dir;
};

TEST_F(HeadlessTest, KeysReachTheBufferOnlyWhenTheProgramWaits) {
  HeadlessDevice device(script("a{ahead}bc{/ahead}d"), dir);
  EXPECT_EQ(device.pollKey(), std::nullopt) << "a poll before any wait finds nothing";
  EXPECT_EQ(device.pollKey(), std::nullopt);
  EXPECT_EQ(device.waitKey(), Key::character('a'));
  // The keys typed ahead came with 'a'.
  EXPECT_EQ(device.pollKey(), Key::character('b'));
  EXPECT_EQ(device.pollKey(), Key::character('c'));
  EXPECT_EQ(device.pollKey(), std::nullopt);
  EXPECT_EQ(device.waitKey(250), Key::character('d'));
  EXPECT_EQ(device.pollKey(), std::nullopt);
  runUntilScriptEnds([&] { device.waitKey(); });
}

TEST_F(HeadlessTest, AWaitTakesAKeyTypedAheadBeforeTheScriptsNext) {
  HeadlessDevice device(script("{F11}{ahead}b{/ahead}{snap s}c"), dir);
  EXPECT_EQ(device.waitKey(), Key::extendedKey(133));
  EXPECT_EQ(device.waitKey(), Key::character('b'));
  EXPECT_FALSE(fs::exists(dir / "s.txt")) << "no key of the script was fed yet";
  EXPECT_EQ(device.waitKey(), Key::character('c'));
  EXPECT_TRUE(fs::exists(dir / "s.txt"));
}

TEST_F(HeadlessTest, ASnapSavesTheScreenAsLastPresentedWhenTheNextKeyIsFed) {
  Framebuffer frame;
  HeadlessDevice device(script("{snap one}x{snap two}y"), dir);
  frame.setCell(1, 1, U'A');
  device.present(frame);
  EXPECT_FALSE(fs::exists(dir / "one.txt"));

  EXPECT_EQ(device.waitKey(), Key::character('x'));
  EXPECT_EQ(readFile(dir / "one.txt").substr(0, 2), "A ");
  EXPECT_TRUE(fs::exists(dir / "one.png"));
  EXPECT_FALSE(fs::exists(dir / "two.txt"));

  frame.setCell(1, 1, U'B');
  device.present(frame);
  EXPECT_EQ(device.waitKey(), Key::character('y'));
  EXPECT_EQ(readFile(dir / "two.txt").substr(0, 2), "B ");
  EXPECT_EQ(readFile(dir / "one.txt").substr(0, 2), "A ") << "an earlier snap stays as it was";
}

struct ModeCase {
  ScreenMode mode;
  int rows;
  int height;
};

TEST_F(HeadlessTest, SnapshotLaysOutTheTextGridAndThePixels) {
  for (const ModeCase c :
       {ModeCase{ScreenMode::Text, 25, 400}, ModeCase{ScreenMode::Graphics, 30, 480}}) {
    SCOPED_TRACE(c.rows);
    Framebuffer frame;
    frame.reset(c.mode);
    frame.setCell(1, 1, U'\u00E1');
    frame.setCell(2, 5, U'x');
    frame.setCell(c.rows, 80, U'Z');
    frame.setPixel(639, c.height - 1, 14);
    frame.palette[3] = {10, 20, 30};
    frame.setPixel(5, 7, 3);
    saveSnapshot(frame, (fs::create_directories(dir), dir), "screen");

    const std::vector<std::string> text = lines(readFile(dir / "screen.txt"));
    ASSERT_EQ(text.size(), static_cast<std::size_t>(c.rows));
    for (const std::string& line : text) EXPECT_EQ(characters(line), 80u) << line;
    EXPECT_EQ(text[0], "\xC3\xA1" + std::string(79, ' '));
    EXPECT_EQ(text[1], "    x" + std::string(75, ' '));
    EXPECT_EQ(text[c.rows - 1], std::string(79, ' ') + "Z");

    const RgbImage image = readPng(dir / "screen.png");
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, c.height);
    const auto rgbAt = [&image](int x, int y) {
      const std::uint8_t* p = image.at(x, y);
      return std::array<int, 3>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(rgbAt(639, c.height - 1), (std::array<int, 3>{255, 255, 85}));  // 63,63,21
    EXPECT_EQ(rgbAt(5, 7), (std::array<int, 3>{40, 81, 121}));                // the changed entry 3
    EXPECT_EQ(rgbAt(0, 0), (std::array<int, 3>{0, 0, 0}));
  }
}

TEST_F(HeadlessTest, PngFilesReadBackAsWritten) {
  // A screen compresses to a few kilobytes; noise makes a file far larger than that.
  for (const bool noisy : {false, true}) {
    SCOPED_TRACE(noisy);
    const int width = 640;
    const int height = 480;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < rgb.size(); ++i) {
      state = state * 1664525u + 1013904223u;
      rgb[i] =
          noisy ? static_cast<std::uint8_t>(state >> 24) : static_cast<std::uint8_t>(i / 3 % 7);
    }
    fs::create_directories(dir);
    writePng(dir / "image.png", width, height, rgb.data());
    if (noisy) {
      EXPECT_GT(fs::file_size(dir / "image.png"), 256u * 1024);
    }
    const RgbImage image = readPng(dir / "image.png");
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    EXPECT_TRUE(image.rgb == rgb);
  }
}

TEST_F(HeadlessTest, SnapshotRefusesANameThatLeavesTheFolder) {
  const Framebuffer frame;
  fs::create_directories(dir / "inner");
  EXPECT_THROW(saveSnapshot(frame, dir / "inner", "../escaped"), std::invalid_argument);
  EXPECT_FALSE(fs::exists(dir / "escaped.txt"));
}

// The tone log is the headless device's own file: a script of its runs cannot name a snap
// after it (any case), and a script made without that check fails at the snap, the log kept.
TEST_F(HeadlessTest, NoSnapReplacesTheToneLog) {
  for (const char* name : {"tones", "TONES", "Tones"}) {
    const std::string text = std::string("x\n{snap ") + name + "}";
    const KeyScriptResult refused = parseKeyScript(text, HeadlessDevice::kToneLogSnap);
    const auto* error = std::get_if<KeyScriptError>(&refused);
    ASSERT_NE(error, nullptr) << name;
    EXPECT_EQ(error->message, std::string("el nombre de captura {snap ") + name +
                                  "} en la línea 2 sobrescribiría el registro de tonos");
  }
  for (const char* name : {"tones.txt", "tone", "tones2"}) {
    EXPECT_TRUE(std::holds_alternative<KeyScript>(
        parseKeyScript(std::string("{snap ") + name + "}x", HeadlessDevice::kToneLogSnap)))
        << name;
  }
  HeadlessDevice device(script("x{snap TONES}y"), dir);
  device.queueTone(500, 4);
  EXPECT_EQ(device.waitKey(), Key::character(U'x'));
  EXPECT_THROW(device.waitKey(), std::invalid_argument);
  EXPECT_EQ(readFile(dir / "tones.txt"), "500 4\n");
}

TEST_F(HeadlessTest, TonesAreLoggedOneLinePerToneAtTheNextWaitAndAtTheEnd) {
  HeadlessDevice device(script("x"), dir);
  EXPECT_TRUE(fs::exists(dir / "tones.txt"));
  EXPECT_EQ(readFile(dir / "tones.txt"), "") << "the log exists, empty, before any tone";
  device.queueTone(500, 4);
  device.queueTone(1000, 1);
  EXPECT_EQ(device.waitKey(), Key::character(U'x'));
  EXPECT_EQ(readFile(dir / "tones.txt"), "500 4\n1000 1\n") << "written at the wait";
  device.queueTone(261.63, 0.5);
  device.queueTone(1234.5678, 0.1);  // more digits than a stream shows by default
  device.writeTones();
  device.writeTones();  // nothing new: nothing twice
  EXPECT_EQ(readFile(dir / "tones.txt"), "500 4\n1000 1\n261.63 0.5\n1234.5678 0.1\n");

  // A program that ends right after a tone still has it logged.
  std::ofstream(dir / "keys") << "x";
  const int status = runHeadless((dir / "keys").string(), dir / "run", [](Device& run) {
    run.queueTone(440, 2);
    return 0;
  });
  std::set_new_handler(nullptr);  // the run's own, which ends the process
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readFile(dir / "run" / "tones.txt"), "440 2\n");
}

TEST_F(HeadlessTest, RunningOutSavesTheLastScreenAndThrows) {
  Framebuffer frame;
  frame.reset(ScreenMode::Graphics);
  frame.setCell(30, 1, U'?');
  HeadlessDevice device(script("x{snap end}"), dir);
  device.present(frame);
  EXPECT_EQ(device.waitKey(), Key::character('x'));
  EXPECT_FALSE(fs::exists(dir / "end.txt"));
  runUntilScriptEnds([&] { device.waitKey(); });

  EXPECT_EQ(readFile(dir / "last.txt"), textSnapshot(frame));
  EXPECT_EQ(readFile(dir / "end.txt"), textSnapshot(frame));
  const RgbImage image = readPng(dir / "last.png");
  EXPECT_EQ(image.width, 640);
  EXPECT_EQ(image.height, 480);
}

TEST_F(HeadlessTest, AnEmptyScriptRunsOutOnTheStartUpScreen) {
  HeadlessDevice device(script(""), dir / "a" / "b");
  runUntilScriptEnds([&] { device.waitKey(); });
  const std::vector<std::string> text = lines(readFile(dir / "a" / "b" / "last.txt"));
  ASSERT_EQ(text.size(), 25u);
  EXPECT_EQ(text[0], std::string(80, ' '));
  EXPECT_EQ(readPng(dir / "a" / "b" / "last.png").height, 400);
}

TEST_F(HeadlessTest, WriteFailuresNameThePath) {
  fs::create_directories(dir);
  std::ofstream(dir / "file") << "not a folder";
  try {
    HeadlessDevice device(script(""), dir / "file");
    ADD_FAILURE() << "a file in place of the folder was accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find((dir / "file").string()), std::string::npos) << e.what();
  }

  // A folder in the way of the snapshot's text file.
  HeadlessDevice device(script("{snap s}x"), dir / "out");
  fs::create_directories(dir / "out" / "s.txt");
  try {
    device.waitKey();
    ADD_FAILURE() << "the snapshot could not be written, yet the wait went on";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("s.txt"), std::string::npos) << e.what();
  }
  EXPECT_THROW(readPng(dir / "out" / "missing.png"), std::runtime_error);
}

// The names in a folder, sorted.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(HeadlessTest, AFailedWriteNamesTheFileAndTheReasonAndLeavesNoTemporary) {
  const struct {
    const char* what;
    std::function<void(const fs::path&)> spoil;  // done to the folder once the run is on
    std::string file;
    std::string reason;
  } cases[] = {
      {"a folder in the way", [](const fs::path& out) { fs::create_directories(out / "s.png"); },
       "s.png", "Is a directory"},
      {"the folder removed", [](const fs::path& out) { fs::remove_all(out); }, "s.txt",
       "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path out = dir / c.what;
    HeadlessDevice device(script("{snap s}x"), out);
    c.spoil(out);
    try {
      device.waitKey();
      ADD_FAILURE() << "the snapshot could not be written, yet the wait went on";
    } catch (const WriteError& e) {
      EXPECT_EQ(std::string(e.what()),
                "no se puede escribir " + (out / c.file).string() + ": " + c.reason);
    }
    if (fs::exists(out)) {
      for (const std::string& name : namesIn(out)) {
        EXPECT_EQ(name.find(".cuchilla-tmp"), std::string::npos) << name;
      }
    }
  }
  // A tone whose log went with its folder is not lost without a word: the wait that would
  // write it fails.
  HeadlessDevice device(script("x"), dir / "gone");
  fs::remove_all(dir / "gone");
  try {
    device.queueTone(500, 4);
    device.waitKey();
    ADD_FAILURE() << "a tone was logged into a removed file";
  } catch (const WriteError& e) {
    EXPECT_EQ(std::string(e.what()), "no se puede escribir " +
                                         (dir / "gone" / "tones.txt").string() +
                                         ": No such file or directory");
  }
}

TEST_F(HeadlessTest, ASnapshotIsAPairWrittenWholeOrNotAtAll) {
  // The picture cannot be written: the text of the same snapshot is not new either.
  fs::create_directories(dir / "out" / "s.png");
  std::ofstream(dir / "out" / "s.txt") << "the earlier snapshot";
  HeadlessDevice device(script("{snap s}x"), dir / "out");
  EXPECT_THROW(device.waitKey(), WriteError);
  EXPECT_EQ(readFile(dir / "out" / "s.txt"), "the earlier snapshot");
  EXPECT_EQ(namesIn(dir / "out"),
            (std::vector<std::string>{".cuchilla.lock", "s.png", "s.txt", "tones.txt"}));
  // Nor a new name's text without its picture.
  fs::create_directories(dir / "new" / "t.png");
  HeadlessDevice other(script("{snap t}x"), dir / "new");
  EXPECT_THROW(other.waitKey(), WriteError);
  EXPECT_FALSE(fs::exists(dir / "new" / "t.txt"));
}

// The number of a process that has ended.
pid_t endedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST_F(HeadlessTest, ARunRemovesTheTemporariesOfRunsNoLongerRunning) {
  fs::create_directories(dir);
  const std::string dead = ".cuchilla-tmp-" + std::to_string(endedProcess()) + "-3";
  const std::string mine = ".cuchilla-tmp-" + std::to_string(::getpid()) + "-9999";
  const std::string running = ".cuchilla-tmp-1-0";  // init runs as long as the machine
  const std::string others[] = {mine, running, ".cuchilla-tmp-x-1", ".cuchilla-tmp-12", "keep"};
  std::ofstream(dir / dead) << "cut by a kill";
  for (const std::string& name : others) std::ofstream(dir / name) << "not stale";
  HeadlessDevice device(script(""), dir);
  EXPECT_FALSE(fs::exists(dir / dead));
  for (const std::string& name : others) EXPECT_TRUE(fs::exists(dir / name)) << name;
}

TEST_F(HeadlessTest, ASnapshotReplacesALinkInItsPlaceInsteadOfWritingThroughIt) {
  fs::create_directories(dir / "out");
  std::ofstream(dir / "outside.txt") << "not the program's";
  fs::create_symlink(dir / "outside.txt", dir / "out" / "s.txt");
  fs::create_symlink("/dev/full", dir / "out" / "s.png");
  {
    HeadlessDevice device(script("{snap s}x"), dir / "out");
    EXPECT_EQ(device.waitKey(), Key::character('x'));
  }
  EXPECT_EQ(readFile(dir / "outside.txt"), "not the program's");
  EXPECT_FALSE(fs::is_symlink(dir / "out" / "s.txt"));
  EXPECT_FALSE(fs::is_symlink(dir / "out" / "s.png"));
  EXPECT_EQ(lines(readFile(dir / "out" / "s.txt")).size(), 25u);
  EXPECT_EQ(readPng(dir / "out" / "s.png").height, 400);
}

TEST_F(HeadlessTest, OneRunAtATimeHoldsTheFolder) {
  std::optional<HeadlessDevice> first(std::in_place, script("{snap s}x"), dir);
  EXPECT_EQ(namesIn(dir), (std::vector<std::string>{".cuchilla.lock", "tones.txt"}));
  try {
    HeadlessDevice second(script(""), dir);
    ADD_FAILURE() << "a second run took a folder in use";
  } catch (const FolderError& e) {
    EXPECT_EQ(std::string(e.what()),
              "la carpeta de salida " + dir.string() + " está en uso por otra ejecución");
  }
  EXPECT_EQ(first->waitKey(), Key::character('x'));
  first.reset();
  // The first run's files stay, its lock and nothing temporary is left, and the folder is
  // free for the next run.
  EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"s.png", "s.txt", "tones.txt"}));
  HeadlessDevice next(script(""), dir);
  EXPECT_EQ(namesIn(dir),
            (std::vector<std::string>{".cuchilla.lock", "s.png", "s.txt", "tones.txt"}));
}

}  // namespace
}  // namespace cuchilla
