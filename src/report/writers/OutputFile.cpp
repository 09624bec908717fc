// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/writers/OutputFile.h"

#include <cstring>
#include <stdexcept>

#include "platform/WholeFile.h"
#include "report/messages/Messages.h"

namespace cuchilla::report {

void writeOutputFile(const std::string& path, const std::string& bytes) {
  try {
    replaceFile(path, bytes);
  } catch (const WriteError& error) {
    const char* reason = error.error() != 0 ? std::strerror(error.error())
                         : error.reason() == WriteError::kNotRegularFile ? tr("not a regular file")
                                                                         : error.reason().c_str();
    throw std::runtime_error(formatText(tr("cannot write %s: %s"), path.c_str(), reason));
  }
}

}  // namespace cuchilla::report
