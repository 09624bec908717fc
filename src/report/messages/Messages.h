// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The texts of cuchilla-report, translated through the gettext catalog "cuchilla-report"
// (English, the texts in the code, when no catalog matches the locale).
#include <string>
#include <utility>
#include <vector>

namespace cuchilla::report {

inline constexpr const char* kTextDomain = "cuchilla-report";

// Chooses the language from LANG / LC_ALL / LC_MESSAGES / LANGUAGE and finds the catalogs
// beside the program (../share/locale from its folder, as installed and as built). Numbers
// keep the C locale's decimal point whatever the language.
void setUpMessages(const char* argv0);

// The translation of msgid in the program's language.
const char* tr(const char* msgid);

// The translation of the singular or plural msgid for a count of n, as the language's plural
// forms choose.
const char* trn(const char* singular, const char* plural, unsigned long n);

// A printf format (a translated text) with its values, as a string.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// `text` with each "{name}" replaced by its value.
std::string fillNamed(std::string text,
                      const std::vector<std::pair<std::string, std::string>>& values);

}  // namespace cuchilla::report
