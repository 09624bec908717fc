// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/writers/MapWriters.h"

#include <cmath>
#include <cstdio>

#include "analysis/Zernike.h"
#include "report/messages/Messages.h"
#include "report/writers/Format.h"

namespace cuchilla::report {

namespace {

constexpr const char* N_(const char* msgid) {
  return msgid;
}

// The terms' names as the analysis gives them (zernikeName), marked for translation.
constexpr const char* kTermNames[] = {N_("piston"),
                                      N_("tilt x"),
                                      N_("tilt y"),
                                      N_("focus"),
                                      N_("astigmatism 45°"),
                                      N_("astigmatism 0°"),
                                      N_("coma y"),
                                      N_("coma x"),
                                      N_("trefoil 30°"),
                                      N_("trefoil 0°"),
                                      N_("spherical"),
                                      N_("secondary astigmatism 0°"),
                                      N_("secondary astigmatism 45°"),
                                      N_("quadrafoil 0°"),
                                      N_("quadrafoil 22.5°"),
                                      N_("secondary coma x"),
                                      N_("secondary coma y"),
                                      N_("secondary trefoil 0°"),
                                      N_("secondary trefoil 30°"),
                                      N_("pentafoil 0°"),
                                      N_("pentafoil 18°"),
                                      N_("secondary spherical"),
                                      N_("tertiary astigmatism 45°"),
                                      N_("tertiary astigmatism 0°"),
                                      N_("secondary quadrafoil 22.5°"),
                                      N_("secondary quadrafoil 0°"),
                                      N_("hexafoil 15°"),
                                      N_("hexafoil 0°"),
                                      N_("tertiary coma y"),
                                      N_("tertiary coma x"),
                                      N_("tertiary trefoil 30°"),
                                      N_("tertiary trefoil 0°"),
                                      N_("secondary pentafoil 18°"),
                                      N_("secondary pentafoil 0°"),
                                      N_("heptafoil 12.9°"),
                                      N_("heptafoil 0°"),
                                      N_("tertiary spherical")};
static_assert(sizeof kTermNames / sizeof kTermNames[0] == analysis::kMaxNoll);

// `value` with `decimals` decimals, its sign kept when it rounds to zero (-0.00).
std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

void mapInto(MapResult& result, const analysis::MapRequest& request, analysis::MapRequest turned) {
  result.map = analysis::mapSurface(request);
  if (turned.series.empty()) return;
  // The mirror turned on its stand: what turns with it is the mirror's, what stays the
  // stand's or the tester's. The dial's zero, and so the focus, is the same.
  turned.grid = request.grid;
  turned.radiusOfCurvature = request.radiusOfCurvature;
  turned.conic = request.conic;
  turned.source = request.source;
  const analysis::SlopeFit standing = analysis::fitSlopes(request);
  const analysis::SlopeFit turnedFit = analysis::fitSlopes(turned, &standing.z4);
  result.parts = analysis::splitAstigmatism({result.map.zernike[5], result.map.zernike[6]},
                                            turnedFit.astigmatism);
}

const char* mapTermName(int noll) {
  return tr(kTermNames[noll - 1]);
}

nlohmann::ordered_json mapJson(const MapResult& r) {
  const analysis::SurfaceMap& m = r.map;
  nlohmann::ordered_json doc;
  doc["format"] = "cuchilla-map";
  doc["version"] = 1;
  doc["disc"] = {{"x", r.disc.x}, {"y", r.disc.y}, {"radius", r.disc.radius}};
  doc["cell_mm"] = m.cell * r.mmPerUnit;
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (int j = 0; j < m.across; ++j) {
    nlohmann::ordered_json row = nlohmann::ordered_json::array();
    for (int i = 0; i < m.across; ++i) {
      const double h = m.heights[j * m.across + i];
      if (std::isfinite(h))
        row.push_back(std::round(h * r.nmPerUnit * 1000) / 1000);
      else
        row.push_back(nullptr);
    }
    rows.push_back(row);
  }
  doc["grid"] = {{"nx", m.across},
                 {"ny", m.across},
                 {"x0", m.x0 * r.mmPerUnit},
                 {"y0", m.x0 * r.mmPerUnit},
                 {"heights_nm", rows}};
  doc["zernike"] = nlohmann::ordered_json::array();
  for (int j = kFirstMapTerm; j <= analysis::kMaxNoll; ++j) {
    const analysis::ZernikeIndex z = analysis::nollIndex(j);
    doc["zernike"].push_back({{"noll", j},
                              {"n", z.n},
                              {"m", z.m},
                              {"name", analysis::zernikeName(j)},
                              {"nm", m.zernike[j] * r.nmPerUnit},
                              {"uncertainty_nm", m.zernikeUncertainty[j] * r.nmPerUnit}});
  }
  if (!m.unreached.empty()) {  // cells left out for want of pictures reaching their nulls
    doc["unreached"] = nlohmann::ordered_json::array();
    for (const analysis::UnreachedCells& u : m.unreached)
      doc["unreached"].push_back({{"knife_deg", u.knifeDegrees},
                                  {"cells", u.cells},
                                  {"side", u.before ? "before" : "past"},
                                  {"position_mm", u.position * r.mmPerUnit}});
  }
  doc["astigmatism"] = {{"nm", m.astigmatism * r.nmPerUnit}, {"axis_deg", m.axisDegrees}};
  if (r.parts) {
    const auto part = [&](const analysis::Astigmatism& a) {
      return nlohmann::ordered_json{{"nm", analysis::astigmatismOf(a.z5, a.z6) * r.nmPerUnit},
                                    {"axis_deg", analysis::astigmatismAxis(a.z5, a.z6)}};
    };
    doc["astigmatism"]["mirror"] = part(r.parts->mirror);
    doc["astigmatism"]["stand"] = part(r.parts->stand);
  }
  doc["pv_nm"] = 2 * m.pv * r.nmPerUnit;
  doc["rms_nm"] = 2 * m.rms * r.nmPerUnit;
  doc["strehl"] = m.strehl;
  doc["profile"] = nlohmann::ordered_json::array();
  for (const analysis::ProfilePoint& p : m.profile)
    doc["profile"].push_back({{"r_mm", p.r * r.mmPerUnit}, {"nm", p.height * r.nmPerUnit}});
  return doc;
}

void writeMapText(const MapResult& r, std::ostream& out) {
  const analysis::SurfaceMap& m = r.map;
  const double k = r.nmPerUnit, lambda = r.wavelengthNm;
  out << formatText(tr("Disc: centre (%s, %s), radius %s pixels"), fixed(r.disc.x, 2).c_str(),
                    fixed(r.disc.y, 2).c_str(), fixed(r.disc.radius, 2).c_str())
      << "\n";
  out << formatText(tr("Map: %d cells across, %s mm each, covering %s %% of the disc"), m.across,
                    fixed(m.cell * r.mmPerUnit, 2).c_str(), fixed(100 * m.coverage, 1).c_str())
      << "\n";
  for (const analysis::UnreachedCells& u : m.unreached) {
    out << formatText(u.before ? tr("  %d cells not reached with the knife at %s°: their nulls lie "
                                    "before %s mm, before the pictures")
                               : tr("  %d cells not reached with the knife at %s°: their nulls lie "
                                    "past %s mm, past the pictures"),
                      u.cells, fixed(u.knifeDegrees, 0).c_str(),
                      fixed(u.position * r.mmPerUnit, 2).c_str())
        << "\n";
  }
  out << "\n";
  const auto waves = [&](double nm) { return fixed(nm / lambda, 3); };
  out << formatText(tr("Surface:   P-V %s ± %s nm, RMS %s ± %s nm"), fixed(m.pv * k, 1).c_str(),
                    fixed(m.pvUncertainty * k, 1).c_str(), fixed(m.rms * k, 1).c_str(),
                    fixed(m.rmsUncertainty * k, 1).c_str())
      << "\n";
  out << formatText(tr("Wavefront: P-V %s nm (%s wave), RMS %s nm (%s wave), Strehl %s ± %s"),
                    fixed(2 * m.pv * k, 1).c_str(), waves(2 * m.pv * k).c_str(),
                    fixed(2 * m.rms * k, 1).c_str(), waves(2 * m.rms * k).c_str(),
                    fixed(m.strehl, 3).c_str(), fixed(m.strehlUncertainty, 3).c_str())
      << "\n";
  out << formatText(tr("Astigmatism: %s nm at %s° (wavefront P-V; ± %s nm, ± %s°)"),
                    fixed(m.astigmatism * k, 1).c_str(), fixed(m.axisDegrees, 1).c_str(),
                    fixed(m.astigmatismUncertainty * k, 1).c_str(),
                    fixed(m.axisUncertainty, 1).c_str())
      << "\n";
  if (r.parts) {
    const auto part = [&](const char* text, const analysis::Astigmatism& a) {
      out << formatText(text, fixed(analysis::astigmatismOf(a.z5, a.z6) * k, 1).c_str(),
                        fixed(analysis::astigmatismAxis(a.z5, a.z6), 1).c_str())
          << "\n";
    };
    part(tr("  turning with the mirror (the mirror's): %s nm at %s°"), r.parts->mirror);
    part(tr("  staying when it turns (the stand's or the tester's): %s nm at %s°"), r.parts->stand);
  }
  out << "\n";
  out << tr("Zernike terms of the surface (Noll's order; piston, tilt and focus removed):") << "\n";
  out << "  " << tr("  j   n   m  name                             nm     waves        ±") << "\n";
  for (int j = kFirstMapTerm; j <= analysis::kMaxNoll; ++j) {
    const analysis::ZernikeIndex z = analysis::nollIndex(j);
    std::string name = mapTermName(j);
    // Pad by characters, not bytes: the names hold a degree sign.
    std::size_t shown = 0;
    for (unsigned char c : name) shown += (c & 0xC0) != 0x80;
    if (shown < 28) name.append(28 - shown, ' ');
    char line[160];
    std::snprintf(line, sizeof line, "  %3d %3d %3d  %s %9s %9s %8s", j, z.n, z.m, name.c_str(),
                  fixed(m.zernike[j] * k, 2).c_str(), fixed(m.zernike[j] * k / lambda, 4).c_str(),
                  fixed(m.zernikeUncertainty[j] * k, 2).c_str());
    out << line << "\n";
  }
  out << "\n" << tr("Profile, the map's symmetric part (mm, surface nm):") << "\n";
  for (const analysis::ProfilePoint& p : m.profile) {
    out << "  " << fixed(p.r * r.mmPerUnit, 1) << "  " << fixed(p.height * k, 2) << "\n";
  }
}

std::string gridCsv(const MapResult& r) {
  const analysis::SurfaceMap& m = r.map;
  std::string out = "x_mm,y_mm,height_nm\n";
  for (int j = 0; j < m.across; ++j) {
    for (int i = 0; i < m.across; ++i) {
      const double h = m.heights[j * m.across + i];
      if (!std::isfinite(h)) continue;
      out += fixed((m.x0 + i * m.cell) * r.mmPerUnit, 3) + "," +
             fixed((m.x0 + j * m.cell) * r.mmPerUnit, 3) + "," + fixed(h * r.nmPerUnit, 3) + "\n";
    }
  }
  return out;
}

MapPicture mapPicture(const MapResult& r) {
  const analysis::SurfaceMap& m = r.map;
  MapPicture p;
  p.across = m.across;
  p.x0 = m.x0 * r.mmPerUnit;
  p.cell = m.cell * r.mmPerUnit;
  for (double h : m.heights) p.heights.push_back(h * r.nmPerUnit);
  p.astigmatismNm = m.astigmatism * r.nmPerUnit;
  p.axisDegrees = m.axisDegrees;
  p.pvNm = 2 * m.pv * r.nmPerUnit;
  p.rmsNm = 2 * m.rms * r.nmPerUnit;
  p.wavelengthNm = r.wavelengthNm;
  return p;
}

}  // namespace cuchilla::report
