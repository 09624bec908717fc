// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A device that shows nothing, plays nothing and has no keys: for drawing and printing
// without a run of the program (benchmarks, tests of the screen, fuzz targets). A wait for
// a key would never end, so it is refused.
#include <optional>
#include <stdexcept>

#include "platform/Device.h"

namespace cuchilla {

class NullDevice : public Device {
 public:
  void present(const Framebuffer&) override {}
  std::optional<Key> waitKey(int) override { throw std::logic_error("no key will ever come"); }
  std::optional<Key> pollKey() override { return std::nullopt; }
  void queueTone(double, double) override {}
};

}  // namespace cuchilla
