// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A plain storage of texts by key, as a browser's localStorage is one (platform/web's
// PageStorage). It knows nothing of what the keys and the texts mean: the journals kept in
// it are the journal's own business (journal/StorageJournalCatalog.h).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cuchilla {

class KeyValueStorage {
 public:
  virtual ~KeyValueStorage() = default;

  // The text under key; nothing when there is none or the storage cannot be read.
  virtual std::optional<std::string> get(std::string_view key) = 0;
  // Puts value under key, replacing what was there. False when the storage refuses it
  // (full, or switched off), after which the key holds what it held before.
  virtual bool set(std::string_view key, std::string_view value) = 0;
  // Adds text to the end of what key holds (nothing: an empty text), as set does. A storage
  // that can append without handing the whole text back and forth does so.
  virtual bool append(std::string_view key, std::string_view text) {
    return set(key, get(key).value_or("") + std::string(text));
  }
  virtual void remove(std::string_view key) = 0;
  // Every key that starts with prefix, in no particular order.
  virtual std::vector<std::string> keys(std::string_view prefix) = 0;
};

}  // namespace cuchilla
