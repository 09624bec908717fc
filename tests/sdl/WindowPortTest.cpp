// SPDX-License-Identifier: GPL-3.0-or-later
// The boundary between the program and its window module: what the window device throws
// in the module comes out of the program's Device as the same kind of exception, having
// crossed only as a C outcome; frames and keys cross as C structs and come out whole.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/Framebuffer.h"
#include "platform/sdl/Window.h"

namespace cuchilla {
namespace {

// A window whose every call runs `body` through portCall, as the module's does, and keeps
// what crossed.
struct ScriptedWindow {
  std::function<void()> body = [] {};
  std::optional<Key> key;
  int calls = 0;
  bool closed = false;
  Framebuffer frame;  // the module's copy of the frame presented
  std::string failure;

  CuchillaWindowOutcome run() noexcept {
    ++calls;
    return portCall(body, failure);
  }
  static ScriptedWindow& of(void* self) { return *static_cast<ScriptedWindow*>(self); }

  CuchillaWindow window() {
    return CuchillaWindow{
        this,
        [](void* self, const CuchillaFrame* view) noexcept {
          copyFrame(*view, of(self).frame);
          return of(self).run();
        },
        [](void* self, int, CuchillaKey* out) noexcept {
          const CuchillaWindowOutcome o = of(self).run();
          const std::optional<Key>& key = of(self).key;
          *out = key ? CuchillaKey{1, key->code, key->scan} : CuchillaKey{0, 0, 0};
          return o;
        },
        [](void* self, CuchillaKey* out) noexcept {
          return of(self).window().waitKey(self, 0, out);
        },
        [](void* self, double, double) noexcept { return of(self).run(); },
        [](void* self, char* text, std::size_t size) noexcept {
          return copyText(of(self).failure, text, size);
        },
        [](void* self) noexcept { of(self).closed = true; },
    };
  }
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
    CuchillaWindowOutcome outcome;
    Seen seen;
    const char* message;
  } cases[] = {
      {"done", [] {}, CUCHILLA_WINDOW_DONE, Seen::Nothing, ""},
      {"window closed", [] { throw RunEnded{RunEnd::Closed}; }, CUCHILLA_WINDOW_CLOSED,
       Seen::Closed, ""},
      {"memory", [] { throw std::bad_alloc(); }, CUCHILLA_WINDOW_OUT_OF_MEMORY, Seen::OutOfMemory,
       ""},
      {"error", [] { throw std::logic_error("la textura se perdió"); }, CUCHILLA_WINDOW_FAILED,
       Seen::RuntimeError, "la textura se perdió"},
      {"not an exception", [] { throw 42; }, CUCHILLA_WINDOW_FAILED, Seen::RuntimeError,
       "error desconocido en la ventana"},
  };
  const Framebuffer frame;
  for (const auto& c : cases) {
    std::string failure;
    EXPECT_EQ(portCall(c.body, failure), c.outcome) << c.what;

    ScriptedWindow module;
    module.body = c.body;
    module.key = Key{U'x', 0};
    {
      std::unique_ptr<Device> device = deviceOverPort(module.window());
      const std::function<void()> calls[] = {
          [&] { device->present(frame); },
          [&] { EXPECT_EQ(device->waitKey(100), module.key) << c.what; },
          [&] { EXPECT_EQ(device->pollKey(), module.key) << c.what; },
          [&] { device->queueTone(440, 1); },
      };
      for (const auto& call : calls) {
        std::string message;
        EXPECT_EQ(seenFrom(call, message), c.seen) << c.what;
        EXPECT_EQ(message, c.message) << c.what;
      }
      EXPECT_FALSE(module.closed);
    }
    EXPECT_EQ(module.calls, 4) << c.what;
    EXPECT_TRUE(module.closed) << c.what;  // by the device's end
  }
}

// The frame, the palette, the cursor and the keys come out on the other side as they went in.
TEST(WindowPort, FramesAndKeysCrossWhole) {
  ScriptedWindow module;
  std::unique_ptr<Device> device = deviceOverPort(module.window());
  Framebuffer frame;
  frame.reset(ScreenMode::Graphics);
  for (int y = 0; y < frame.height(); ++y) {
    for (int x = 0; x < frame.width(); x += 7) frame.setPixel(x, y, (x + y) & 15);
  }
  frame.palette[3] = {1, 2, 63};
  frame.cursor = {true, 30, 80, 14};
  device->present(frame);
  EXPECT_EQ(module.frame.mode(), ScreenMode::Graphics);
  EXPECT_EQ(module.frame.pixels(), frame.pixels());
  EXPECT_EQ(module.frame.palette[3].b, 63);
  EXPECT_EQ(module.frame.palette[15].r, frame.palette[15].r);
  EXPECT_TRUE(module.frame.cursor.visible);
  EXPECT_EQ(module.frame.cursor.row, 30);
  EXPECT_EQ(module.frame.cursor.column, 80);
  EXPECT_EQ(module.frame.cursor.attribute, 14);

  frame.reset(ScreenMode::Text);
  frame.setPixel(639, 399, 9);
  device->present(frame);
  EXPECT_EQ(module.frame.mode(), ScreenMode::Text);
  EXPECT_EQ(module.frame.pixels(), frame.pixels());

  for (const std::optional<Key> key :
       {std::optional<Key>(Key::character(U'ñ')),
        std::optional<Key>(Key::extendedKey(keys::kScanF12)), std::optional<Key>()}) {
    module.key = key;
    EXPECT_EQ(device->waitKey(), key);
    EXPECT_EQ(device->pollKey(), key);
  }
}

// A failure's text is cut to the buffer it crosses in, never past it.
TEST(WindowPort, AFailureTextIsCutToItsBuffer) {
  char text[6] = "xxxxx";
  EXPECT_EQ(copyText("la ventana", text, 5), 10u);
  EXPECT_STREQ(text, "la v");
  EXPECT_EQ(text[5], '\0');
  EXPECT_EQ(copyText("ok", text, sizeof text), 2u);
  EXPECT_STREQ(text, "ok");
}

}  // namespace
}  // namespace cuchilla
