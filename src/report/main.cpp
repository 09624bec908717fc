// SPDX-License-Identifier: GPL-3.0-or-later
#include <iostream>
#include <new>

#include "report/cli/Cli.h"
#include "report/cli/DrawingModule.h"
#include "report/messages/Messages.h"

int main(int argc, char** argv) {
  cuchilla::report::setUpMessages(argc > 0 ? argv[0] : nullptr);
  int status = 0;
  try {
    status = cuchilla::report::runCli(argc, argv, std::cout, std::cerr);
  } catch (const std::bad_alloc&) {
    // Status 5, as the interactive program's: the run could not be done in this memory.
    std::cerr << "cuchilla-report: " << cuchilla::report::tr("the memory ran out") << "\n";
    status = 5;
  }
  cuchilla::report::releaseDrawingModule();
  return status;
}
