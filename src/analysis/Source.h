// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the test's source moves: the one kind the report's input, the optics and the
// simulator share.

namespace cuchilla::analysis {

enum class Source { Moving, Fixed };  // moving: the source travels with the knife

}  // namespace cuchilla::analysis
