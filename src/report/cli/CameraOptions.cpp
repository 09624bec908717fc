// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/cli/CameraOptions.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "report/messages/Messages.h"

namespace cuchilla::report {

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;

std::optional<double> number(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || at != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// A number within [low, high], else nothing.
std::function<std::string(const std::string&)> within(double& target, double low, double high,
                                                      double scale = 1) {
  return [&target, low, high, scale](const std::string& text) -> std::string {
    const std::optional<double> v = number(text);
    if (!v || *v < low || *v > high) {
      return formatText(tr("must be a number from %g to %g"), low, high);
    }
    target = *v * scale;
    return {};
  };
}

template <typename Enum>
std::function<std::string(const std::string&)> oneOf(
    Enum& target, std::vector<std::pair<std::string, Enum>> names) {
  return [&target, names](const std::string& text) -> std::string {
    std::string list;
    for (const auto& [name, value] : names) {
      if (name == text) {
        target = value;
        return {};
      }
      list += (list.empty() ? "" : ", ") + name;
    }
    return formatText(tr("must be one of %s"), list.c_str());
  };
}

}  // namespace

std::string setCameraOption(analysis::Scene& scene, const std::string& assignment) {
  using analysis::SourceShape;
  using analysis::Tone;
  analysis::Camera& c = scene.camera;
  const double big = 1e9;
  double dust = 0, seed = 0, dustSeed = 0;
  const std::map<std::string, std::function<std::string(const std::string&)>> keys = {
      {"tone", oneOf(c.tone, std::vector<std::pair<std::string, Tone>>{{"linear", Tone::Linear},
                                                                       {"srgb", Tone::Srgb},
                                                                       {"gamma", Tone::Gamma},
                                                                       {"s-curve", Tone::SCurve}})},
      {"gamma", within(c.gamma, 0.2, 5)},
      {"contrast", within(c.contrast, 0.1, 30)},
      {"gain", within(c.gain, 0.01, 100)},
      {"white", within(c.white, 1, big)},
      {"blur", within(c.blur, 0, 100)},
      {"vignette", within(c.vignette, 0, 1)},
      {"hot_spot", within(c.hotSpot, 0, 10)},
      {"hot_spot_x", within(c.hotSpotX, -10, 10)},
      {"hot_spot_y", within(c.hotSpotY, -10, 10)},
      {"hot_spot_width", within(c.hotSpotWidth, 0.01, 10)},
      {"dust", within(dust, 0, 100000)},
      {"dust_seed", within(dustSeed, 0, 4294967295.0)},
      {"ghost", within(c.ghost, 0, 1)},
      {"ghost_x", within(c.ghostX, -10, 10)},
      {"ghost_y", within(c.ghostY, -10, 10)},
      {"rim_glow", within(c.rimGlow, 0, 10)},
      {"rim_glow_width", within(c.rimGlowWidth, 0.1, 1000)},
      {"rim_fringes", within(c.rimFringes, 0, 1)},
      {"rim_fringe_period", within(c.rimFringePeriod, 0.5, 1000)},
      {"tilt", within(c.tilt, 0, 80, kDegree)},
      {"tilt_axis", within(c.tiltAxis, -360, 360, kDegree)},
      {"distance", within(c.distance, 0, big)},
      {"tint_r", within(c.tint[0], 0.01, 10)},
      {"tint_g", within(c.tint[1], 0.01, 10)},
      {"tint_b", within(c.tint[2], 0.01, 10)},
      {"source",
       oneOf(scene.sourceShape,
             std::vector<std::pair<std::string, SourceShape>>{{"slit", SourceShape::Slit},
                                                              {"pinhole", SourceShape::Pinhole},
                                                              {"led", SourceShape::Led}})},
      {"knife_angle", within(scene.knifeAngle, -90, 90, kDegree)},
      {"knife_lateral", within(scene.knifeLateral, -big, big)},
      {"gradient", within(scene.gradient, 0, 2)},
      {"gradient_angle", within(scene.gradientAngle, -360, 360, kDegree)},
      {"noise", within(scene.noise, 0, 255)},
      {"background", within(scene.background, 0, 255)},
      {"brightness", within(scene.brightness, 0, big)},
      {"seed", within(seed, 0, 4294967295.0)},
      {"disc_x", within(scene.disc.x, -big, big)},
      {"disc_y", within(scene.disc.y, -big, big)},
      {"disc_radius", within(scene.disc.radius, 4, big)},
  };
  const std::size_t equals = assignment.find('=');
  if (equals == std::string::npos) return assignment + ": " + tr("must be KEY=VALUE");
  const std::string key = assignment.substr(0, equals), value = assignment.substr(equals + 1);
  const auto it = keys.find(key);
  if (it == keys.end()) {
    std::string list;
    for (const auto& [name, set] : keys) list += (list.empty() ? "" : " ") + name;
    return key + ": " + formatText(tr("no such key (the keys: %s)"), list.c_str());
  }
  dust = c.dust, seed = scene.seed, dustSeed = c.dustSeed;
  const std::string problem = it->second(value);
  if (!problem.empty()) return key + ": " + problem;
  if (key == "dust") c.dust = static_cast<int>(std::lround(dust));
  if (key == "seed") scene.seed = static_cast<std::uint32_t>(std::llround(seed));
  if (key == "dust_seed") c.dustSeed = static_cast<std::uint32_t>(std::llround(dustSeed));
  return {};
}

}  // namespace cuchilla::report
