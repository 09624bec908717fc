// SPDX-License-Identifier: GPL-3.0-or-later
#include "page/PageMessages.h"

#include <cstring>

#include "report/messages/Messages.h"

namespace cuchilla::page {

namespace {

const CatalogEntry* catalog = nullptr;  // the language's, or none for English
std::size_t catalogSize = 0;

const CatalogEntry* find(const char* msgid) {
  for (std::size_t i = 0; i < catalogSize; ++i)
    if (std::strcmp(catalog[i].msgid, msgid) == 0) return &catalog[i];
  return nullptr;
}

}  // namespace

void setMessagesLanguage(std::string_view language) {
  const bool spanish = language.substr(0, 2) == "es";
  catalog = spanish ? kSpanish : nullptr;
  catalogSize = spanish ? kSpanishSize : 0;
}

}  // namespace cuchilla::page

namespace cuchilla::report {

const char* tr(const char* msgid) {
  const page::CatalogEntry* entry = page::find(msgid);
  return entry != nullptr ? entry->singular : msgid;
}

// The catalogs' plural rule is n != 1 (po-table.py holds them to it).
const char* trn(const char* singular, const char* plural, unsigned long n) {
  const page::CatalogEntry* entry = page::find(singular);
  if (entry == nullptr) return n != 1 ? plural : singular;
  return n != 1 ? entry->plural : entry->singular;
}

}  // namespace cuchilla::report
