// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis of pictures over random simulated mirrors under every camera condition
// (tests/analysis/CameraConditions.h): for each, the error's median, 95th percentile and
// worst in micrometres, the zones and mirrors refused with their causes, and the share of
// zones within two stated standard uncertainties, as a Markdown table.
//   photo_table [--mirrors N] [--seed S] [--jobs J] [--only TEXT]... [--pictures DIR]
// --pictures writes the first mirror's reference and middle picture of every condition
// into DIR, to be looked at.
// (scripts/photo-table.sh runs it.)
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "CameraConditions.h"

namespace {

void writePictures(const cuchilla::analysis::Condition& condition, std::uint32_t seed,
                   const std::string& folder) {
  using namespace cuchilla::analysis;
  SeriesConditions c;
  condition.set(c);
  std::mt19937 rng(seed);
  const SimulatedMirror m = conditionMirror(c, rng);
  const SimulatedSeries s = cameraSeries(m, c, rng);
  std::string name;
  for (char ch : condition.name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '-';
  const auto write = [&](const Raster& r, const std::string& suffix) {
    const std::vector<std::uint8_t> bytes = cuchilla::images::encodePng(r);
    std::ofstream(folder + "/" + name + suffix, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  };
  write(s.reference, "-reference.png");
  write(s.pictures[s.pictures.size() / 2], "-middle.png");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace cuchilla::analysis;
  int mirrors = 20, jobs = 4;
  std::uint32_t seed = 2027;
  std::vector<std::string> only;
  std::string pictures;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--mirrors" && hasValue) {
      mirrors = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--seed" && hasValue) {
      seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--jobs" && hasValue) {
      jobs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--pictures" && hasValue) {
      pictures = argv[++i];
    } else if (arg == "--only" && hasValue) {
      only.push_back(argv[++i]);
    } else {
      std::fprintf(stderr,
                   "usage: photo_table [--mirrors N] [--seed S] [--jobs J] [--only TEXT]... "
                   "[--pictures DIR]\n");
      return 2;
    }
  }
  std::printf("%d random mirrors per condition (seed %u); errors in um\n\n", mirrors, seed);
  std::printf("| condition | zones read | median | p95 | worst | within 2 sigma | refused |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  for (const Condition& condition : cameraConditions()) {
    bool wanted = only.empty();
    for (const std::string& text : only) wanted |= condition.name.find(text) != std::string::npos;
    if (!wanted) continue;
    if (!pictures.empty()) writePictures(condition, seed, pictures);
    const auto start = std::chrono::steady_clock::now();
    const ConditionResult r = runCondition(condition, mirrors, seed, jobs);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string refused = r.refusedZones == 0 ? "none"
                                              : std::to_string(r.refusedMirrors) + " of " +
                                                    std::to_string(r.mirrors) + " mirrors, " +
                                                    std::to_string(r.refusedZones) + " zones:";
    for (const auto& [cause, n] : r.causes) refused += " " + cause + " x" + std::to_string(n);
    std::printf("| %s | %d | %.1f | %.1f | %.1f | %.1f %% | %s |\n", condition.name.c_str(),
                r.zones, r.median(), r.p95(), r.worst(), r.coverage(), refused.c_str());
    std::fprintf(stderr, "%s: %.1f s\n", condition.name.c_str(), seconds);
    std::fflush(stdout);
  }
  return 0;
}
