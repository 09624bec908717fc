// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/messages/AnalysisMessage.h"

#include "report/messages/Messages.h"

namespace cuchilla::report {

std::string fillNamed(std::string text,
                      const std::vector<std::pair<std::string, std::string>>& values) {
  for (const auto& [name, value] : values) {
    const std::string key = "{" + name + "}";
    for (std::size_t at; (at = text.find(key)) != std::string::npos;)
      text.replace(at, key.size(), value);
  }
  return text;
}

std::string analysisMessage(const analysis::AnalysisError& e, const std::vector<std::string>& files,
                            const std::string& referenceFile, const std::string& from,
                            const std::string& to, const std::string& unit) {
  using Kind = analysis::AnalysisError::Kind;
  const std::string picture = e.picture() >= 0 && e.picture() < static_cast<int>(files.size())
                                  ? files[e.picture()]
                                  : referenceFile;
  const std::vector<std::pair<std::string, std::string>> values = {
      {"zone", std::to_string(e.zone())},
      {"picture", picture},
      {"from", from},
      {"to", to},
      {"unit", unit}};
  switch (e.kind()) {
    case Kind::SizesDiffer:
      return fillNamed(tr("{picture}: not the size of the other pictures"), values);
    case Kind::NoDisc:
      return fillNamed(tr("{picture}: no mirror found (give disc = { x, y, radius })"), values);
    case Kind::NoPictures:
      return tr("needs at least two pictures with a knife position");
    case Kind::AllPast:
      return fillNamed(tr("zone {zone}: every picture is past its null; add pictures between "
                          "{from} and {to} {unit}"),
                       values);
    case Kind::AllBefore:
      return fillNamed(tr("zone {zone}: every picture is before its null; add pictures between "
                          "{from} and {to} {unit}"),
                       values);
    case Kind::TooFewUsable:
      return fillNamed(tr("zone {zone}: too few usable pictures about its null; add pictures "
                          "between {from} and {to} {unit}"),
                       values);
  }
  return e.what();
}

}  // namespace cuchilla::report
