// The SDL2 window device.
//
// Picture: each frame (640 x 400 in text mode, 640 x 480 in graphics mode) is converted
// to RGB into a streaming texture and drawn into a 4:3 rectangle, letterboxed on black:
// 640s x 480s for the largest whole s that fits the window, or the largest 4:3 rectangle
// when the window is smaller than 640 x 480. Text mode is so stretched vertically by 1.2s,
// which is no whole number of window rows per screen row: the texture is first enlarged
// by whole factors, pixel by pixel, into a render target, and that is brought to its size
// with linear filtering, so that every screen row gets the same height and edges stay
// sharp. The line-input cursor is drawn into the converted picture, never into the frame.
//
// Keyboard: printable characters come from text events (the platform's layout, dead
// keys and compose included), Enter, Backspace, Esc, Tab and the extended keys from key
// events. Keys go into the device's own keyboard buffer.
//
// Sound: tones are square waves queued to an SDL audio device. An open device keeps
// SDL's audio thread feeding it, silence included, even while paused, and some audio
// drivers look for new devices every 100 ms while SDL's audio is initialised at all; so
// audio is up only while tones play: started with the device paused for the first tone,
// unpaused once the tone is queued, shut down when the queue has run dry.
//
// Waiting sleeps on the event queue. It wakes periodically only to blink the cursor,
// and once when the queued sound should have played out, to close the audio device.
#include "platform/sdl/SdlDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>
#include <string_view>
#include <vector>

#include "common/Utf8.h"
#include "platform/Framebuffer.h"

namespace cuchilla {

namespace {

constexpr int kPictureWidth = 640;  // the 4:3 picture both modes are shown as
constexpr int kPictureHeight = 480;
constexpr double kWindowShareOfDisplay = 0.9;
constexpr Uint64 kBlinkMs = 250;  // the cursor is shown, then hidden, this long each
constexpr int kCursorRows = 2;    // the bottom pixel rows of the cell

constexpr int kSampleRate = 44100;
constexpr Uint16 kAudioBufferSamples = 512;
constexpr Sint16 kToneAmplitude = 6000;  // of 32767: audible, not loud
// Time after the expected end of the queued sound before the audio device is closed:
// enough for the device's own buffer to play out.
constexpr Uint64 kAudioSlackMs = 250;

constexpr Uint64 kNever = std::numeric_limits<Uint64>::max();

// The code points of the UTF-8 text of a text event; a malformed byte is skipped.
std::vector<char32_t> codePoints(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    if (const auto c = decodeUtf8At(text, i)) {
      out.push_back(*c);
    } else {
      ++i;
    }
  }
  return out;
}

// The key a key event stands for when it is no text: Enter, Backspace, Esc, Tab and the
// extended keys (with NumLock off the keypad gives the extended keys printed on it).
std::optional<Key> controlKey(const SDL_Keysym& keysym) {
  const bool keypadMoves = (keysym.mod & KMOD_NUM) == 0;
  switch (keysym.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return keys::kEnter;
    case SDLK_BACKSPACE:
      return keys::kBackspace;
    case SDLK_ESCAPE:
      return keys::kEsc;
    case SDLK_TAB:
      return keys::kTab;
    case SDLK_UP:
      return Key::extendedKey(keys::kScanUp);
    case SDLK_DOWN:
      return Key::extendedKey(keys::kScanDown);
    case SDLK_LEFT:
      return Key::extendedKey(keys::kScanLeft);
    case SDLK_RIGHT:
      return Key::extendedKey(keys::kScanRight);
    case SDLK_HOME:
      return Key::extendedKey(keys::kScanHome);
    case SDLK_END:
      return Key::extendedKey(keys::kScanEnd);
    case SDLK_PAGEUP:
      return Key::extendedKey(keys::kScanPgUp);
    case SDLK_PAGEDOWN:
      return Key::extendedKey(keys::kScanPgDn);
    case SDLK_INSERT:
      return Key::extendedKey(keys::kScanIns);
    case SDLK_DELETE:
      return Key::extendedKey(keys::kScanDel);
    case SDLK_PRINTSCREEN:
      return Key::extendedKey(keys::kScanPrintScreen);
    default:
      break;
  }
  if (keysym.sym >= SDLK_F1 && keysym.sym <= SDLK_F12) {
    return keys::functionKey(static_cast<int>(keysym.sym - SDLK_F1) + 1);
  }
  if (keypadMoves) {
    switch (keysym.sym) {
      case SDLK_KP_8:
        return Key::extendedKey(keys::kScanUp);
      case SDLK_KP_2:
        return Key::extendedKey(keys::kScanDown);
      case SDLK_KP_4:
        return Key::extendedKey(keys::kScanLeft);
      case SDLK_KP_6:
        return Key::extendedKey(keys::kScanRight);
      case SDLK_KP_7:
        return Key::extendedKey(keys::kScanHome);
      case SDLK_KP_1:
        return Key::extendedKey(keys::kScanEnd);
      case SDLK_KP_9:
        return Key::extendedKey(keys::kScanPgUp);
      case SDLK_KP_3:
        return Key::extendedKey(keys::kScanPgDn);
      case SDLK_KP_0:
        return Key::extendedKey(keys::kScanIns);
      case SDLK_KP_PERIOD:
        return Key::extendedKey(keys::kScanDel);
      default:
        break;
    }
  }
  return std::nullopt;
}

// The largest 4:3 rectangle of whole multiples of 640 x 480 that fits the output, centered;
// the largest 4:3 rectangle when not even 640 x 480 fits.
SDL_Rect pictureRect(int outputWidth, int outputHeight) {
  const int scale = std::min(outputWidth / kPictureWidth, outputHeight / kPictureHeight);
  int width = kPictureWidth * scale;
  int height = kPictureHeight * scale;
  if (scale < 1) {
    if (outputWidth * 3 <= outputHeight * 4) {
      width = outputWidth;
      height = outputWidth * 3 / 4;
    } else {
      height = outputHeight;
      width = outputHeight * 4 / 3;
    }
  }
  return SDL_Rect{(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

}  // namespace

struct SdlDevice::State {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  bool renderTargets = false;     // the renderer can draw into textures
  SDL_Texture* screen = nullptr;  // the converted frame
  int screenHeight = 0;
  SDL_Texture* enlarged = nullptr;  // the frame enlarged by whole factors
  int enlargedWidth = 0, enlargedHeight = 0;

  const Framebuffer* frame = nullptr;
  std::vector<std::uint8_t> rgb;    // the picture being drawn: the frame and the cursor
  std::vector<std::uint8_t> shown;  // the picture last drawn
  SDL_Rect shownRect{};
  bool redraw = false;  // the window needs drawing again: exposed, resized

  bool cursorWasVisible = false;
  bool cursorShown = false;  // in the picture last drawn
  Uint64 blinkStart = 0;     // ms: the cursor is shown from here for kBlinkMs, then hidden

  std::deque<Key> keyboard;
  bool textBlocked = false;  // the key just pressed had Ctrl or Alt held: its text is dropped
  bool closed = false;

  bool sound = false;           // an audio device opens
  SDL_AudioDeviceID audio = 0;  // open while tones play
  Uint64 audioEndsAt = 0;       // ms: when the queued sound should have played out

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  ~State() {
    if (audio != 0) closeAudio();
    if (enlarged != nullptr) SDL_DestroyTexture(enlarged);
    if (screen != nullptr) SDL_DestroyTexture(screen);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_Quit();
  }

  bool cursorOn(Uint64 now) const {
    return frame != nullptr && frame->cursor.visible && ((now - blinkStart) / kBlinkMs) % 2 == 0;
  }

  // Ms of the next change of the blinking cursor, kNever when it does not blink.
  Uint64 nextBlink(Uint64 now) const {
    if (frame == nullptr || !frame->cursor.visible) return kNever;
    return blinkStart + ((now - blinkStart) / kBlinkMs + 1) * kBlinkMs;
  }

  // The pixels the cursor covers: the bottom rows of its cell; empty when it is off the
  // screen.
  SDL_Rect cursorRect() const {
    const Framebuffer::Cursor& cursor = frame->cursor;
    if (cursor.row < 1 || cursor.row > frame->rows() || cursor.column < 1 ||
        cursor.column > kColumns) {
      return SDL_Rect{0, 0, 0, 0};
    }
    return SDL_Rect{(cursor.column - 1) * kCellWidth, cursor.row * kCellHeight - kCursorRows,
                    kCellWidth, kCursorRows};
  }

  // Paints the cursor into a converted picture of the frame, or the frame's own pixels
  // back where it stood.
  void paintCursor(std::vector<std::uint8_t>& picture, bool on) const {
    const SDL_Rect area = cursorRect();
    for (int y = area.y; y < area.y + area.h; ++y) {
      for (int x = area.x; x < area.x + area.w; ++x) {
        const Rgb6 color = frame->palette[on ? frame->cursor.attribute & 15 : frame->pixel(x, y)];
        std::uint8_t* p = &picture[(static_cast<std::size_t>(y) * kScreenWidth + x) * 3];
        p[0] = expandComponent(color.r);
        p[1] = expandComponent(color.g);
        p[2] = expandComponent(color.b);
      }
    }
  }

  // Shows or hides the cursor over the picture last drawn. While the program waits the
  // frame stays as presented, so only the cursor's pixels are converted again.
  void blink(Uint64 now) {
    if (screen == nullptr || shownRect.w <= 0 ||
        shown.size() != static_cast<std::size_t>(frame->width()) * frame->height() * 3) {
      render(now);
      return;
    }
    cursorShown = cursorOn(now);
    paintCursor(shown, cursorShown);
    const SDL_Rect area = cursorRect();
    if (area.w > 0) {
      SDL_UpdateTexture(screen, &area,
                        &shown[(static_cast<std::size_t>(area.y) * kScreenWidth + area.x) * 3],
                        kScreenWidth * 3);
    }
    drawPicture(shownRect);
    SDL_RenderPresent(renderer);
  }

  // Draws the converted frame into dest: directly when dest is a whole multiple of it,
  // else through the enlargement described at the top of this file.
  void drawPicture(const SDL_Rect& dest) {
    const int width = kScreenWidth, height = screenHeight;
    const int factorX = (dest.w + width - 1) / width, factorY = (dest.h + height - 1) / height;
    const bool whole = dest.w == width * factorX && dest.h == height * factorY;
    if (!whole && renderTargets && factorX * factorY > 1) {
      if (enlarged == nullptr || enlargedWidth != width * factorX ||
          enlargedHeight != height * factorY) {
        if (enlarged != nullptr) SDL_DestroyTexture(enlarged);
        enlargedWidth = width * factorX;
        enlargedHeight = height * factorY;
        enlarged = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                     enlargedWidth, enlargedHeight);
        if (enlarged != nullptr) SDL_SetTextureScaleMode(enlarged, SDL_ScaleModeLinear);
      }
      if (enlarged != nullptr && SDL_SetRenderTarget(renderer, enlarged) == 0) {
        SDL_SetTextureScaleMode(screen, SDL_ScaleModeNearest);
        SDL_RenderCopy(renderer, screen, nullptr, nullptr);
        SDL_SetRenderTarget(renderer, nullptr);
        clear();
        SDL_RenderCopy(renderer, enlarged, nullptr, &dest);
        return;
      }
    }
    SDL_SetTextureScaleMode(screen, whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    clear();
    SDL_RenderCopy(renderer, screen, nullptr, &dest);
  }

  void clear() {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
  }

  // Shows the frame; skipped when the picture and its place are what is shown already,
  // unless the window asked for a redraw.
  void render(Uint64 now) {
    int outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight);
    const SDL_Rect dest = pictureRect(outputWidth, outputHeight);
    cursorShown = cursorOn(now);
    if (frame == nullptr || dest.w <= 0 || dest.h <= 0) {
      clear();
      SDL_RenderPresent(renderer);
      redraw = false;
      return;
    }
    rgb.resize(static_cast<std::size_t>(frame->width()) * frame->height() * 3);
    toRgb(*frame, rgb.data());
    if (cursorShown) paintCursor(rgb, true);
    if (!redraw && rgb == shown && SDL_RectEquals(&dest, &shownRect)) return;

    if (screen == nullptr || screenHeight != frame->height()) {
      if (screen != nullptr) SDL_DestroyTexture(screen);
      screenHeight = frame->height();
      screen = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                 kScreenWidth, screenHeight);
      if (screen == nullptr) return;
    }
    SDL_UpdateTexture(screen, nullptr, rgb.data(), kScreenWidth * 3);
    drawPicture(dest);
    SDL_RenderPresent(renderer);
    shown.swap(rgb);
    shownRect = dest;
    redraw = false;
  }

  void toggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    redraw = true;
  }

  void keyDown(const SDL_KeyboardEvent& event) {
    const SDL_Keysym& keysym = event.keysym;
    const bool alt = (keysym.mod & KMOD_ALT) != 0;
    // AltGr shows as right Alt (X11), or as Ctrl with right Alt (Windows): its text is
    // a character of the layout, not a shortcut.
    const bool altGr = (keysym.mod & (KMOD_RALT | KMOD_MODE)) != 0;
    textBlocked = (keysym.mod & KMOD_LALT) != 0 || ((keysym.mod & KMOD_CTRL) != 0 && !altGr);
    if (keysym.sym == SDLK_F11 ||
        (alt && (keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER))) {
      if (event.repeat == 0) toggleFullscreen();
      return;
    }
    if (std::optional<Key> key = controlKey(keysym)) keyboard.push_back(*key);
  }

  void handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        closed = true;
        break;
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            closed = true;
            break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_SHOWN:
            redraw = true;
            break;
          default:
            break;
        }
        break;
      case SDL_RENDER_TARGETS_RESET:
        redraw = true;
        break;
      case SDL_KEYDOWN:
        keyDown(event.key);
        break;
      case SDL_KEYUP:
        textBlocked = false;
        break;
      case SDL_TEXTINPUT:
        if (!textBlocked) {
          for (char32_t c : codePoints(event.text.text)) keyboard.push_back(Key::character(c));
        }
        break;
      default:
        break;
    }
  }

  // Handles every pending event and the timed work: the blink, the closing of the audio
  // device, a redraw the window asked for.
  void pump() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
    if (closed) throw ProgramClosed{};
    const Uint64 now = SDL_GetTicks64();
    if (audio != 0 && now >= audioEndsAt + kAudioSlackMs && SDL_GetQueuedAudioSize(audio) == 0) {
      closeAudio();
    }
    if (redraw) {
      render(now);
    } else if (cursorOn(now) != cursorShown) {
      blink(now);
    }
  }

  // Ms of the next timed work, kNever when there is none.
  Uint64 nextWake(Uint64 now) const {
    Uint64 at = nextBlink(now);
    if (audio != 0) at = std::min(at, std::max(audioEndsAt, now) + kAudioSlackMs);
    return at;
  }

  std::optional<Key> takeKey() {
    if (keyboard.empty()) return std::nullopt;
    const Key key = keyboard.front();
    keyboard.pop_front();
    blinkStart = SDL_GetTicks64();  // the cursor stays visible while keys are typed
    return key;
  }

  // Starts SDL's audio and opens the device, paused; false (the reason on standard
  // error, and no sound from then on) when that fails.
  bool openAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      std::fprintf(stderr, "cuchilla: sin sonido: %s\n", SDL_GetError());
      sound = false;
      return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = kSampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = kAudioBufferSamples;
    wanted.callback = nullptr;  // queued with SDL_QueueAudio
    // Without allowed changes SDL converts to whatever the hardware takes.
    audio = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (audio == 0) {
      std::fprintf(stderr, "cuchilla: sin sonido: %s\n", SDL_GetError());
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      sound = false;
      return false;
    }
    return true;
  }

  void closeAudio() {
    SDL_CloseAudioDevice(audio);
    audio = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
};

SdlDevice::SdlDevice(std::unique_ptr<State> state) : state_(std::move(state)) {}

SdlDevice::~SdlDevice() = default;

void SdlDevice::present(const Framebuffer& frame) {
  State& s = *state_;
  const Uint64 now = SDL_GetTicks64();
  if (frame.cursor.visible && !s.cursorWasVisible) s.blinkStart = now;
  s.cursorWasVisible = frame.cursor.visible;
  s.frame = &frame;
  s.render(now);
}

std::optional<Key> SdlDevice::waitKey(int timeoutMs) {
  State& s = *state_;
  const Uint64 deadline =
      timeoutMs < 0 ? kNever : SDL_GetTicks64() + static_cast<Uint64>(timeoutMs);
  for (;;) {
    s.pump();
    if (std::optional<Key> key = s.takeKey()) return key;
    const Uint64 now = SDL_GetTicks64();
    if (now >= deadline) return std::nullopt;
    const Uint64 wakeAt = std::min(deadline, s.nextWake(now));
    SDL_Event event;
    const bool got = wakeAt == kNever
                         ? SDL_WaitEvent(&event) != 0
                         : SDL_WaitEventTimeout(
                               &event, static_cast<int>(std::min<Uint64>(
                                           wakeAt - now, std::numeric_limits<int>::max()))) != 0;
    if (got) s.handle(event);
  }
}

std::optional<Key> SdlDevice::pollKey() {
  state_->pump();
  return state_->takeKey();
}

void SdlDevice::queueTone(double hz, double ticks) {
  State& s = *state_;
  if (!s.sound || !(ticks > 0)) return;
  const auto samples =
      static_cast<std::size_t>(std::llround(ticks / kTicksPerSecond * kSampleRate));
  if (samples == 0) return;
  std::vector<Sint16> wave(samples, 0);
  if (hz > 0) {
    const double period = kSampleRate / hz;  // samples per cycle
    for (std::size_t i = 0; i < samples; ++i) {
      wave[i] =
          std::fmod(static_cast<double>(i), period) < period / 2 ? kToneAmplitude : -kToneAmplitude;
    }
  }
  if (s.audio == 0 && !s.openAudio()) return;
  if (SDL_QueueAudio(s.audio, wave.data(), static_cast<Uint32>(samples * sizeof(Sint16))) != 0) {
    return;
  }
  const Uint64 now = SDL_GetTicks64();
  s.audioEndsAt = std::max(s.audioEndsAt, now) + samples * 1000 / kSampleRate;
  SDL_PauseAudioDevice(s.audio, 0);
}

std::unique_ptr<Device> openWindow(const WindowOptions& options, std::string& error) {
  const auto variable = [](const char* name) -> std::string {
    const char* value = SDL_getenv(name);
    return value != nullptr ? value : "";
  };
  // Unless a driver is named, SDL tries them all, down to those that draw into memory
  // and show nothing: the window is only looked for on drivers that show one.
  if (variable("SDL_VIDEODRIVER").empty()) {
#ifdef __unix__
    if (variable("DISPLAY").empty() && variable("WAYLAND_DISPLAY").empty()) {
      error =
          "no se puede abrir la ventana: no hay pantalla (ni DISPLAY ni WAYLAND_DISPLAY están "
          "definidas)";
      return nullptr;
    }
#endif
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
      const std::string_view name = SDL_GetVideoDriver(i);
      if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
      if (!drivers.empty()) drivers += ',';
      drivers += name;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  // A program that waits for the operator should not keep the screen saver away.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The picture is 640 x 480 in 16 colors, drawn again only when it changes or the
  // cursor blinks: drawing it in memory and handing it to the window system costs less
  // than a GPU renderer, whose driver alone holds some 90 MB and a pool of threads
  // (measured under Xvfb: 19 MB instead of 109 MB, a fifth of the CPU per redraw). The
  // environment variables of the same names still choose otherwise; where the window
  // system takes no picture drawn in memory, SDL falls back to a GPU renderer.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    const std::string display = variable("DISPLAY");
    error = "no se puede abrir la ventana" + (display.empty() ? "" : " en la pantalla " + display) +
            ": " + SDL_GetError();
    SDL_Quit();
    return nullptr;
  }
  auto state = std::make_unique<SdlDevice::State>();

  int scale = options.scale;
  if (scale <= 0) {
    SDL_Rect usable{0, 0, kPictureWidth, kPictureHeight};
    SDL_GetDisplayUsableBounds(0, &usable);
    scale = static_cast<int>(std::min(kWindowShareOfDisplay * usable.w / kPictureWidth,
                                      kWindowShareOfDisplay * usable.h / kPictureHeight));
    scale = std::max(scale, 1);
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  state->window = SDL_CreateWindow("cuchilla", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   kPictureWidth * scale, kPictureHeight * scale, flags);
  if (state->window == nullptr) {
    error = std::string("no se puede abrir la ventana: ") + SDL_GetError();
    return nullptr;
  }
  state->renderer = SDL_CreateRenderer(state->window, -1, 0);
  if (state->renderer == nullptr) {
    error = std::string("no se puede dibujar en la ventana: ") + SDL_GetError();
    return nullptr;
  }
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(state->renderer, &info) == 0) {
    state->renderTargets = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
  }
  SDL_StartTextInput();
  // Whether there is sound at all is found out once, at start.
  state->sound = true;
  if (state->openAudio()) state->closeAudio();
  state->render(SDL_GetTicks64());
  return std::unique_ptr<Device>(new SdlDevice(std::move(state)));
}

}  // namespace cuchilla
