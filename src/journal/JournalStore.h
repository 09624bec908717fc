#pragma once
// Where a journal's keys and its test record go. The program's own files (FileJournalStore)
// are one store; a browser's storage can be another: the journal itself only appends key
// text and replaces the record.
#include <string_view>

namespace cuchilla {

class JournalStore {
 public:
  virtual ~JournalStore() = default;

  // Appends key-script text to the journal, at once. When durable is true the text (and all
  // before it) must be on the disk, not only handed to the system, before this returns.
  virtual void appendKeys(std::string_view text, bool durable) = 0;

  // Replaces the whole test record with json, so that a reader finds either the record
  // before or this one, never a mix.
  virtual void saveRecord(std::string_view json) = 0;
};

}  // namespace cuchilla
