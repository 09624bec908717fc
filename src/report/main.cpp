// SPDX-License-Identifier: GPL-3.0-or-later
#include <iostream>

#include "report/cli/Cli.h"
#include "report/cli/DrawingModule.h"
#include "report/messages/Messages.h"

int main(int argc, char** argv) {
  cuchilla::report::setUpMessages(argc > 0 ? argv[0] : nullptr);
  const int status = cuchilla::report::runCli(argc, argv, std::cout, std::cerr);
  cuchilla::report::releaseDrawingModule();
  return status;
}
