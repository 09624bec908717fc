#include "journal/JournalRun.h"

#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "journal/JournalFolder.h"

namespace cuchilla {

namespace {

std::optional<std::string> readWhole(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) return std::nullopt;
  return text.str();
}

}  // namespace

JournalPlan planJournal(JournalRequest request, std::chrono::system_clock::time_point now,
                        std::ostream& messages) {
  const std::optional<std::filesystem::path> data = dataFolder();
  JournalPlan plan;
  plan.resume = request.resume;
  plan.typed = std::move(request.typed);
  if (request.resume) {
    if (request.resumeFile) {
      plan.journal = request.resumeFile;
    } else {
      if (!data) throw JournalUnreadable("no hay carpeta de datos (ni XDG_DATA_HOME ni HOME)");
      const std::vector<std::filesystem::path> journals = journalsNewestFirst(journalFolder(*data));
      if (journals.empty())
        throw JournalUnreadable("no hay diarios que reanudar en " + journalFolder(*data).string());
      plan.journal = journals.front();
    }
  } else if (request.journal) {
    plan.journal = request.journal;
  } else if (request.window) {
    if (data) {
      plan.journal = newJournal(journalFolder(*data), now);
    } else {
      messages << "cuchilla: no hay carpeta de datos (ni XDG_DATA_HOME ni HOME): las teclas no "
                  "se guardan\n";
    }
  }
  if (plan.journal) plan.record = recordPathFor(*plan.journal, data);
  return plan;
}

JournalRun::JournalRun(Device& device, JournalPlan plan, std::ostream& messages)
    : messages_(messages), top_(&device) {
  std::optional<KeyScript> replay;
  bool keepJournal = plan.journal.has_value();
  if (plan.resume && plan.journal) {
    journalPath_ = *plan.journal;
    const std::optional<std::string> text = readWhole(journalPath_);
    if (!text) throw JournalUnreadable("no se puede leer el diario " + journalPath_.string());
    KeyScriptPrefix prefix = parseKeyScriptPrefix(*text);
    if (prefix.damage) {
      std::filesystem::path damaged = journalPath_;
      damaged += ".damaged";
      messages_ << "cuchilla: el diario " << journalPath_.string() << " está dañado ("
                << prefix.damage->message << "); se reanuda hasta su última tecla completa";
      // The journal goes on from its last complete key; the damaged text is kept aside.
      const std::string keptAside = replaceFileDurably(damaged, *text);
      const std::string repaired =
          keptAside.empty() ? replaceFileDurably(journalPath_, prefix.validText) : keptAside;
      if (repaired.empty()) {
        messages_ << " y el texto dañado se guarda en " << damaged.string() << '\n';
      } else {
        messages_ << ", pero no se puede reparar (" << repaired
                  << "): las teclas de ahora no se guardan\n";
        keepJournal = false;
      }
    }
    replay = std::move(prefix.script);
  }

  if (plan.typed) {
    typed_.emplace(*top_, std::move(*plan.typed), false);
    top_ = &*typed_;
  }
  if (keepJournal) {
    journalPath_ = *plan.journal;
    store_ = std::make_unique<FileJournalStore>(journalPath_, plan.record, messages_);
    record_.emplace(journalPath_.stem().string());
    journaling_.emplace(*top_, *store_, replay && !replay->steps.empty());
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
  messages_ << "cuchilla: el diario " << journalPath_.string()
            << " termina con el fin del programa (opción 5): no queda nada que reanudar\n";
  return true;
}

}  // namespace cuchilla
