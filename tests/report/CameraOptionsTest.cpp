// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated camera's settings as cuchilla-report simulate --camera takes them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "report/cli/CameraOptions.h"

namespace cuchilla::report {
namespace {

using analysis::Scene;

// Each row starts from a default Scene, so a value left by one row can't satisfy the next. The
// accessors turn every field into a double; the enumeration rows give 1 when the field holds the
// wanted choice and 0 otherwise.
TEST(CameraOptions, EachKeySetsItsSetting) {
  // Angles are typed in degrees and held in radians: tilt=10 must read back as about 0.1745.
  const double degree = M_PI / 180;
  struct Case {
    const char* assignment;
    std::function<double(const Scene&)> value;
    double expected;
  } cases[] = {
      {"tone=srgb", [](const Scene& s) { return double(s.camera.tone == analysis::Tone::Srgb); },
       1},
      {"tone=s-curve",
       [](const Scene& s) { return double(s.camera.tone == analysis::Tone::SCurve); }, 1},
      {"gamma=1.8", [](const Scene& s) { return s.camera.gamma; }, 1.8},
      {"gain=1.1", [](const Scene& s) { return s.camera.gain; }, 1.1},
      {"white=200", [](const Scene& s) { return s.camera.white; }, 200},
      {"blur=1.5", [](const Scene& s) { return s.camera.blur; }, 1.5},
      {"dust=40", [](const Scene& s) { return double(s.camera.dust); }, 40},
      {"ghost=0.05", [](const Scene& s) { return s.camera.ghost; }, 0.05},
      {"tilt=10", [](const Scene& s) { return s.camera.tilt; }, 10 * degree},
      {"distance=16", [](const Scene& s) { return s.camera.distance; }, 16},
      {"knife_angle=-3", [](const Scene& s) { return s.knifeAngle; }, -3 * degree},
      {"tint_b=0.7", [](const Scene& s) { return s.camera.tint[2]; }, 0.7},
      {"source=led",
       [](const Scene& s) { return double(s.sourceShape == analysis::SourceShape::Led); }, 1},
      {"noise=3", [](const Scene& s) { return s.noise; }, 3},
      {"seed=12", [](const Scene& s) { return double(s.seed); }, 12},
      {"disc_x=900.5", [](const Scene& s) { return s.disc.x; }, 900.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assignment);
    Scene scene;
    EXPECT_EQ(setCameraOption(scene, c.assignment), "");
    // The tolerance covers rounding in the degree conversion; an angle left in degrees would miss
    // by far more.
    EXPECT_NEAR(c.value(scene), c.expected, 1e-12);
  }
}

TEST(CameraOptions, RefusesWhatIsNotASetting) {
  struct Case {
    const char* assignment;
    const char* problem;
  } cases[] = {
      {"blur", "blur: must be KEY=VALUE"},
      {"blurry=3", "blurry: no such key"},
      {"blur=-1", "blur: must be a number from 0 to 100"},
      {"blur=3px", "blur: must be a number from 0 to 100"},
      {"blur=nan", "blur: must be a number from 0 to 100"},
      {"tilt=85", "tilt: must be a number from 0 to 80"},
      {"tone=film", "tone: must be one of linear, srgb, gamma, s-curve"},
      {"source=", "source: must be one of slit, pinhole, led"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assignment);
    Scene scene;
    // Copied before the call, so the comparison below holds whatever the defaults are.
    const Scene before = scene;
    const std::string problem = setCameraOption(scene, c.assignment);
    // rfind from position 0 can match only at the start, so this is a starts-with test: the
    // message must open with the key and the reason, and may go on after them.
    EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
    // The refused numbers aim at these two fields: blur=3px must not leave behind the 3 that can
    // be read before the suffix.
    EXPECT_EQ(scene.camera.blur, before.camera.blur);
    EXPECT_EQ(scene.camera.tilt, before.camera.tilt);
  }
}

}  // namespace
}  // namespace cuchilla::report
