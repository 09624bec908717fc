// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/JournalList.h"

#include <cstdio>
#include <system_error>

#include "app/Run.h"
#include "common/Utf8.h"
#include "display/NumberFormat.h"
#include "journal/FileJournalStore.h"
#include "journal/ScriptFeed.h"
#include "platform/FileLock.h"

namespace cuchilla {

namespace {

// The end of a replayed journal: the program waits for a key that will not come.
class EndOfJournal final : public Device {
 public:
  void present(const Framebuffer&) override {}
  std::optional<Key> waitKey(int) override { throw RunEnded{RunEnd::ScriptOut}; }
  std::optional<Key> pollKey() override { return std::nullopt; }
  void queueTone(double, double) override {}
};

std::string numberOrDash(bool known, float value) {
  return known ? compactNumber(value) : "-";
}

}  // namespace

std::optional<JournalSummary> summarizeJournal(const std::filesystem::path& journal) {
  std::string text;
  try {
    text = readJournalFile(journal);
  } catch (const JournalUnreadable&) {
    return std::nullopt;  // not a regular file, or not one a journal can be
  }
  std::optional<JournalSummary> summary = summarizeJournalKeys(journal.stem().string(), text);
  // A journal that reads as damaged may be one a live run is writing, caught mid-key.
  if (summary && summary->damaged) {
    try {
      summary->beingWritten = FileHold::heldAt(journal.string());
    } catch (const std::system_error&) {
      // Gone since it was read: damaged as read.
    }
  }
  return summary;
}

std::optional<JournalSummary> summarizeJournalKeys(const std::string& name,
                                                   const std::string& text) {
  KeyScriptPrefix prefix = parseKeyScriptPrefix(text);
  // Text that is no key script from its first byte was never a journal.
  if (prefix.damage && prefix.validText.empty()) return std::nullopt;

  JournalSummary summary;
  summary.name = name;
  summary.damaged = prefix.damage.has_value();

  EndOfJournal end;
  ScriptFeed feed(end, std::move(prefix.script), true);
  ProgramRun run(
      feed, [&](const FoucaultTest& reduced) { summary.lambdaFraction = reduced.lambdaFraction; });
  summary.ended = run.run() == RunEnd::Finished;
  summary.diameter = run.test().setup.diameter;
  summary.focalLength = run.test().setup.focalLength;
  summary.zoneCount = run.test().zoneCount();
  return summary;
}

void listJournals(FileJournalCatalog& catalog, std::ostream& out) {
  const std::vector<std::string> journals = catalog.list();
  if (journals.empty()) {
    out << "No hay diarios en " << catalog.folder().string() << '\n';
    return;
  }
  char line[160];
  std::snprintf(line, sizeof line, "%-24s %9s %9s %6s %8s\n", "diario", "diámetro", "focal",
                "zonas", "1/n");
  out << line;
  for (const std::string& journal : journals) {
    const std::optional<JournalSummary> s = summarizeJournal(catalog.journalPath(journal));
    if (!s) continue;
    std::snprintf(
        line, sizeof line, "%-24s %8s %9s %6s %8s%s\n", escapeControls(s->name).c_str(),
        numberOrDash(s->diameter != 0, s->diameter).c_str(),
        numberOrDash(s->focalLength != 0, s->focalLength).c_str(),
        numberOrDash(s->zoneCount != 0, static_cast<float>(s->zoneCount)).c_str(),
        numberOrDash(s->lambdaFraction.has_value(), s->lambdaFraction.value_or(0)).c_str(),
        s->beingWritten ? "  (en escritura)"
        : s->damaged    ? "  (dañado)"
                        : "");
    out << line;
  }
}

std::optional<std::string> newestUnfinished(FileJournalCatalog& catalog) {
  for (const std::string& journal : catalog.list()) {
    const std::optional<JournalSummary> s = summarizeJournal(catalog.journalPath(journal));
    if (s && !s->ended) return journal;
  }
  return std::nullopt;
}

}  // namespace cuchilla
