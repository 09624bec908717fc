// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The names of a thing and its namesakes: NAME, then NAME-2, NAME-3 ... The journals started
// in one second, the copies a repair keeps aside and the screens saved in one second are
// numbered so, by these two functions alone.
#include <optional>
#include <string>
#include <string_view>

namespace cuchilla {

// The name number of base: base itself for 1, base-2 for 2, and so on.
std::string numberedName(std::string_view base, int number);

// The number that makes name of base (numberedName(base, n) == name); nothing for a name that
// is not one of base's ("base-1", "base-02", "base-x", another base).
std::optional<int> numberOfName(std::string_view name, std::string_view base);

}  // namespace cuchilla
