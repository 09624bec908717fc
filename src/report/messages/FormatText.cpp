// SPDX-License-Identifier: GPL-3.0-or-later
// formatText (Messages.h), apart from the catalog's lookup, which the web page does its
// own way (page/PageMessages.cpp).
#include <cstdarg>
#include <cstdio>
#include <string>

#include "report/messages/Messages.h"

namespace cuchilla::report {

std::string formatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

}  // namespace cuchilla::report
