// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/JournalRun.h"

#include <utility>
#include <vector>

#include "common/Utf8.h"
#include "journal/FileJournalCatalog.h"

namespace cuchilla {

JournalPlan planJournal(JournalRequest request, std::chrono::system_clock::time_point now,
                        MessageSink messages) {
  const std::optional<std::filesystem::path> data = FileJournalCatalog::dataFolder();
  std::optional<FileJournalCatalog> catalog;
  if (data) catalog.emplace(*data);
  JournalPlan plan;
  plan.resume = request.resume;
  plan.typed = std::move(request.typed);
  if (request.resume) {
    if (request.resumeFile) {
      plan.journal = request.resumeFile;
    } else {
      if (!data) throw JournalUnreadable("no hay carpeta de datos (ni XDG_DATA_HOME ni HOME)");
      const std::optional<std::string> last = catalog->last();
      if (!last)
        throw JournalUnreadable("no hay diarios que reanudar en " + catalog->folder().string());
      plan.journal = catalog->journalPath(*last);
    }
  } else if (request.journal) {
    plan.journal = request.journal;
  } else if (request.window) {
    if (catalog) {
      plan.journal = catalog->journalPath(catalog->create(now));
    } else {
      messages(
          "cuchilla: no hay carpeta de datos (ni XDG_DATA_HOME ni HOME): las teclas no se "
          "guardan\n");
    }
  }
  if (!plan.journal) return plan;
  const std::string name = FileJournalCatalog::nameOf(*plan.journal);
  if (!isValidUtf8(name)) {
    throw JournalUnreadable("el nombre del diario " + escapeControls(plan.journal->string()) +
                            " no es UTF-8 válido: el registro de la prueba lo guarda como texto");
  }
  plan.record = recordPathFor(*plan.journal, data);
  // A journal to be made has its folder made now, so that it can be held from the start; one
  // to resume must be one, said before the run writes anything.
  if (!request.resume) makePrivateFolders(plan.journal->parent_path());
  plan.lock = lockJournal(*plan.journal);
  if (request.resume) checkJournalFile(*plan.journal);
  if (request.journal && !request.resume) {
    // A journal is continued only when asked: appended to, with its record rebuilt.
    for (const std::filesystem::path& file : {*plan.journal, plan.record}) {
      std::error_code missing;
      if (std::filesystem::symlink_status(file, missing).type() !=
          std::filesystem::file_type::not_found) {
        throw JournalUnreadable("el diario " + plan.journal->string() + " ya existe (" +
                                file.string() + "); para continuarlo: --resume " +
                                plan.journal->string());
      }
    }
  }
  return plan;
}

JournalRun::JournalRun(Device& device, JournalPlan plan, MessageSink messages)
    : JournalRun(device,
                 plan.journal
                     ? std::make_unique<FileJournalStore>(*plan.journal, plan.record, messages)
                     : nullptr,
                 plan.journal ? FileJournalCatalog::nameOf(*plan.journal) : "", plan.resume,
                 std::move(plan.typed), messages) {
  lock_ = std::move(plan.lock);
}

JournalRun::JournalRun(Device& device, std::unique_ptr<JournalStore> store, std::string recordName,
                       bool resume, std::optional<KeyScript> typed, MessageSink messages)
    : messages_(messages), store_(std::move(store)), top_(&device) {
  std::optional<KeyScript> replay;
  if (resume && store_) {
    const std::optional<StoredKeys> stored = store_->readJournal();
    if (!stored) throw JournalUnreadable("no se puede leer el diario " + store_->name());
    KeyScriptPrefix prefix = parseKeyScriptPrefix(stored->text);
    // Damage in the text comes before what is missing after it.
    const std::optional<std::string> damage =
        prefix.damage ? std::optional(prefix.damage->message) : stored->missing;
    if (damage) {
      // The journal goes on from its last complete key; the damaged text is kept aside. The
      // store may say on a line of its own why it cannot, before this message.
      const std::optional<std::string> aside = store_->repairKeys(prefix.validText);
      messages_("cuchilla: el diario " + store_->name() + " está dañado (" + *damage +
                "); se reanuda hasta su última tecla completa" +
                (aside ? " y el texto dañado se guarda en " + *aside : std::string()) + "\n");
    }
    replay = std::move(prefix.script);
  }

  if (typed) {
    typed_.emplace(*top_, std::move(*typed), false);
    top_ = &*typed_;
  }
  if (store_) {
    record_.emplace(std::move(recordName));
    journaling_.emplace(*top_, *store_, replay && KeyScript::Reader(*replay).next());
    top_ = &*journaling_;
  }
  if (replay) {
    resume_.emplace(*top_, std::move(*replay), true);
    top_ = &*resume_;
  }
}

std::function<void(const FoucaultTest&)> JournalRun::reductionListener() {
  if (!store_) return {};
  return [this](const FoucaultTest& test) {
    record_->add(test);
    store_->saveRecord(record_->json());
  };
}

bool JournalRun::reportReplayEnded() {
  if (!resume_ || resume_->handedOver()) return false;
  messages_("cuchilla: el diario " + store_->name() +
            " termina con el fin del programa (opción 5): no queda nada que reanudar\n");
  return true;
}

}  // namespace cuchilla
