// SPDX-License-Identifier: GPL-3.0-or-later
// Each picture checked against the others: one that does not fit is flagged with its
// reason and left out of the fits (unless kept), and the readings stay those of the clean
// series.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "CameraConditions.h"
#include "SimulatedMirrors.h"

namespace cuchilla::analysis {
namespace {

using Flag = PictureCheck::Flag;

// A 200 mm f/5 paraboloid, three zones, small noisy pictures from 0 to 2.5 mm, each picture
// drawn with its number (from 1) as its noise's seed, the reference with the last one's.
SeriesSetUp noisySetUp() {
  SeriesSetUp s = smallSetUp();
  s.noise = 1;
  return s;
}

struct Series : SimulatedSeries {
  SimulatedMirror mirror = smallMirror();
  Optics optics{mirror.surface, mirror.source};
  Scene scene = sceneOf(noisySetUp());
  Series() {
    std::vector<double> at = positionsEvery(0, 2.5, 0.1);
    const auto count = static_cast<std::uint32_t>(at.size());
    std::uint32_t number = 0;
    static_cast<SimulatedSeries&>(*this) = drawSeries(
        scene.disc, std::move(at),
        [&](double p, bool withdrawn) {
          scene.seed = withdrawn ? count : ++number;
          return simulate(optics, scene, p, withdrawn);
        },
        [](Raster r) { return r; });
  }
  AnalysisRequest request() const { return requestFor(mirror, *this); }
  std::size_t at(double position) const {
    return static_cast<std::size_t>(
        std::find_if(positions.begin(), positions.end(),
                     [&](double p) { return std::abs(p - position) < 1e-9; }) -
        positions.begin());
  }
};

Raster noise(int width, int height) {
  Raster out(width, height, 1);
  std::mt19937 random(5);
  for (auto& v : out.samples) v = static_cast<std::uint8_t>(random() & 0xff);
  return out;
}

TEST(PictureChecks, ACleanSeriesIsUsedWhole) {
  const Series series;
  const Analysis a = analyse(series.request());
  ASSERT_EQ(a.pictures.size(), series.pictures.size());
  for (std::size_t i = 0; i < a.pictures.size(); ++i) {
    EXPECT_EQ(a.pictures[i].flag, Flag::None) << "picture at " << series.positions[i];
    EXPECT_TRUE(a.pictures[i].used);
  }
  EXPECT_EQ(a.zones.size(), 3u);
}

TEST(PictureChecks, ABadPictureIsFlaggedLeftOutAndTheReadingsStay) {
  const Series clean;
  const Analysis before = analyse(clean.request());
  ASSERT_EQ(before.zones.size(), 3u);
  struct Case {
    const char* what;
    double position;  // the picture replaced
    Raster (*draw)(const Series&, double position);
    std::vector<Flag> flags;  // any of these is the right reason
  } cases[] = {
      {"under-exposed",
       1.8,
       [](const Series& s, double p) {
         Scene scene = s.scene;
         scene.camera.gain = 0.2;
         return simulate(s.optics, scene, p);
       },
       {Flag::UnderExposed}},
      {"dark",
       1.9,
       [](const Series& s, double) { return Raster(s.scene.width, s.scene.height, 1); },
       {Flag::UnderExposed}},
      {"blurred",
       1.8,
       [](const Series& s, double p) {
         Scene scene = s.scene;
         scene.camera.blur = 4;
         return simulate(s.optics, scene, p);
       },
       {Flag::Blurred, Flag::OffLine}},
      {"blurred, its rim lit",
       0.2,
       [](const Series& s, double p) {
         Scene scene = s.scene;
         scene.camera.blur = 3;
         return simulate(s.optics, scene, p);
       },
       {Flag::Blurred}},
      {"unrelated: the disc elsewhere",
       1.8,
       [](const Series& s, double p) {
         Scene scene = s.scene;
         scene.disc = {90, 100, 70};
         return simulate(s.optics, scene, p);
       },
       {Flag::NoDisc, Flag::DiscMoved}},
      {"noise",
       1.8,
       [](const Series& s, double) { return noise(s.scene.width, s.scene.height); },
       {Flag::NoDisc}},
      {"noisy",
       1.8,
       [](const Series& s, double p) {
         Scene scene = s.scene;
         scene.noise = 40;
         return simulate(s.optics, scene, p);
       },
       {Flag::Noisy}},
      {"the knife read wrong: at 1.8, taken at 2.2",
       1.8,
       [](const Series& s, double) { return simulate(s.optics, s.scene, 2.2); },
       {Flag::OffLine}},
  };
  for (const Case& c : cases) {
    Series series;
    const std::size_t bad = series.at(c.position);
    series.pictures[bad] = c.draw(series, c.position);
    const Analysis a = analyse(series.request());
    for (std::size_t i = 0; i < a.pictures.size(); ++i) {
      if (i == bad) {
        EXPECT_NE(std::find(c.flags.begin(), c.flags.end(), a.pictures[i].flag), c.flags.end())
            << c.what << ": flagged " << static_cast<int>(a.pictures[i].flag);
        EXPECT_FALSE(a.pictures[i].used) << c.what;
      } else {
        EXPECT_EQ(a.pictures[i].flag, Flag::None)
            << c.what << ": picture at " << series.positions[i];
      }
    }
    ASSERT_EQ(a.zones.size(), 3u) << c.what;
    for (std::size_t z = 0; z < 3; ++z) {
      const ZoneReading& r = a.zones[z];
      EXPECT_EQ(std::count(r.picturesUsed.begin(), r.picturesUsed.end(), static_cast<int>(bad)), 0)
          << c.what;
      EXPECT_NEAR(r.reading, before.zones[z].reading,
                  2 * std::hypot(r.uncertainty, before.zones[z].uncertainty))
          << c.what << ": zone " << r.zone;
    }
  }
}

// Good series whose pictures genuinely differ from one another near a null: a fast mirror,
// whose rim is shaded by the knife and whose contrast bends away from a straight line soon
// past each null, sources whose light fades at their sides, a frame that cuts the disc
// (the target surface given, as the report gives it, for the radii cut). No picture is
// flagged and every zone is read, at the model's readings.
TEST(PictureChecks, GoodSeriesThatDifferNearTheirNullsAreUsedWhole) {
  struct Case {
    const char* what;
    double focalRatio;
    SourceShape source;
    int zones;   // of equal area
    double cut;  // the share of the disc's radius the frame's right edge cuts
  } cases[] = {
      {"f/3.5, a slit", 3.5, SourceShape::Slit, 5, 0},
      {"f/3.5, a slit, 8 zones", 3.5, SourceShape::Slit, 8, 0},
      {"f/3.5, an LED", 3.5, SourceShape::Led, 5, 0},
      {"f/5.5, an LED", 5.5, SourceShape::Led, 5, 0},
      {"f/5.5, a pinhole", 5.5, SourceShape::Pinhole, 5, 0},
      {"f/5.5, the frame cutting 10 % of the radius", 5.5, SourceShape::Slit, 5, 0.1},
  };
  for (const Case& c : cases) {
    const double diameter = 200, rim = diameter / 2;
    const Optics optics{Surface{2 * c.focalRatio * diameter, -1, {}, {}}, Source::Moving};
    Zones zones{0, {}};
    for (int i = 1; i <= c.zones; ++i) zones.edges.push_back(rim * std::sqrt(double(i) / c.zones));
    const std::vector<double> model = optics.readings(zones);
    Scene scene;
    scene.height = 290;
    scene.disc = {171.4, 143.2, 130};
    scene.width =
        c.cut > 0 ? static_cast<int>(scene.disc.x + (1 - c.cut) * scene.disc.radius) : 340;
    scene.mirrorRadius = rim;
    scene.sourceWidth = 0.15;
    scene.sourceShape = c.source;
    scene.knifeLateral = 0.01;
    scene.noise = 2;
    scene.gradient = 0.2;
    std::vector<Raster> pictures;
    std::vector<double> positions;
    const double last = *std::max_element(model.begin(), model.end()) + 0.3;
    for (double p = *std::min_element(model.begin(), model.end()) - 0.3; p <= last; p += 0.1) {
      scene.seed = static_cast<std::uint32_t>(pictures.size() + 1);
      positions.push_back(p);
      pictures.push_back(simulate(optics, scene, p));
    }
    const Raster reference = simulate(optics, scene, 0, true);
    AnalysisRequest request;
    request.zones = zones;
    request.mirrorRadius = rim;
    for (std::size_t i = 0; i < pictures.size(); ++i)
      request.pictures.push_back({&pictures[i], positions[i]});
    request.reference = &reference;
    request.target = &optics;
    const Analysis a = analyse(request);
    for (std::size_t i = 0; i < a.pictures.size(); ++i) {
      EXPECT_EQ(a.pictures[i].flag, Flag::None)
          << c.what << ": picture at " << positions[i] << " (value " << a.pictures[i].value
          << ", typical " << a.pictures[i].typical << ", zone " << a.pictures[i].zone << ")";
    }
    EXPECT_TRUE(a.refused.empty()) << c.what << ": " << a.refused.size() << " zones refused";
    EXPECT_EQ(a.zones.size(), zones.count()) << c.what;
    for (const ZoneReading& r : a.zones) {
      EXPECT_NEAR(r.reading, model[r.zone - 1], 3 * r.uncertainty + 0.002)
          << c.what << ": zone " << r.zone;
    }
  }
}

// Random fast mirrors (their zonal errors shade the rim past the last null, its light
// falling slowly inside and fast at the edge: no blur), drawn as the camera table draws
// them on a small disc: no picture flagged, every zone read.
TEST(PictureChecks, FastRandomMirrorsAreUsedWhole) {
  SeriesConditions conditions;
  conditions.focalRatio = 3.5;
  conditions.discDiameter = 260;
  for (const std::uint32_t seed : {2028u, 2030u}) {
    std::mt19937 rng(seed);
    const SimulatedMirror m = conditionMirror(conditions, rng);
    const SimulatedSeries s = cameraSeries(m, conditions, rng);
    AnalysisRequest request = requestFor(m, s);
    const Optics target(Surface{m.R, -1, {}, {}}, m.source);
    request.target = &target;
    const Analysis a = analyse(request);
    for (std::size_t i = 0; i < a.pictures.size(); ++i) {
      EXPECT_EQ(a.pictures[i].flag, Flag::None)
          << "mirror " << seed << ": picture at " << s.positions[i] << " (value "
          << a.pictures[i].value << ", typical " << a.pictures[i].typical << ")";
    }
    EXPECT_TRUE(a.refused.empty()) << "mirror " << seed;
    EXPECT_EQ(a.zones.size(), m.readings.size()) << "mirror " << seed;
  }
}

TEST(PictureChecks, AKeptPictureIsFlaggedButUsed) {
  for (const bool all : {false, true}) {
    Series series;
    const std::size_t bad = series.at(1.8);
    Scene scene = series.scene;
    scene.camera.gain = 0.2;
    series.pictures[bad] = simulate(series.optics, scene, 1.8);
    AnalysisRequest request = series.request();
    if (all) {
      request.keepAll = true;
    } else {
      request.kept = {static_cast<int>(bad)};
    }
    const Analysis a = analyse(request);
    EXPECT_EQ(a.pictures[bad].flag, Flag::UnderExposed);
    EXPECT_TRUE(a.pictures[bad].used);
    const auto& used = a.zones.back().picturesUsed;
    EXPECT_NE(std::find(used.begin(), used.end(), static_cast<int>(bad)), used.end());
  }
}

TEST(PictureChecks, APictureOfAnotherSizeIsNamedAndTheOthersRead) {
  Series series;
  const std::size_t odd = series.at(1.0);
  series.pictures[odd] = Raster(100, 80, 1);
  AnalysisRequest request = series.request();
  request.keepAll = true;  // kept or not, it cannot be measured
  const Analysis a = analyse(request);
  EXPECT_EQ(a.pictures[odd].flag, Flag::OtherSize);
  EXPECT_FALSE(a.pictures[odd].used);
  EXPECT_EQ(a.pictures[odd].value, 100);
  EXPECT_EQ(a.pictures[odd].typical, 80);
  EXPECT_EQ(a.zones.size(), 3u);
}

}  // namespace
}  // namespace cuchilla::analysis
