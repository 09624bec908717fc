// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line of cuchilla-report:
//   cuchilla-report [OPTIONS] FILE            the report of a test (TOML or a JSON record)
//   cuchilla-report mask [OPTIONS] [TEST] --output F  a Couder mask to print at true size
//   cuchilla-report history [OPTIONS] TEST...  a mirror's tests in date order
//   cuchilla-report compare [OPTIONS] A B      the change of the profile from A to B
//   cuchilla-report photos | simulate ...      readings from pictures (report/cli/Photos.h)
// Exit status: 0 done, 1 an output could not be written, 2 bad arguments or bad input,
// 5 the memory ran out (report/main.cpp).
#include <ostream>

namespace cuchilla::report {

int runCli(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace cuchilla::report
