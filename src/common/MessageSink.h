// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the program's lines for the operator go besides its screen: standard error in the
// terminal and the window, the browser's console in the page, a string in a test. Each
// write is one or more whole lines, written out at once.
//
// A sink is made from any output stream (std::cerr, a std::ostringstream) or from a function
// given the text; nothing of the streams is compiled where no stream is given, so that the
// page, which writes with a function, links none of the C++ library's streams.
#include <string_view>

namespace cuchilla {

class MessageSink {
 public:
  template <class Stream>
  requires requires(Stream& stream, std::string_view text) {
    stream << text;
    stream.flush();
  }
  MessageSink(Stream& stream)  // implicit: a stream is a sink
      : stream_(&stream), toStream_([](void* target, std::string_view text) {
          Stream& out = *static_cast<Stream*>(target);
          out << text;
          out.flush();
        }) {}

  explicit MessageSink(void (*write)(std::string_view text)) : function_(write) {}

  void operator()(std::string_view text) const {
    if (function_ != nullptr) {
      function_(text);
    } else {
      toStream_(stream_, text);
    }
  }

 private:
  void* stream_ = nullptr;
  void (*toStream_)(void* stream, std::string_view text) = nullptr;
  void (*function_)(std::string_view text) = nullptr;
};

}  // namespace cuchilla
