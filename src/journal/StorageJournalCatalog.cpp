// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/StorageJournalCatalog.h"

#include <algorithm>

#include "common/TimeName.h"

namespace cuchilla {

namespace {

const std::string kJournals = "cuchilla/journal/";
const std::string kRecords = "cuchilla/record/";
const std::string kEnded = "cuchilla/ended/";
const std::string kLast = "cuchilla/last";
const std::string kDamaged = ".damaged";

}  // namespace

// A journal and its record in the storage. Storage that refuses a write is reported once
// per kind, and nothing more of that kind is written: a journal with a gap would replay
// wrongly.
class StorageJournalCatalog::Store final : public JournalStore {
 public:
  Store(StorageJournalCatalog& catalog, std::string name, MessageSink messages)
      : catalog_(catalog),
        storage_(catalog.storage_),
        name_(std::move(name)),
        messages_(messages),
        keys_(storage_.get(kJournals + name_)),
        stored_(keys_.has_value()) {
    catalog_.open_ = this;
  }
  ~Store() override {
    if (catalog_.open_ == this) catalog_.open_ = nullptr;
  }

  std::string name() const override { return name_; }
  std::optional<std::string> readKeys() override { return storage_.get(kJournals + name_); }
  void appendKeys(std::string_view text, bool) override {
    // Every key is kept here too, so that a journal the storage refuses can still be had
    // whole (keptKeys); the storage writes through at once: nothing more to flush.
    keys_ = keys_.value_or("") + std::string(text);
    if (keysFailed_) return;
    if (!storage_.append(kJournals + name_, text)) {
      failed(keysFailed_, "las teclas del diario");
    } else if (!written_) {
      // The journal written last is the last one, a resumed journal appended to as well
      // as a new one (as the window's files go by their time of writing).
      written_ = true;
      catalog_.written(name_, !stored_);
      stored_ = true;
    }
  }
  std::optional<std::string> repairKeys(std::string_view text) override {
    const std::string aside = kJournals + name_ + kDamaged;
    if (!storage_.set(aside, readKeys().value_or("")) || !storage_.set(kJournals + name_, text)) {
      failed(keysFailed_, "el diario reparado");
      return std::nullopt;
    }
    keys_ = std::string(text);
    return aside;
  }
  void saveRecord(std::string_view json) override {
    record_ = std::string(json);
    if (!recordFailed_ && !storage_.set(kRecords + name_, json))
      failed(recordFailed_, "el registro de la prueba");
  }

  const std::optional<std::string>& keys() const { return keys_; }
  const std::optional<std::string>& record() const { return record_; }

 private:
  void failed(bool& flag, const char* what) {
    flag = true;
    messages_(std::string("cuchilla: el almacenamiento del navegador no admite ") + what + " de " +
              name_ + ": no se guardan más\n");
  }

  StorageJournalCatalog& catalog_;
  KeyValueStorage& storage_;
  std::string name_;
  MessageSink messages_;
  std::optional<std::string> keys_;    // the journal as the run has it, stored or not
  std::optional<std::string> record_;  // the record last saved, stored or not
  bool stored_;                        // whether the journal is in the storage
  bool written_ = false;               // whether this store has appended to it
  bool keysFailed_ = false;
  bool recordFailed_ = false;
};

std::string StorageJournalCatalog::create(std::chrono::system_clock::time_point start) {
  const std::string base = startTimeName(start);
  std::string name = base;
  for (int n = 2; storage_.get(kJournals + name) || name == created_; ++n)
    name = base + "-" + std::to_string(n);
  created_ = name;
  return name;
}

std::unique_ptr<JournalStore> StorageJournalCatalog::open(const std::string& name,
                                                          MessageSink messages) {
  return std::make_unique<Store>(*this, name, messages);
}

std::vector<std::string> StorageJournalCatalog::list() {
  std::vector<std::string> names;
  for (const std::string& key : storage_.keys(kJournals)) {
    if (key.ends_with(kDamaged)) continue;
    std::string name = key.substr(kJournals.size());
    if (!storage_.get(key).value_or("").empty()) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end(), std::greater<>());
  return names;
}

std::optional<std::string> StorageJournalCatalog::last() {
  std::optional<std::string> name = storage_.get(kLast);
  if (!name || storage_.get(kJournals + *name).value_or("").empty()) return std::nullopt;
  return name;
}

void StorageJournalCatalog::markEnded(const std::string& name) {
  storage_.set(kEnded + name, "1");
}

bool StorageJournalCatalog::ended(const std::string& name) {
  return storage_.get(kEnded + name).has_value();
}

std::optional<std::string> StorageJournalCatalog::record(const std::string& name) {
  if (open_ != nullptr && open_->name() == name && open_->record()) return open_->record();
  return storage_.get(kRecords + name);
}

std::optional<std::string> StorageJournalCatalog::keptKeys(const std::string& name) {
  if (open_ != nullptr && open_->name() == name) return open_->keys();
  return storage_.get(kJournals + name);
}

void StorageJournalCatalog::written(const std::string& name, bool first) {
  storage_.set(kLast, name);
  if (!first) return;
  std::vector<std::string> names;
  for (const std::string& key : storage_.keys(kJournals)) {
    if (!key.ends_with(kDamaged)) names.push_back(key.substr(kJournals.size()));
  }
  if (names.size() <= kKept) return;
  std::sort(names.begin(), names.end());
  for (std::size_t i = 0; i + kKept < names.size(); ++i) {
    for (const std::string& key : {kJournals + names[i], kJournals + names[i] + kDamaged,
                                   kRecords + names[i], kEnded + names[i]})
      storage_.remove(key);
  }
}

}  // namespace cuchilla
