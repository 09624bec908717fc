// SPDX-License-Identifier: GPL-3.0-or-later
// The X server's errors. Xlib is opened here when DISPLAY names an X display, and stays
// loaded: SDL takes the same library, and the handlers set here are Xlib's, for every
// connection of the process.
//
// A broken connection (the server ended, the session closed): Xlib would end the process
// with status 1, the program's own fatal errors; the window ends it with one line and
// status 2, as when there is no display at all. Set before SDL opens the display, so that a
// connection that breaks while the window is being made (no memory left for Xlib's buffers)
// ends the same way.
//
// An event sent to a window already destroyed: SDL wakes its own wait by sending the window
// an event from a second connection to the display, and the X server may take that request
// only after the window's destruction, asked for on the first connection, is done. It answers
// BadWindow, which Xlib's default handler would turn into status 1 for a window closed as it
// should be. Such an event has nothing left to do, and the error is ignored.
#include "platform/sdl/XErrors.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace cuchilla {

namespace {

int lostDisplay(Display*) {
  std::fprintf(stderr, "cuchilla: se perdió la conexión con la pantalla %s\n",
               SDL_getenv("DISPLAY") != nullptr ? SDL_getenv("DISPLAY") : "");
  std::exit(2);
}

using ErrorHandler = int (*)(Display*, XErrorEvent*);
ErrorHandler xlibErrors = nullptr;  // the handler before, Xlib's own

int takeError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return xlibErrors != nullptr ? xlibErrors(display, error) : 0;
}

}  // namespace

void takeXErrors() {
  const char* display = SDL_getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return;
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY);
  if (x11 == nullptr) return;
  using IoErrorHandler = int (*)(Display*);
  const auto setIoHandler =
      reinterpret_cast<IoErrorHandler (*)(IoErrorHandler)>(dlsym(x11, "XSetIOErrorHandler"));
  if (setIoHandler != nullptr) setIoHandler(lostDisplay);
  const auto setHandler =
      reinterpret_cast<ErrorHandler (*)(ErrorHandler)>(dlsym(x11, "XSetErrorHandler"));
  if (setHandler != nullptr && xlibErrors == nullptr) xlibErrors = setHandler(takeError);
}

}  // namespace cuchilla
