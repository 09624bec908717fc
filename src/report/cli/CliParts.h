// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the commands of cuchilla-report share: an option choosing among names, and the one
// line that tells of bad input.
#include <CLI/CLI.hpp>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "report/messages/Messages.h"
#include "report/model/TestInput.h"

namespace cuchilla::report {

// An option taking one of the names of `choices`, which sets `target` to its value.
template <class T>
void addChoice(CLI::App* app, const char* name, T& target, std::map<std::string, T> choices,
               const char* description) {
  std::vector<std::string> names;
  for (const auto& choice : choices) names.push_back(choice.first);
  app->add_option_function<std::string>(
         name, [&target, choices](const std::string& value) { target = choices.at(value); },
         description)
      ->check(CLI::IsMember(names));
}

// "cuchilla-report: FILE:LINE: FIELD: problem" (the file and line where known), the problem
// translated; returns 2, the status of bad input.
inline int reportInputError(const InputError& error, std::ostream& err) {
  err << "cuchilla-report: ";
  if (!error.file().empty()) err << error.file();
  if (error.line() > 0) err << ":" << error.line();
  if (!error.file().empty()) err << ": ";
  err << error.field() << ": " << tr(error.problem().c_str()) << "\n";
  return 2;
}

}  // namespace cuchilla::report
