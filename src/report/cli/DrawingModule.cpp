// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/cli/DrawingModule.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "common/ModuleFile.h"
#include "report/messages/Messages.h"

#ifndef CUCHILLA_DRAWING_MODULE_DIR
#define CUCHILLA_DRAWING_MODULE_DIR "../lib/cuchilla"  // relative to the program's folder
#endif

namespace cuchilla::report {

namespace {

const DrawingPort* loaded = nullptr;

}  // namespace

const DrawingPort& drawingModule() {
  if (loaded) return *loaded;
  const ModuleSearch search = findModule(kDrawingModuleName, CUCHILLA_DRAWING_MODULE_DIR);
  if (!search.found) {
    throw std::runtime_error(formatText(tr("cannot draw: the drawing module %s is neither in %s "
                                           "nor in %s"),
                                        kDrawingModuleName, search.besideProgram.c_str(),
                                        search.installed.c_str()));
  }
  const std::string* found = &*search.found;
  // Kept loaded for the rest of the process: cairo's and fontconfig's state live in it.
  void* module = dlopen(found->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    throw std::runtime_error(
        formatText(tr("cannot draw: the drawing module cannot be loaded (in Debian, cairo is the "
                      "package libcairo2): %s"),
                   dlerror()));
  }
  const auto entry = reinterpret_cast<DrawingEntry>(dlsym(module, kDrawingEntry));
  const DrawingPort* port = entry ? entry() : nullptr;
  if (!port || port->version != kDrawingPortVersion) {
    throw std::runtime_error(formatText(
        tr("cannot draw: the drawing module %s is not of this version of cuchilla-report"),
        found->c_str()));
  }
  loaded = port;
  return *loaded;
}

void releaseDrawingModule() {
  if (loaded) loaded->releaseCaches();
}

}  // namespace cuchilla::report
