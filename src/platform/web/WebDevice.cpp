// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/web/WebDevice.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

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
EM_JS(void, pagePresent, (const std::uint8_t* rgba, int width, int height, int cursorVisible,
                          int cursorRow, int cursorColumn, int cursorRgb), {
  Module.page.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height,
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

EM_JS(void, pageOfferResume, (int offered, const char* journal), {
  Module.page.offerResume(offered !== 0, UTF8ToString(journal));
});

EM_ASYNC_JS(void, pageReplaying, (double fraction), {
  await Module.page.replaying(fraction);
});

EM_JS(void, pageReplayed, (), {
  Module.page.replayed();
});

EM_JS(void, pageJournalOfRun, (const char* name), {
  Module.page.journalOfRun(UTF8ToString(name));
});

EM_JS(void, pageLetJournalGo, (const char* name), {
  Module.page.letJournalGo(UTF8ToString(name));
});

EM_JS(int, pageNameTaken, (), {
  return Module.page.takeNameTaken() ? 1 : 0;
});

// Malloc'ed, one name a line.
EM_JS(char*, pageJournalsHeldElsewhere, (), {
  return allocateUTF8(Module.page.journalsHeldElsewhere());
});

EM_ASYNC_JS(void, pageEnded, (), {
  await Module.page.ended();
});
// clang-format on

// The lines of text (pageJournalsHeldElsewhere's, which it frees).
std::set<std::string> takeLines(char* text) {
  std::set<std::string> lines;
  std::string_view rest(text);
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    lines.emplace(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  std::free(text);
  return lines;
}

}  // namespace

// The frame as the canvas's image data takes it: 4 bytes a pixel, R, G, B and an opaque
// alpha, each colour worked out once from the palette.
void WebDevice::present(const Framebuffer& frame) {
  std::array<std::uint32_t, 16> colors{};
  for (std::size_t i = 0; i < colors.size(); ++i) {
    const Rgb6 c = frame.palette[i];
    colors[i] = 0xff000000u | std::uint32_t{expandComponent(c.b)} << 16 |
                std::uint32_t{expandComponent(c.g)} << 8 | expandComponent(c.r);
  }
  const std::size_t count = static_cast<std::size_t>(frame.width()) * frame.height();
  if (count > rgbaPixels_) {
    rgba_.reset(new std::uint32_t[count]);
    rgbaPixels_ = count;
  }
  // Four pixels a step, read as one word (WebAssembly is little-endian): the first frame
  // runs this in the browser's first, unoptimizing compiler, where each instruction counts.
  const std::uint8_t* in = frame.pixels().data();
  std::uint32_t* out = rgba_.get();
  for (std::uint32_t* const end = out + (count & ~std::size_t{3}); out != end; out += 4, in += 4) {
    std::uint32_t four;
    std::memcpy(&four, in, sizeof four);
    out[0] = colors[four & 15];
    out[1] = colors[four >> 8 & 15];
    out[2] = colors[four >> 16 & 15];
    out[3] = colors[four >> 24 & 15];
  }
  for (std::uint32_t* const end = rgba_.get() + count; out != end; ++out, ++in)
    *out = colors[*in & 15];
  const Rgb6 ink = frame.palette[frame.cursor.attribute & 15];
  const int inkRgb =
      expandComponent(ink.r) << 16 | expandComponent(ink.g) << 8 | expandComponent(ink.b);
  pagePresent(reinterpret_cast<const std::uint8_t*>(rgba_.get()), frame.width(), frame.height(),
              frame.cursor.visible ? 1 : 0, frame.cursor.row, frame.cursor.column, inkRgb);
}

std::optional<Key> WebDevice::waitKey(int timeoutMs) {
  if (std::optional<Key> key = pollKey()) return key;
  return decodeKey(pageWaitKey(timeoutMs));
}

std::optional<Key> WebDevice::pollKey() {
  return decodeKey(pageTakeKey());
}

void WebDevice::offerResume(bool offered, const std::string& journal) {
  pageOfferResume(offered ? 1 : 0, journal.c_str());
}

void WebDevice::queueTone(double hz, double ticks) {
  if (!(ticks > 0)) return;
  pageTone(hz, ticks / kTicksPerSecond);
}

void WebDevice::replayProgress(std::size_t done, std::size_t total) {
  if (done >= total) {
    if (replayBreathAt_ >= 0) pageReplayed();
    replayBreathAt_ = -1;
    return;
  }
  const double now = emscripten_get_now();
  if (replayBreathAt_ < 0) replayBreathAt_ = now;  // the replay's start
  if (now - replayBreathAt_ < kBreathMs) return;
  pageReplaying(static_cast<double>(done) / static_cast<double>(total));
  replayBreathAt_ = emscripten_get_now();
}

void WebDevice::holdJournalOfRun(const std::string& journal) {
  pageJournalOfRun(journal.c_str());
}

void WebDevice::letJournalGo(const std::string& journal) {
  pageLetJournalGo(journal.c_str());
}

bool WebDevice::takeNameTaken() {
  return pageNameTaken() != 0;
}

std::set<std::string> WebDevice::journalsHeldElsewhere() {
  return takeLines(pageJournalsHeldElsewhere());
}

void WebDevice::waitForStartAgain() {
  pageEnded();
}

}  // namespace cuchilla
