// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// cuchilla-report run as a program by the tests: its status, standard output and error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace cuchilla::report::runs {

struct Outcome {
  int status;
  std::string out, err;
};

inline std::string slurp(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// A fresh path in the tests' output folder (an earlier file of that name removed).
inline std::filesystem::path outputPath(const std::string& name) {
  const std::filesystem::path dir = std::filesystem::path(CUCHILLA_TEST_OUT) / "report";
  std::filesystem::create_directories(dir);
  std::filesystem::remove(dir / name);
  return dir / name;
}

// Runs a shell command line; its output goes to files named after the test and `tag`, as
// the tests run in parallel.
inline Outcome runCommand(const std::string& command, const std::string& tag = "") {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(info->test_suite_name()) + "." + info->name();
  const std::filesystem::path out = outputPath(name + tag + ".stdout");
  const std::filesystem::path err = outputPath(name + tag + ".stderr");
  const int raw = std::system((command + " >" + out.string() + " 2>" + err.string()).c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
}

// cuchilla-report with the arguments (a shell word list) in the environment given.
inline Outcome runReport(const std::string& arguments,
                         const std::string& environment = "LANG=C LANGUAGE= LC_ALL=") {
  return runCommand("env " + environment + " " CUCHILLA_REPORT_BINARY " " + arguments);
}

}  // namespace cuchilla::report::runs
