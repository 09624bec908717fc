// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The map subcommand of cuchilla-report:
//   map PICTURES.toml [--format text|json] [--plot FILE.png|svg|pdf] [--grid FILE.csv]
//     the whole surface's map from two series of pictures, the knife's edge vertical for
//     one and horizontal (knife = 90) for the other: its Zernike terms, astigmatism, P-V,
//     RMS and Strehl ratio (docs/map.md)
// and the exact 3D picture that simulate draws for a surface with Zernike terms or for the
// knife turned.
#include <CLI/CLI.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/Optics.h"
#include "analysis/Raster.h"
#include "analysis/Simulator.h"
#include "report/model/TestInput.h"
#include "report/readers/SurfaceTable.h"

namespace cuchilla::report {

class MapCommand {
 public:
  explicit MapCommand(CLI::App& app);
  bool parsed() const;
  int run(std::ostream& out, std::ostream& err) const;

 private:
  CLI::App* map_;
  std::string file_, format_ = "text", plot_, grid_;
};

// The picture of the surface (of revolution, plus the Zernike terms in surface nm) traced in
// three dimensions, the knife's edge at knifeDegrees.
analysis::Raster simulateSurface(const analysis::Surface& revolution, analysis::Source source,
                                 Units units, const std::vector<SurfaceTerm>& terms,
                                 const analysis::Scene& scene, double position, double knifeDegrees,
                                 bool withdrawn);

}  // namespace cuchilla::report
