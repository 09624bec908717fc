// SPDX-License-Identifier: GPL-3.0-or-later
// The boundary between the program and its window module: what the window device throws
// in the module comes out of the program's Device as the same kind of exception, having
// crossed only as an outcome.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/Framebuffer.h"
#include "platform/sdl/Window.h"

namespace cuchilla {
namespace {

// A port whose every call runs `body` through portCall, as the module's port does.
class ScriptedPort final : public WindowPort {
 public:
  std::function<void()> body = [] {};
  std::optional<Key> key;
  int calls = 0;

  Outcome present(const Framebuffer&) noexcept override { return run(); }
  Outcome waitKey(int, std::optional<Key>& out) noexcept override {
    const Outcome o = run();
    out = key;
    return o;
  }
  Outcome pollKey(std::optional<Key>& out) noexcept override { return waitKey(0, out); }
  Outcome queueTone(double, double) noexcept override { return run(); }
  const char* failure() const noexcept override { return failure_.c_str(); }

 private:
  Outcome run() noexcept {
    ++calls;
    return portCall(body, failure_);
  }
  std::string failure_;
};

enum class Seen { Nothing, Closed, OutOfMemory, RuntimeError };

Seen seenFrom(const std::function<void()>& call, std::string& message) {
  try {
    call();
    return Seen::Nothing;
  } catch (const RunEnded& ended) {
    return ended.end == RunEnd::Closed ? Seen::Closed : Seen::Nothing;
  } catch (const std::bad_alloc&) {
    return Seen::OutOfMemory;
  } catch (const std::runtime_error& e) {
    message = e.what();
    return Seen::RuntimeError;
  }
}

TEST(WindowPort, EachWayACallEndsComesBackAsItLeft) {
  const struct {
    const char* what;
    std::function<void()> body;
    WindowPort::Outcome outcome;
    Seen seen;
    const char* message;
  } cases[] = {
      {"done", [] {}, WindowPort::Outcome::Done, Seen::Nothing, ""},
      {"window closed", [] { throw RunEnded{RunEnd::Closed}; }, WindowPort::Outcome::Closed,
       Seen::Closed, ""},
      {"memory", [] { throw std::bad_alloc(); }, WindowPort::Outcome::OutOfMemory,
       Seen::OutOfMemory, ""},
      {"error", [] { throw std::logic_error("la textura se perdió"); }, WindowPort::Outcome::Failed,
       Seen::RuntimeError, "la textura se perdió"},
      {"not an exception", [] { throw 42; }, WindowPort::Outcome::Failed, Seen::RuntimeError,
       "error desconocido en la ventana"},
  };
  const Framebuffer frame;
  for (const auto& c : cases) {
    std::string failure;
    EXPECT_EQ(portCall(c.body, failure), c.outcome) << c.what;

    auto owned = std::make_unique<ScriptedPort>();
    ScriptedPort& port = *owned;
    port.body = c.body;
    port.key = Key{U'x', 0};
    std::unique_ptr<Device> device = deviceOverPort(std::move(owned));
    const std::function<void()> calls[] = {
        [&] { device->present(frame); },
        [&] { EXPECT_EQ(device->waitKey(100), port.key) << c.what; },
        [&] { EXPECT_EQ(device->pollKey(), port.key) << c.what; },
        [&] { device->queueTone(440, 1); },
    };
    for (const auto& call : calls) {
      std::string message;
      EXPECT_EQ(seenFrom(call, message), c.seen) << c.what;
      EXPECT_EQ(message, c.message) << c.what;
    }
    EXPECT_EQ(port.calls, 4) << c.what;
  }
}

}  // namespace
}  // namespace cuchilla
