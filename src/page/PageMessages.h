// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The catalog's texts in the web page: report::tr and trn (report/messages/Messages.h)
// answered from tables written from the gettext catalogs at build time (po-table.py), in
// the page's language, so that the page says the program's messages in the words the
// command line says them.
#include <cstddef>
#include <string_view>

namespace cuchilla::page {

struct CatalogEntry {
  const char* msgid;
  const char* singular;  // the translation (of the singular, for an entry with a plural)
  const char* plural;    // of the plural; the singular's again for an entry without one
};

extern const CatalogEntry kSpanish[];  // report/po/es.po
extern const std::size_t kSpanishSize;

// The page's language ("es", "en", ...): the texts follow it; English, the texts in the
// code, for a language without a catalog.
void setMessagesLanguage(std::string_view language);

}  // namespace cuchilla::page
