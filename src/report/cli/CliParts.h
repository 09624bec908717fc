// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the commands of cuchilla-report share: an option choosing among names, and the one
// line that tells of bad input.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "report/messages/Messages.h"
#include "report/model/TestInput.h"

namespace cuchilla::report {

// An option taking one of the names of `choices`, which sets `target` to its value.
template <class T>
CLI::Option* addChoice(CLI::App* app, const char* name, T& target, std::map<std::string, T> choices,
                       const char* description) {
  std::vector<std::string> names;
  for (const auto& choice : choices) names.push_back(choice.first);
  return app
      ->add_option_function<std::string>(
          name, [&target, choices](const std::string& value) { target = choices.at(value); },
          description)
      ->check(CLI::IsMember(names));
}

// The problem of bad input in the program's language, in the plural form its count asks.
inline std::string translatedProblem(const InputError& error) {
  if (const auto& c = error.counts())
    return formatText(trn(c->singular, c->plural, c->n), c->n, c->other);
  return tr(error.problem().c_str());
}

// "cuchilla-report: FILE:LINE: FIELD: problem" (the file and line where known), the problem
// translated; returns 2, the status of bad input.
inline int reportInputError(const InputError& error, std::ostream& err) {
  err << "cuchilla-report: ";
  if (!error.file().empty()) err << error.file();
  if (error.line() > 0) err << ":" << error.line();
  if (!error.file().empty()) err << ": ";
  err << error.field() << ": " << translatedProblem(error) << "\n";
  return 2;
}

// The end of a command's standard output: flushed, and a write that failed (a full disk,
// /dev/full) said with the system's reason; 1, the status of an output not written.
inline int finishOutput(std::ostream& out, std::ostream& err) {
  errno = 0;
  out.flush();
  if (out) return 0;
  const int reason = errno;
  err << "cuchilla-report: " << tr("cannot write the standard output");
  if (reason != 0) err << ": " << std::strerror(reason);
  err << "\n";
  return 1;
}

template <class Kind>
bool isA(const CLI::ParseError& error) {
  return dynamic_cast<const Kind*>(&error) != nullptr;
}

// CLI11's message of a command line it refuses, in the program's language: the faults
// people make (a value that is not a number, an argument too many, a value not among the
// choices, two options that exclude each other, an option without its value, one that
// is needed) as the program's own texts with the names and values CLI11 gives; anything
// else as CLI11 words it.
inline std::string parseErrorText(const CLI::ParseError& error) {
  const std::string what = error.what();
  auto after = [&](const std::string& lead) { return what.substr(lead.size()); };
  auto startsWith = [&](const std::string& lead) { return what.rfind(lead, 0) == 0; };
  if (isA<CLI::ConversionError>(error) && startsWith("Could not convert: ")) {
    const std::string rest = after("Could not convert: ");
    const auto equals = rest.find(" = ");
    if (equals != std::string::npos) {
      return formatText(tr("%s: %s is not a number"), rest.substr(0, equals).c_str(),
                        rest.substr(equals + 3).c_str());
    }
  }
  if (isA<CLI::ExtrasError>(error)) {
    for (const char* lead : {"The following argument was not expected: ",
                             "The following arguments were not expected: "}) {
      if (startsWith(lead)) return formatText(tr("unexpected: %s"), after(lead).c_str());
    }
  }
  if (isA<CLI::ValidationError>(error)) {
    const auto colon = what.find(": "), notIn = what.find(" not in {");
    if (colon != std::string::npos && notIn != std::string::npos && notIn > colon) {
      return formatText(tr("%s: %s is not one of %s"), what.substr(0, colon).c_str(),
                        what.substr(colon + 2, notIn - colon - 2).c_str(),
                        what.substr(notIn + 8).c_str());
    }
  }
  if (isA<CLI::ValidationError>(error)) {
    const auto colon = what.find(": Value "), range = what.find(" not in range ");
    const auto to = what.rfind(" to ");
    if (colon != std::string::npos && range != std::string::npos && to > range) {
      auto shortest = [](std::string number) {
        return formatText("%g", std::strtod(number.c_str(), nullptr));
      };
      return formatText(tr("%s: %s is not from %s to %s"), what.substr(0, colon).c_str(),
                        what.substr(colon + 8, range - colon - 8).c_str(),
                        shortest(what.substr(range + 14, to - range - 14)).c_str(),
                        shortest(what.substr(to + 4)).c_str());
    }
  }
  if (isA<CLI::ExcludesError>(error)) {
    const auto excludes = what.find(" excludes ");
    if (excludes != std::string::npos) {
      return formatText(tr("%s and %s exclude each other"), what.substr(0, excludes).c_str(),
                        what.substr(excludes + 10).c_str());
    }
  }
  if (isA<CLI::ArgumentMismatch>(error) && what.find(" missing") != std::string::npos) {
    return formatText(tr("%s needs its value"), what.substr(0, what.find(':')).c_str());
  }
  if (isA<CLI::ArgumentMismatch>(error)) {
    // "NAME: At least 2 required but received 1" (or "Expected 2 ...").
    const auto colon = what.find(": "), received = what.find(" required but received ");
    if (colon != std::string::npos && received != std::string::npos && received > colon) {
      const std::string needed = what.substr(colon + 2, received - colon - 2);
      const std::string count = needed.substr(needed.find_last_of(' ') + 1);
      return formatText(tr("%s: %s needed, %s given"), what.substr(0, colon).c_str(), count.c_str(),
                        what.substr(received + 23).c_str());
    }
  }
  if (isA<CLI::RequiredError>(error)) {
    const auto required = what.find(" is required");
    if (required != std::string::npos) {
      return formatText(tr("%s is needed"), what.substr(0, required).c_str());
    }
  }
  return what;
}

}  // namespace cuchilla::report
