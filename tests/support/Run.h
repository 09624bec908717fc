// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs the cuchilla binary headless, as scripts and outside tools do.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/Harness.h"

namespace cuchilla::testing {

struct ScriptRun {
  int status = -1;
  std::filesystem::path dir;
  std::string stderrText;

  std::vector<std::string> lines(const std::string& file) const {
    std::ifstream in(dir / file);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // Row r (1-based) of snapshot NAME.
  std::string row(const std::string& name, int r) const { return snapRow(dir, name, r); }
};

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs `cuchilla <arguments>` with a shell, standard input redirected as input says;
// arguments are test-controlled constants. The program's home and data folder are dir's
// own, so that no run touches the user's folders.
inline ScriptRun runBinary(const std::string& arguments, const std::filesystem::path& dir,
                           const std::string& input = "</dev/null") {
  ScriptRun run;
  run.dir = dir;
  std::filesystem::create_directories(dir.parent_path());
  const auto err = dir.string() + ".stderr";
  const std::string home = dir.string() + ".home";
  const std::string command = "HOME='" + home + "' XDG_DATA_HOME='" + home + "/data' '" +
                              CUCHILLA_BINARY + "' " + arguments + " 2>'" + err + "' " + input +
                              " >'" + dir.string() + ".stdout'";
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.stderrText = readFile(err);
  return run;
}

// Runs a headless session over the key script text.
inline ScriptRun runScript(const std::string& script) {
  const std::filesystem::path dir = testOutDir();
  std::filesystem::create_directories(dir.parent_path());
  const auto keys = dir.string() + ".keys";
  std::ofstream(keys, std::ios::binary) << script;
  return runBinary("--headless --keys '" + keys + "' --out '" + dir.string() + "'", dir);
}

}  // namespace cuchilla::testing
