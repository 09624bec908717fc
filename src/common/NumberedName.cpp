// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/NumberedName.h"

#include <charconv>

namespace cuchilla {

std::string numberedName(std::string_view base, int number) {
  std::string name(base);
  if (number != 1) name += "-" + std::to_string(number);
  return name;
}

std::optional<int> numberOfName(std::string_view name, std::string_view base) {
  if (name.substr(0, base.size()) != base) return std::nullopt;
  const std::string_view rest = name.substr(base.size());
  if (rest.empty()) return 1;
  if (rest.size() < 2 || rest[0] != '-' || rest[1] == '0') return std::nullopt;
  int number = 0;
  const char* end = rest.data() + rest.size();
  const auto [at, error] = std::from_chars(rest.data() + 1, end, number);
  if (error != std::errc() || at != end || number < 2) return std::nullopt;
  return number;
}

}  // namespace cuchilla
