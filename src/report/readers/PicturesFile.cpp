// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/readers/PicturesFile.h"

#include <toml++/toml.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "report/readers/Readers.h"

namespace cuchilla::report {

namespace {

int lineOf(const toml::node& node) {
  return static_cast<int>(node.source().begin.line);
}

double number(const toml::node& node, const std::string& origin, const std::string& field) {
  std::optional<double> v = node.value_exact<double>();
  if (!v) {
    if (const auto i = node.value_exact<int64_t>()) v = static_cast<double>(*i);
  }
  if (!v) throw InputError(origin, lineOf(node), field, "must be a number");
  if (!std::isfinite(*v)) throw InputError(origin, lineOf(node), field, "must be finite");
  return *v;
}

}  // namespace

PicturesFile readPicturesFile(const std::string& path) {
  const std::string text = readInputText(path, "is a folder, not a pictures file");

  PicturesFile out;
  out.test = readTomlTest(text, path, {"disc", "pictures", "tone", "position_uncertainty"});
  const toml::table root = toml::parse(text, path);  // already parsed once without error
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();

  if (const auto* disc = root.get("disc")) {
    const auto* table = disc->as_table();
    if (!table) throw InputError(path, lineOf(*disc), "disc", "must be a table {x, y, radius}");
    DiscEntry d;
    for (const auto& [key, node] : *table) {
      const std::string field = "disc." + std::string(key.str());
      if (key.str() == "x") {
        d.x = number(node, path, field);
      } else if (key.str() == "y") {
        d.y = number(node, path, field);
      } else if (key.str() == "radius") {
        d.radius = number(node, path, field);
        if (d.radius <= 0) throw InputError(path, lineOf(node), field, "must be positive");
      } else {
        throw InputError(path, lineOf(node), field, "unknown key");
      }
    }
    for (const char* key : {"x", "y", "radius"}) {
      if (!table->get(key))
        throw InputError(path, lineOf(*disc), std::string("disc.") + key, "missing");
    }
    out.disc = d;
  }

  if (const auto* tone = root.get("tone")) {
    const auto v = tone->value_exact<std::string>();
    bool known = v && (*v == "linear" || *v == "srgb" || *v == "auto");
    if (v && v->rfind("gamma ", 0) == 0) {
      char* end = nullptr;
      const double g = std::strtod(v->c_str() + 6, &end);
      known = end && *end == '\0' && g >= 1 && g <= 4;
    }
    if (!known) {
      throw InputError(path, lineOf(*tone), "tone",
                       "must be \"linear\", \"srgb\" or \"gamma G\" (G from 1 to 4), or \"auto\"");
    }
    out.tone = *v;
  }

  if (const auto* u = root.get("position_uncertainty")) {
    const auto v = u->value<double>();
    if (!v || !std::isfinite(*v) || *v < 0) {
      throw InputError(path, lineOf(*u), "position_uncertainty",
                       "must be a length of 0 or more, in the test's units");
    }
    out.positionUncertainty = *v;
  }

  const auto* pictures = root.get("pictures");
  if (!pictures)
    throw InputError(path, 0, "pictures", "missing: add [[pictures]] with file and position");
  const auto* array = pictures->as_array();
  if (!array) throw InputError(path, lineOf(*pictures), "pictures", "must be [[pictures]] tables");
  for (std::size_t i = 0; i < array->size(); ++i) {
    const std::string field = "pictures[" + std::to_string(i + 1) + "]";
    const auto* table = (*array)[i].as_table();
    if (!table)
      throw InputError(path, lineOf((*array)[i]), field, "must be a table with file and position");
    PictureEntry p;
    bool hasPosition = false;
    for (const auto& [key, node] : *table) {
      const std::string name = field + "." + std::string(key.str());
      if (key.str() == "file") {
        const auto v = node.value_exact<std::string>();
        if (!v || v->empty()) throw InputError(path, lineOf(node), name, "must be a file name");
        p.file = *v;
      } else if (key.str() == "reference") {
        const auto v = node.value_exact<bool>();
        if (!v) throw InputError(path, lineOf(node), name, "must be true or false");
        p.reference = *v;
      } else if (key.str() == "position") {
        p.position = number(node, path, name);
        hasPosition = true;
      } else if (key.str() == "knife") {
        p.knife = number(node, path, name);
        if (p.knife != 0 && p.knife != 90)
          throw InputError(path, lineOf(node), name, "must be 0 or 90 (degrees)");
      } else if (key.str() == "rotation") {
        p.rotation = number(node, path, name);
        if (p.rotation != 0 && p.rotation != 90)
          throw InputError(path, lineOf(node), name, "must be 0 or 90 (degrees)");
      } else {
        throw InputError(path, lineOf(node), name, "unknown key");
      }
    }
    if (p.file.empty()) throw InputError(path, lineOf((*array)[i]), field + ".file", "missing");
    if (!p.reference && !hasPosition) {
      throw InputError(path, lineOf((*array)[i]), field + ".position",
                       "missing (or reference = true for the knife withdrawn)");
    }
    p.path = (folder / p.file).string();
    out.pictures.push_back(std::move(p));
  }
  for (const double rotation : {0.0, 90.0}) {
    for (const double knife : {0.0, 90.0}) {
      int references = 0;
      for (const PictureEntry& p : out.pictures)
        references += p.reference && p.knife == knife && p.rotation == rotation;
      if (references > 1)
        throw InputError(path, lineOf(*pictures), "pictures", "more than one reference");
    }
  }
  return out;
}

}  // namespace cuchilla::report
