// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands over several tests of one mirror:
//   cuchilla-report history FILE...   one line per test, in date order
//   cuchilla-report compare A B       the change of the profile from A to B
#include <CLI/CLI.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "report/model/ReportReduction.h"

namespace cuchilla::report {

class HistoryCommands {
 public:
  // Adds the two subcommands to app.
  explicit HistoryCommands(CLI::App& app);
  // Whether the command line named one of them.
  bool parsed() const { return history_->parsed() || compare_->parsed(); }
  // Runs the one named; the exit status.
  int run(std::ostream& out, std::ostream& err);

 private:
  CLI::App* history_;
  CLI::App* compare_;
  std::vector<std::string> files_;
  std::string format_ = "text";
  std::string plot_;
  Options options_;
};

}  // namespace cuchilla::report
