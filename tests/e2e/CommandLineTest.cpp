// SPDX-License-Identifier: GPL-3.0-or-later
// --help and --version as GNU tools give them, and a failed write of either to standard
// output (a full device) reported as an error.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/Version.h"
#include "support/Run.h"

namespace cuchilla {
namespace {

using testing::readFile;
using testing::testOutDir;

struct Output {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `cuchilla ARGUMENTS` with standard output sent to stdoutPath (a file of the test
// when empty).
Output runWithStdout(const std::string& arguments, std::string stdoutPath = {}) {
  const auto dir = testOutDir();
  std::filesystem::create_directories(dir.parent_path());
  if (stdoutPath.empty()) stdoutPath = dir.string() + ".stdout";
  const auto errPath = dir.string() + ".stderr";
  const std::string command = std::string("'") + CUCHILLA_BINARY + "' " + arguments + " >'" +
                              stdoutPath + "' 2>'" + errPath + "' </dev/null";
  const int raw = std::system(command.c_str());
  Output output;
  output.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  if (stdoutPath != "/dev/full") output.out = readFile(stdoutPath);
  output.err = readFile(errPath);
  return output;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  EXPECT_TRUE(line.empty()) << "the text does not end with a line feed";
  return lines;
}

TEST(Help, GivesUsageEveryOptionBugAddressAndEndsWithTheGuide) {
  for (const char* option : {"--help", "-h"}) {
    const Output help = runWithStdout(option);
    EXPECT_EQ(help.status, 0) << option;
    EXPECT_EQ(help.err, "") << option;
    const auto lines = linesOf(help.out);
    ASSERT_GE(lines.size(), 3u) << help.out;
    EXPECT_EQ(lines[0].rfind("Modo de empleo: cuchilla ", 0), 0u) << lines[0];
    for (const char* name : {"--fullscreen", "--scale N", "--headless", "--keys ARCHIVO",
                             "--out CARPETA", "-h, --help", "--version"})
      EXPECT_NE(help.out.find(name), std::string::npos) << name;
    EXPECT_NE(help.out.find(std::string("Informar de errores a: <") + kBugReportAddress + ">\n"),
              std::string::npos);
    EXPECT_EQ(lines.back(), std::string("Guía de uso completa: ") + kGuidePath);
    for (const std::string& line : lines) {
      // Characters, not bytes: UTF-8 continuation bytes are 10xxxxxx.
      const auto width = std::count_if(line.begin(), line.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      });
      EXPECT_LE(width, 79) << "wider than a terminal: " << line;
    }
    EXPECT_TRUE(std::string_view(kGuidePath).ends_with("/share/doc/cuchilla/guide.md"))
        << kGuidePath;
  }
}

TEST(Version, GivesTheBuildsVersionTheCopyrightThenTheLicence) {
  const Output version = runWithStdout("--version");
  EXPECT_EQ(version.status, 0);
  const auto lines = linesOf(version.out);
  ASSERT_EQ(lines.size(), 5u) << version.out;
  EXPECT_EQ(lines[0], std::string("cuchilla ") + kVersion);
  EXPECT_EQ(lines[1].rfind("Copyright (C) ", 0), 0u) << lines[1];
  EXPECT_NE(lines[2].find("GNU GPL versión 3 o posterior"), std::string::npos) << lines[2];
}

TEST(StandardOutput, AFailedWriteIsAnErrorWithAMessage) {
  for (const char* option : {"--help", "--version"}) {
    const Output full = runWithStdout(option, "/dev/full");
    EXPECT_EQ(full.status, 1) << option;
    EXPECT_NE(full.err.find("cuchilla: error al escribir en la salida estándar"), std::string::npos)
        << option << ": " << full.err;
  }
}

TEST(Arguments, AnErrorPointsToHelpInsteadOfPrintingIt) {
  const Output bad = runWithStdout("--bogus");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err,
            "cuchilla: argumento desconocido: --bogus\n"
            "Pruebe 'cuchilla --help' para más información.\n");
}

}  // namespace
}  // namespace cuchilla
