// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/cli/DrawingModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "report/messages/Messages.h"

#ifndef CUCHILLA_DRAWING_MODULE_DIR
#define CUCHILLA_DRAWING_MODULE_DIR "../lib/cuchilla"  // relative to the program's folder
#endif

namespace cuchilla::report {

namespace {

const DrawingPort* loaded = nullptr;

std::string programFolder() {
  std::vector<char> path(PATH_MAX + 1);
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) return ".";
  const std::string program(path.data(), static_cast<std::size_t>(length));
  const std::size_t slash = program.rfind('/');
  return slash == std::string::npos ? std::string(".") : program.substr(0, slash);
}

}  // namespace

const DrawingPort& drawingModule() {
  if (loaded) return *loaded;
  const std::string folder = programFolder();
  const std::string places[] = {
      folder + "/" + kDrawingModuleName,
      std::filesystem::path(folder + "/" + CUCHILLA_DRAWING_MODULE_DIR + "/" + kDrawingModuleName)
          .lexically_normal()
          .string(),
  };
  const std::string* found = nullptr;
  for (const std::string& place : places) {
    if (access(place.c_str(), R_OK) == 0) {
      found = &place;
      break;
    }
  }
  if (!found) {
    throw std::runtime_error(formatText(tr("cannot draw: the drawing module %s is neither in %s "
                                           "nor in %s"),
                                        kDrawingModuleName, folder.c_str(),
                                        places[1].substr(0, places[1].rfind('/')).c_str()));
  }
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
