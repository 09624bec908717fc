// cuchilla's entry point in the web page: the program on the page's device, run again
// each time the operator starts it anew after it has ended (menu choice 5 or a fatal
// error). The page has no arguments and no exit status.
#include <emscripten.h>

#include <memory>
#include <string>

#include "app/Program.h"
#include "platform/ScreenText.h"
#include "platform/web/WebDevice.h"

namespace {

using namespace cuchilla;

const Framebuffer* shownFrame = nullptr;  // the screen of the run in progress

// One run of the program, from the introduction to its end. A fatal error is reported on
// the screen (and on the console) as in the window, and waits for a key.
void runOnce(WebDevice& device) {
  Framebuffer frame;
  TextConsole console(frame, device);
  GraphicsScreen graphics(frame, console);
  auto test = std::make_unique<MirrorTest>();
  Session session{*test, console, graphics};
  shownFrame = &frame;
  try {
    runProgram(session);
  } catch (const FatalError& error) {
    console.reportFatal(error.fault());
  }
  device.waitForStartAgain();  // the last screen stays on the canvas until then
  shownFrame = nullptr;
}

}  // namespace

// The text grid of the screen shown, as a headless snapshot's .txt has it (UTF-8, 80
// columns a line); the page's "copy screen text" button reads it. Valid until the next
// call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* cuchilla_screen_text() {
  static std::string text;
  text = shownFrame != nullptr ? textSnapshot(*shownFrame) : std::string();
  return text.c_str();
}

int main() {
  WebDevice device;
  // Each pass is one run from the introduction. A run resumed from a journal of the keys
  // typed, kept in browser storage, would start here instead.
  for (;;) runOnce(device);
}
