// SPDX-License-Identifier: GPL-3.0-or-later
// The window's handling of the X server's errors, on a real display (tests/window/x-errors.sh
// runs these under Xvfb; without DISPLAY they are skipped): an event sent to a window already
// destroyed is no error, as when SDL wakes its wait through a window the program has just
// closed; any other error still ends the process as Xlib does.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/sdl/XErrors.h"

// After gtest, whose names Xlib's macros (None, Bool) would take.
#include <X11/Xlib.h>

namespace cuchilla {
namespace {

class XErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') GTEST_SKIP() << "no display";
    takeXErrors();
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
    // A window made and destroyed on this connection, then asked for on another one, as
    // SDL's wakeup is sent on a connection of its own.
    const Window window =
        XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(display_, window);
    XSync(display_, False);
    gone_ = window;
    other_ = XOpenDisplay(nullptr);
    ASSERT_NE(other_, nullptr);
  }
  void TearDown() override {
    if (other_ != nullptr) XCloseDisplay(other_);
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  Display* display_ = nullptr;
  Display* other_ = nullptr;
  Window gone_ = 0;
};

TEST_F(XErrors, AnEventSentToAWindowGoneIsNoError) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = gone_;
  event.xclient.format = 8;
  XSendEvent(other_, gone_, False, NoEventMask, &event);
  XSync(other_, False);  // the error comes back here
  // Still running, and the connection still answers.
  EXPECT_NE(XDefaultRootWindow(other_), 0u);
  XSync(other_, False);
}

TEST_F(XErrors, AnyOtherErrorEndsTheProcessAsXlibDoes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        XMapWindow(other_, gone_);
        XSync(other_, False);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "BadWindow");
}

}  // namespace
}  // namespace cuchilla
