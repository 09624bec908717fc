// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a journal's keys and its test record go. The program's own files (FileJournalStore)
// are one store; a browser's storage can be another: the journal only reads its text back
// (to resume), appends key text, repairs a damaged text and replaces the record.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace cuchilla {

// A journal that cannot be used: one to resume that cannot be read or found, or one that
// another run is writing. The program does not start (status 2).
struct JournalUnreadable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A journal's text read back for a resume. A store that keeps a journal in pieces and finds
// one of them missing gives the text before it, and what is missing: damage, as a name in
// braces cut short is.
struct StoredKeys {
  std::string text;
  std::optional<std::string> missing;  // e.g. "falta la parte 3 de 5 ..."; nothing when whole
};

class JournalStore {
 public:
  virtual ~JournalStore() = default;

  // What the operator calls the journal in messages: its file, its entry in the storage.
  virtual std::string name() const = 0;

  // The journal's whole text as stored; nothing when it cannot be read (a store that can
  // say why throws JournalUnreadable with the reason).
  virtual std::optional<std::string> readKeys() = 0;
  // The text to resume: readKeys's, and what the store found missing from it (a store that
  // keeps the text whole finds nothing missing).
  virtual std::optional<StoredKeys> readJournal() {
    std::optional<std::string> text = readKeys();
    if (!text) return std::nullopt;
    return StoredKeys{std::move(*text), std::nullopt};
  }

  // Appends key-script text to the journal, at once. When durable is true the text (and all
  // before it) must be on the disk, not only handed to the system, before this returns.
  virtual void appendKeys(std::string_view text, bool durable) = 0;

  // Replaces a damaged journal with text, its last complete keys, keeping the damaged text
  // (and whatever else the replay will replace, such as the record) where the operator can
  // find it, never over an earlier copy. Returns where, as the words of a message ("FILE.damaged
  // y el registro anterior en ..."); nothing when the journal could not be replaced, after
  // which nothing more is written to it.
  virtual std::optional<std::string> repairKeys(std::string_view text) = 0;

  // Replaces the whole test record with json, so that a reader finds either the record
  // before or this one, never a mix.
  virtual void saveRecord(std::string_view json) = 0;
};

}  // namespace cuchilla
