// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The end of one fuzz input: a property that failed is reported and aborts the run, so
// that libFuzzer keeps the input as a crash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace cuchilla::fuzz {

inline std::string_view bytes(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

inline int verdict(const std::string& failure) {
  if (failure.empty()) return 0;
  std::fprintf(stderr, "property failed: %s\n", failure.c_str());
  std::abort();
}

}  // namespace cuchilla::fuzz
