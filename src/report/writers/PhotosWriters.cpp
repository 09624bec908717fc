// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/writers/PhotosWriters.h"

#include <nlohmann/json.hpp>
#include <sstream>

#include "report/messages/Messages.h"
#include "report/writers/Format.h"
#include "report/writers/Writers.h"

namespace cuchilla::report {

namespace {

std::string tomlString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

void writePhotosText(const PhotoReadings& found, const Report& report, std::ostream& out) {
  const Units units = report.input.units;
  out << fillNamed(tr("Disc: centre ({x}, {y}), radius {r} pixels"),
                   {{"x", format("%.2f", found.discX)},
                    {"y", format("%.2f", found.discY)},
                    {"r", format("%.2f", found.discRadius)}})
      << "\n";
  if (found.tiltSaid) {
    out << fillNamed(tr("The camera is tilted {tilt}° about an axis at {axis}° (the disc's radius "
                        "across it {minor} pixels): the mask follows the ellipse"),
                     {{"tilt", format("%.1f", found.tiltDegrees)},
                      {"axis", format("%.0f", found.tiltAxisDegrees)},
                      {"minor", format("%.2f", found.minorRadius)}})
        << "\n";
  }
  if (found.tone.found) {
    const PhotoReadings::Tone& t = found.tone;
    const std::string parameter = format("%.2f", t.parameter);
    const std::string curve = t.curve == "gamma"
                                  ? fillNamed(tr("a power law of exponent {g}"), {{"g", parameter}})
                              : t.curve == "s-curve" ? fillNamed(tr("the sRGB curve under a "
                                                                    "contrast of slope {c}"),
                                                                 {{"c", parameter}})
                              : t.curve == "srgb"    ? tr("the sRGB curve")
                                                     : tr("linear");
    out << fillNamed(tr("Tone curve found in the pictures: {curve} (the window pairs' sums flat "
                        "within {misfit} %)"),
                     {{"curve", curve}, {"misfit", format("%.2f", 100 * t.misfit)}})
        << "\n";
  }
  if (found.ghost.found) {
    out << fillNamed(tr("A ghost reflection found in the reference: {share} % of the light, "
                        "displaced by ({x}, {y}) pixels; taken out of every picture's light"),
                     {{"share", format("%.1f", 100 * found.ghost.share)},
                      {"x", format("%.1f", found.ghost.x)},
                      {"y", format("%.1f", found.ghost.y)}})
        << "\n";
  }
  out << "\n";
  out << tr("Readings found in the pictures") << " (" << unitName(units) << "):\n";
  for (const PhotoReadings::Zone& z : found.zones) {
    out << "  " << tr("zone") << " " << z.zone << ": " << lengthText(z.reading, units) << " ± "
        << lengthText(z.uncertainty, units) << "  (";
    for (std::size_t k = 0; k < z.picturesUsed.size(); ++k)
      out << (k ? ", " : "") << z.picturesUsed[k];
    out << ")\n";
  }
  bool flagged = false;
  for (const PhotoReadings::Picture& p : found.pictures) {
    if (p.reason.empty()) continue;
    if (!flagged) out << "\n" << tr("Pictures not like the others") << ":\n";
    flagged = true;
    out << "  " << p.file << ": " << p.reason << " ("
        << (p.used ? tr("kept in the fits") : tr("left out")) << ")\n";
  }
  out << "\n";
  writeText(report, out);
}

void writePhotosJson(const PhotoReadings& found, const Report& report, std::ostream& out) {
  nlohmann::ordered_json doc;
  doc["format"] = "cuchilla-photos";
  doc["version"] = 1;
  doc["disc"] = {{"x", found.discX},
                 {"y", found.discY},
                 {"radius", found.discRadius},
                 {"minor_radius", found.minorRadius},
                 {"tilt_degrees", found.tiltDegrees},
                 {"tilt_axis_degrees", found.tiltAxisDegrees}};
  if (found.tone.found) {
    nlohmann::ordered_json tone = {{"curve", found.tone.curve}};
    if (found.tone.curve == "gamma") tone["gamma"] = found.tone.parameter;
    if (found.tone.curve == "s-curve") tone["contrast"] = found.tone.parameter;
    tone["misfit"] = found.tone.misfit;
    doc["tone"] = tone;
  }
  if (found.ghost.found) {
    doc["ghost"] = {{"share", found.ghost.share}, {"x", found.ghost.x}, {"y", found.ghost.y}};
  }
  doc["zones"] = nlohmann::ordered_json::array();
  for (const PhotoReadings::Zone& z : found.zones) {
    doc["zones"].push_back({{"zone", z.zone},
                            {"reading", z.reading},
                            {"uncertainty", z.uncertainty},
                            {"pictures_used", z.picturesUsed}});
  }
  doc["pictures"] = nlohmann::ordered_json::array();
  for (const PhotoReadings::Picture& p : found.pictures) {
    doc["pictures"].push_back({{"file", p.file},
                               {"used", p.used},
                               {"reason", p.reason.empty() ? nlohmann::ordered_json()
                                                           : nlohmann::ordered_json(p.reason)}});
  }
  doc["report"] = nlohmann::ordered_json::parse(jsonReport(report));
  out << doc.dump(2) << "\n";
}

std::string tomlTest(const TestInput& test, const std::vector<double>& readings) {
  std::ostringstream out;
  const auto value = [](double v) { return format("%.17g", v); };
  out << "# The readings found in the pictures by cuchilla-report photos.\n";
  out << "units = " << tomlString(test.units == Units::Inches ? "in" : "mm") << "\n";
  out << "diameter = " << value(test.diameter) << "\n";
  out << "radius_of_curvature = " << value(test.radiusOfCurvature) << "\n";
  out << "conic = " << value(test.conic) << "\n";
  out << "source = " << tomlString(test.source == Source::Fixed ? "fixed" : "moving") << "\n";
  out << "inner_edge = " << value(test.innerEdge) << "\n";
  out << "edges = [";
  for (std::size_t i = 0; i < test.edges.size(); ++i)
    out << (i ? ", " : "") << value(test.edges[i]);
  out << "]\nwavelength_nm = " << value(test.wavelengthNm) << "\n";
  if (test.zoneRadius) {
    const ZoneRadius radius = *test.zoneRadius;
    out << "# The radius each reading belongs to, as the pictures were read.\nzone_radius = "
        << tomlString(radius == ZoneRadius::Rms       ? "rms"
                      : radius == ZoneRadius::Balance ? "balance"
                                                      : "mid")
        << "\n";
  }
  if (!test.readingUncertainty.empty()) {
    out << "# Each reading's standard uncertainty, found with it.\nreading_uncertainty = [";
    for (std::size_t i = 0; i < test.readingUncertainty.size(); ++i)
      out << (i ? ", " : "") << value(test.readingUncertainty[i]);
    out << "]\n";
  }
  out << "\n[[readings]]\nname = " << tomlString("pictures") << "\nvalues = [";
  for (std::size_t i = 0; i < readings.size(); ++i) out << (i ? ", " : "") << value(readings[i]);
  out << "]\n";
  return out.str();
}

}  // namespace cuchilla::report
