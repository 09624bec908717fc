// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Two subcommands of cuchilla-report on the analysis of pictures:
//   photos PICTURES.toml [--format text|json] [--overlay DIR] [--write-test FILE.toml]
//          [--zone-radius balance|mid|rms]
//     each zone's reading found in the pictures of its shadows, then the report of them
//     (the zones' radii where their windows balance, unless told otherwise)
//   simulate TEST.toml (--position P | --withdrawn) [--source-width S] [--size WxH]
//            [--knife-angle 0|90] [--camera KEY=VALUE]... --output FILE.png
//     the picture the model predicts for the test's surface with the knife at P
#include <CLI/CLI.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/Optics.h"
#include "report/model/ReportReduction.h"

namespace cuchilla::report {

class PhotoCommands {
 public:
  explicit PhotoCommands(CLI::App& app);
  // The subcommand given, if one of these: run() then does it and gives the exit status.
  bool parsed() const;
  int run(std::ostream& out, std::ostream& err) const;

 private:
  int photos(std::ostream& out, std::ostream& err) const;
  int simulate(std::ostream& out, std::ostream& err) const;

  CLI::App* photos_;
  CLI::App* simulate_;
  std::string file_, format_ = "text", overlay_, writeTest_;
  std::string testFile_, output_, size_ = "1000x1000";
  double position_ = 0, sourceWidth_ = 0, knifeAngle_ = 0;
  bool withdrawn_ = false;
  std::vector<std::string> keep_;  // the pictures kept in the fits whatever their checks find
  bool keepAll_ = false;
  ZoneRadius zoneRadius_ = ZoneRadius::Balance;
  std::vector<std::string> camera_;  // KEY=VALUE settings of the simulated camera
};

}  // namespace cuchilla::report
