// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/web/PageStorage.h"

#include <emscripten.h>

#include <cstdlib>
#include <memory>

namespace cuchilla::page_storage {

namespace {

// clang-format off
// A returned string is malloc'ed by the page (UTF-8, NUL-terminated), or 0 for nothing.
EM_JS(char*, pageNewJournalName, (), {
  return allocateUTF8(Module.page.storage.newJournalName());
});
EM_JS(char*, pageLastJournalName, (), {
  return allocateUTF8(Module.page.storage.lastJournalName());
});
EM_JS(void, pageBeginRun, (const char* name, int length), {
  Module.page.storage.beginRun(UTF8ToString(name, length));
});
EM_JS(void, pageEndRun, (const char* name, int length), {
  Module.page.storage.endRun(UTF8ToString(name, length));
});
EM_JS(char*, pageReadKeys, (const char* name, int length), {
  const text = Module.page.storage.readKeys(UTF8ToString(name, length));
  return text === null ? 0 : allocateUTF8(text);
});
EM_JS(int, pageAppendKeys, (const char* name, int nameLength, const char* text, int length), {
  return Module.page.storage.appendKeys(UTF8ToString(name, nameLength),
                                        UTF8ToString(text, length)) ? 1 : 0;
});
EM_JS(char*, pageReplaceKeys, (const char* name, int nameLength, const char* text, int length), {
  const aside = Module.page.storage.replaceKeys(UTF8ToString(name, nameLength),
                                                UTF8ToString(text, length));
  return aside === null ? 0 : allocateUTF8(aside);
});
EM_JS(int, pageSaveRecord, (const char* name, int nameLength, const char* json, int length), {
  return Module.page.storage.saveRecord(UTF8ToString(name, nameLength),
                                        UTF8ToString(json, length)) ? 1 : 0;
});
// clang-format on

std::optional<std::string> take(char* text) {
  if (text == nullptr) return std::nullopt;
  const std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
  return std::string(text);
}

int size(std::string_view text) {
  return static_cast<int>(text.size());
}

}  // namespace

std::string newJournalName() {
  return take(pageNewJournalName()).value_or("");
}
std::string lastJournalName() {
  return take(pageLastJournalName()).value_or("");
}
void beginRun(std::string_view name) {
  pageBeginRun(name.data(), size(name));
}
void endRun(std::string_view name) {
  pageEndRun(name.data(), size(name));
}

std::optional<std::string> readKeys(std::string_view name) {
  return take(pageReadKeys(name.data(), size(name)));
}

bool appendKeys(std::string_view name, std::string_view text) {
  return pageAppendKeys(name.data(), size(name), text.data(), size(text)) != 0;
}

std::optional<std::string> replaceKeys(std::string_view name, std::string_view text) {
  return take(pageReplaceKeys(name.data(), size(name), text.data(), size(text)));
}

bool saveRecord(std::string_view name, std::string_view json) {
  return pageSaveRecord(name.data(), size(name), json.data(), size(json)) != 0;
}

}  // namespace cuchilla::page_storage
