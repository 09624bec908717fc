// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/messages/AnalysisMessage.h"

#include <cstdio>

#include "report/messages/Messages.h"

namespace cuchilla::report {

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
      {"share", std::to_string(static_cast<int>(100 * e.share() + 0.5))},
      {"unit", unit}};
  switch (e.kind()) {
    case Kind::SizesDiffer:
      return fillNamed(tr("{picture}: not the size of the other pictures"), values);
    case Kind::NoDisc:
      return fillNamed(tr("{picture}: no mirror found (give disc = { x, y, radius })"), values);
    case Kind::NoPictures:
      return tr("needs at least two pictures with a knife position");
    case Kind::AllPast:
      return fillNamed(tr("zone {zone}: every picture is past its null; add pictures before "
                          "{to} {unit}"),
                       values);
    case Kind::AllBefore:
      return fillNamed(tr("zone {zone}: every picture is before its null; add pictures past "
                          "{from} {unit}"),
                       values);
    case Kind::CutByFrame:
      return fillNamed(tr("zone {zone}: {share} % of its windows outside the picture; frame the "
                          "whole mirror"),
                       values);
    case Kind::OverExposed:
      return fillNamed(tr("zone {zone}: the reference is white over its windows; lower the "
                          "exposure or lock it"),
                       values);
    case Kind::DiscOutside:
      return tr(
          "disc: does not lie in the pictures: its centre must be in them, its radius "
          "from 1 pixel to their diagonal");
    case Kind::TooFewUsable:
      return fillNamed(tr("zone {zone}: too few usable pictures about its null; add pictures "
                          "between {from} and {to} {unit}"),
                       values);
  }
  return e.what();
}

std::string pictureCheckMessage(const analysis::PictureCheck& c) {
  using Flag = analysis::PictureCheck::Flag;
  const auto number = [](double v, const char* f) {
    char text[32];
    std::snprintf(text, sizeof text, f, v);
    return std::string(text);
  };
  const std::vector<std::pair<std::string, std::string>> values = {
      {"value", number(c.value, "%.1f")},       {"typical", number(c.typical, "%.1f")},
      {"width", number(c.value, "%.0f")},       {"height", number(c.typical, "%.0f")},
      {"share", number(100 * c.value, "%.0f")}, {"zone", std::to_string(c.zone)}};
  switch (c.flag) {
    case Flag::None:
      return {};
    case Flag::OtherSize:
      return fillNamed(tr("{width}x{height} pixels, not the size of the other pictures"), values);
    case Flag::NoDisc:
      return fillNamed(tr("not a picture of the mirror: its dark ground at {value} against the "
                          "others' {typical}"),
                       values);
    case Flag::DiscMoved:
      return fillNamed(tr("the mirror is not where the other pictures show it ({value} pixels "
                          "off)"),
                       values);
    case Flag::UnderExposed:
      return fillNamed(tr("under-exposed: {share} % of the others' light; lock the exposure"),
                       values);
    case Flag::OverExposed:
      return fillNamed(tr("over-exposed: {share} % of the others' light; lock the exposure"),
                       values);
    case Flag::Noisy:
      return fillNamed(tr("noisy: its dark ground scatters by {value} grey levels, the others' by "
                          "{typical}"),
                       values);
    case Flag::Blurred:
      return fillNamed(tr("blurred: the mirror's edge {value} pixels wide, the others' {typical}"),
                       values);
    case Flag::OffLine:
      return fillNamed(tr("zone {zone}'s balance off the line through the other pictures ({value} "
                          "times its allowance): is its knife position right?"),
                       values);
  }
  return {};
}

}  // namespace cuchilla::report
