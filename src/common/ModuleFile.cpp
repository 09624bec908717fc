// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/ModuleFile.h"

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <vector>

namespace cuchilla {

std::string programFolder() {
  std::vector<char> path(PATH_MAX + 1);
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) return ".";
  const std::string program(path.data(), static_cast<std::size_t>(length));
  const std::size_t slash = program.rfind('/');
  return slash == std::string::npos ? std::string(".") : program.substr(0, slash);
}

ModuleSearch findModule(const std::string& name, const std::string& installedFromProgram) {
  ModuleSearch search;
  search.besideProgram = programFolder();
  search.installed = std::filesystem::path(search.besideProgram + "/" + installedFromProgram)
                         .lexically_normal()
                         .string();
  while (search.installed.size() > 1 && search.installed.back() == '/') {
    search.installed.pop_back();
  }
  for (const std::string* folder : {&search.besideProgram, &search.installed}) {
    const std::string place = *folder + "/" + name;
    if (access(place.c_str(), R_OK) == 0) {
      search.found = place;
      break;
    }
  }
  return search;
}

}  // namespace cuchilla
