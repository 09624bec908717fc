// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/web/WebDevice.h"

#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "platform/Framebuffer.h"

namespace cuchilla {

namespace {

// Keys cross to the page as one number: a character is its code point, an extended key is
// kExtendedBase plus its scan code, -1 is no key and -2 the "Resume" button.
constexpr int kExtendedBase = 0x110000;
constexpr int kResume = -2;

std::optional<Key> decodeKey(int packed) {
  if (packed == kResume) throw RunEnded{RunEnd::Resume};
  if (packed < 0) return std::nullopt;
  if (packed >= kExtendedBase)
    return Key::extendedKey(static_cast<std::uint8_t>(packed - kExtendedBase));
  return Key::character(static_cast<char32_t>(packed));
}

// clang-format off
EM_JS(void, pagePresent, (const std::uint8_t* rgb, int width, int height, int cursorVisible,
                          int cursorRow, int cursorColumn, int cursorRgb), {
  Module.page.present(HEAPU8.subarray(rgb, rgb + width * height * 3), width, height,
                      cursorVisible != 0, cursorRow, cursorColumn, cursorRgb);
});

EM_JS(int, pageTakeKey, (), {
  return Module.page.takeKey();
});

EM_ASYNC_JS(int, pageWaitKey, (int timeoutMs), {
  return await Module.page.waitKey(timeoutMs);
});

EM_JS(void, pageTone, (double hz, double seconds), {
  Module.page.tone(hz, seconds);
});

EM_JS(void, pageOfferResume, (int offered), {
  Module.page.offerResume(offered !== 0);
});

EM_ASYNC_JS(void, pageEnded, (), {
  await Module.page.ended();
});
// clang-format on

}  // namespace

void WebDevice::present(const Framebuffer& frame) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(frame.width()) * frame.height() * 3);
  toRgb(frame, rgb.data());
  const Rgb6 ink = frame.palette[frame.cursor.attribute & 15];
  const int inkRgb =
      expandComponent(ink.r) << 16 | expandComponent(ink.g) << 8 | expandComponent(ink.b);
  pagePresent(rgb.data(), frame.width(), frame.height(), frame.cursor.visible ? 1 : 0,
              frame.cursor.row, frame.cursor.column, inkRgb);
}

std::optional<Key> WebDevice::waitKey(int timeoutMs) {
  if (std::optional<Key> key = pollKey()) return key;
  return taken(decodeKey(pageWaitKey(timeoutMs)));
}

std::optional<Key> WebDevice::pollKey() {
  return taken(decodeKey(pageTakeKey()));
}

std::optional<Key> WebDevice::taken(std::optional<Key> key) {
  if (key && offered_) offerResume(false);
  return key;
}

void WebDevice::offerResume(bool offered) {
  offered_ = offered;
  pageOfferResume(offered ? 1 : 0);
}

void WebDevice::queueTone(double hz, double ticks) {
  if (!(ticks > 0)) return;
  pageTone(hz, ticks / kTicksPerSecond);
}

void WebDevice::waitForStartAgain() {
  pageEnded();
}

}  // namespace cuchilla
