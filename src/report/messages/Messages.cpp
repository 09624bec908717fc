// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/messages/Messages.h"

#include <libintl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace cuchilla::report {

namespace {

// The language the environment asks for, as gettext reads it: LANGUAGE, LC_ALL,
// LC_MESSAGES, then LANG.
std::string requestedLanguage() {
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return "";
}

std::filesystem::path programFolder(const char* argv0) {
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error && argv0) self = std::filesystem::absolute(argv0, error);
  return self.parent_path();
}

}  // namespace

void setUpMessages(const char* argv0) {
  // The language of the texts, and UTF-8 output; the numbers stay in the C locale.
  if (!std::setlocale(LC_MESSAGES, "") || !std::setlocale(LC_CTYPE, "")) {
    // The locale asked for is not installed (a machine with C.UTF-8 only): gettext still
    // follows LANGUAGE when the messages locale is not plain "C".
    const std::string language = requestedLanguage();
    std::setlocale(LC_CTYPE, "C.UTF-8");
    std::setlocale(LC_MESSAGES, "C.UTF-8");
    const char* chosen = std::getenv("LANGUAGE");
    if ((!chosen || !*chosen) && !language.empty() && language != "C" && language != "POSIX") {
      setenv("LANGUAGE", language.substr(0, language.find_first_of(".@")).c_str(), 1);
    }
  }
  const auto folder = programFolder(argv0) / ".." / "share" / "locale";
  bindtextdomain(kTextDomain, folder.lexically_normal().c_str());
  bind_textdomain_codeset(kTextDomain, "UTF-8");
}

const char* tr(const char* msgid) {
  return dgettext(kTextDomain, msgid);
}

const char* trn(const char* singular, const char* plural, unsigned long n) {
  return dngettext(kTextDomain, singular, plural, n);
}

}  // namespace cuchilla::report
