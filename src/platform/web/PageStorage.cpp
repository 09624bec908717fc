// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/web/PageStorage.h"

#include <emscripten.h>

#include <cstdlib>
#include <memory>

namespace cuchilla {

namespace {

// clang-format off
// A returned string is malloc'ed by the page (UTF-8, NUL-terminated), or 0 for nothing.
// A lone surrogate (half of a UTF-16 pair, which no UTF-8 text holds) would be joined by
// allocateUTF8 with whatever follows it into another character: it is written as the three
// bytes of its code unit, which are no UTF-8, so that the program finds the damage as it
// finds it in a file.
EM_JS(char*, pageGet, (const char* key, int length), {
  const value = Module.page.storage.get(UTF8ToString(key, length));
  if (value === null) return 0;
  const lone = new RegExp('[\\uD800-\\uDBFF](?![\\uDC00-\\uDFFF])|' +
                          '(?<![\\uD800-\\uDBFF])[\\uDC00-\\uDFFF]', 'g');
  if (!lone.test(value)) return allocateUTF8(value);
  const encoder = new TextEncoder();
  const parts = [];
  let from = 0;
  lone.lastIndex = 0;
  for (let found; (found = lone.exec(value)) !== null; from = found.index + 1) {
    parts.push(encoder.encode(value.slice(from, found.index)));
    const unit = value.charCodeAt(found.index);
    parts.push(new Uint8Array([0xE0 | (unit >> 12), 0x80 | ((unit >> 6) & 0x3F),
                               0x80 | (unit & 0x3F)]));
  }
  parts.push(encoder.encode(value.slice(from)));
  const size = parts.reduce((total, part) => total + part.length, 1);
  const text = _malloc(size);
  let at = text;
  for (const part of parts) {
    HEAPU8.set(part, at);
    at += part.length;
  }
  HEAPU8[at] = 0;
  return text;
});
EM_JS(int, pageAppend, (const char* key, int keyLength, const char* text, int length), {
  return Module.page.storage.append(UTF8ToString(key, keyLength),
                                    UTF8ToString(text, length)) ? 1 : 0;
});
EM_JS(int, pageSet, (const char* key, int keyLength, const char* value, int length), {
  return Module.page.storage.set(UTF8ToString(key, keyLength),
                                 UTF8ToString(value, length)) ? 1 : 0;
});
EM_JS(void, pageRemove, (const char* key, int length), {
  Module.page.storage.remove(UTF8ToString(key, length));
});
// The keys with the prefix, each followed by a NUL, then one more NUL.
EM_JS(char*, pageKeys, (const char* prefix, int length), {
  const keys = Module.page.storage.keys(UTF8ToString(prefix, length));
  const size = keys.reduce((total, key) => total + lengthBytesUTF8(key) + 1, 1);
  const text = _malloc(size);
  let at = text;
  for (const key of keys) at += stringToUTF8(key, at, size - (at - text)) + 1;
  HEAPU8[at] = 0;
  return text;
});
// clang-format on

using Owned = std::unique_ptr<char, decltype(&std::free)>;

int size(std::string_view text) {
  return static_cast<int>(text.size());
}

}  // namespace

std::optional<std::string> PageStorage::get(std::string_view key) {
  char* value = pageGet(key.data(), size(key));
  if (value == nullptr) return std::nullopt;
  const Owned owned(value, &std::free);
  return std::string(value);
}

bool PageStorage::set(std::string_view key, std::string_view value) {
  return pageSet(key.data(), size(key), value.data(), size(value)) != 0;
}

bool PageStorage::append(std::string_view key, std::string_view text) {
  return pageAppend(key.data(), size(key), text.data(), size(text)) != 0;
}

void PageStorage::remove(std::string_view key) {
  pageRemove(key.data(), size(key));
}

std::vector<std::string> PageStorage::keys(std::string_view prefix) {
  const Owned text(pageKeys(prefix.data(), size(prefix)), &std::free);
  std::vector<std::string> keys;
  for (const char* at = text.get(); *at != '\0'; at += keys.back().size() + 1)
    keys.emplace_back(at);
  return keys;
}

}  // namespace cuchilla
