// SPDX-License-Identifier: GPL-3.0-or-later
// The page's calls about the run in progress: where it is, its screen's text, its record,
// its journal's keys, the test typed in its screens, and the local time as file names go.
#include "page/PageRun.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/JournalList.h"
#include "common/TimeName.h"
#include "page/Boundary.h"
#include "page/PageMessages.h"
#include "platform/ScreenText.h"
#include "reduction/ZoneTable.h"
#include "report/messages/Messages.h"

namespace cuchilla::page {

namespace {

const char* screenName(ProgramPlace::Screen screen) {
  switch (screen) {
    case ProgramPlace::Screen::MainMenu:
      return "main-menu";
    case ProgramPlace::Screen::Readings:
      return "readings";
    case ProgramPlace::Screen::Other:
      break;
  }
  return "other";
}

const char* promptName(ProgramPlace::Prompt prompt) {
  switch (prompt) {
    case ProgramPlace::Prompt::Choice:
      return "choice";
    case ProgramPlace::Prompt::Reading:
      return "reading";
    case ProgramPlace::Prompt::AnyKey:
      return "any-key";
    case ProgramPlace::Prompt::None:
      break;
  }
  return "none";
}

// Where the run is: {"running", "screen", "prompt", "zone"} (the screen "other", the prompt
// "none" and the zone 0 where its screens publish nothing, and between runs).
json state(const Request&) {
  const ProgramPlace* place = shownPlace();
  const ProgramPlace none;
  const ProgramPlace& at = place != nullptr ? *place : none;
  return {{"running", place != nullptr},
          {"screen", screenName(at.screen)},
          {"prompt", promptName(at.prompt)},
          {"zone", at.zone}};
}

// The text grid of the screen shown, as a headless snapshot's .txt has it (UTF-8, 80
// columns a line); empty between runs.
json screenText(const Request&) {
  const Framebuffer* frame = shownFrame();
  return frame != nullptr ? textSnapshot(*frame) : std::string();
}

// The test record of the run in progress (or just ended), as stored: {"name" (the
// journal's, which names the file NAME.json), "text"}; null before its first reduction.
json record(const Request&) {
  const std::string& journal = runJournal();
  const std::optional<std::string> text =
      journal.empty() ? std::nullopt : journals().record(journal);
  if (!text) return nullptr;
  return {{"name", journal}, {"text", *text}};
}

// The keys of that run's journal as the run has them (those the storage refused included):
// {"name", "keys"}; null before the run.
json journalKeys(const Request&) {
  const std::string& journal = runJournal();
  const std::optional<std::string> keys =
      journal.empty() ? std::nullopt : journals().keptKeys(journal);
  if (!keys) return nullptr;
  return {{"name", journal}, {"keys", *keys}};
}

// "run.journals": the journals kept in the browser, the last written first, each as
// `cuchilla --journals` lists it: [{"name" (its start time, 2026-12-24T21-05-33), "diameter",
// "focal_length", "zones" (0 where not typed yet), "lambda_fraction" (the last 1/n; null
// before the first reduction), "damaged", "ended", "running" (the run's own journal)}].
json journalList(const Request&) {
  json list = json::array();
  for (const std::string& name : journals().list()) {
    const std::optional<std::string> keys = journals().keptKeys(name);
    if (!keys) continue;
    const std::optional<JournalSummary> summary = summarizeJournalKeys(name, *keys);
    if (!summary) continue;
    list.push_back({{"name", name},
                    {"diameter", summary->diameter},
                    {"focal_length", summary->focalLength},
                    {"zones", summary->zoneCount},
                    {"lambda_fraction",
                     summary->lambdaFraction ? json(*summary->lambdaFraction) : json(nullptr)},
                    {"damaged", summary->damaged},
                    {"ended", summary->ended || journals().ended(name)},
                    {"running", name == runJournal()}});
  }
  return list;
}

// "run.journal-keys": the keys of the kept journal `name`, {"name", "keys"}; null when none
// is kept by that name.
json keptJournalKeys(const Request& request) {
  const std::string name = request.arguments.at("name").get<std::string>();
  const std::optional<std::string> keys = journals().keptKeys(name);
  if (!keys) return nullptr;
  return {{"name", name}, {"keys", *keys}};
}

// "run.offer-journal": the kept journal `name` offered to "Resume" (which the page then
// presses): whether it was (not when it has ended, is the run's own or is not kept).
json offerKeptJournal(const Request& request) {
  return offerJournal(request.arguments.at("name").get<std::string>());
}

// The local time now as the program names its files (2026-12-24T21-05-33).
json timeName(const Request&) {
  return startTimeName(timeNow());
}

// The mirror and zones of the test typed in the screens so far, {"diameter", "edges",
// "radius_of_curvature", "conic"} in millimetres, or null while its zones are not all typed.
json typedTest(const Request&) {
  const FoucaultTest* test = shownTest();
  if (test == nullptr) return nullptr;
  const int count = test->zoneCount();
  std::vector<double> edges;
  for (int zone = 1; zone <= count && zone <= ZoneTable::kZones; ++zone) {
    const double edge = test->zones(zone, OuterRadius);
    if (!(edge > (edges.empty() ? 0 : edges.back()))) return nullptr;
    edges.push_back(edge);
  }
  const double diameter = test->setup.diameter;
  if (count < 1 || !(diameter > 0) || edges.back() > diameter / 2) return nullptr;
  // The radius of curvature twice the focal length until a reduction has worked it out.
  const double radiusOfCurvature = test->setup.radiusOfCurvature > 0
                                       ? test->setup.radiusOfCurvature
                                       : 2.0 * test->setup.focalLength;
  return {{"diameter", diameter},
          {"edges", edges},
          {"radius_of_curvature", radiusOfCurvature},
          {"conic", test->setup.conicConstant}};
}

// "page.language": the language of the program's messages from now on (the page's worker
// is told it so; the page's own module takes it from the page at its start).
json language(const Request& request) {
  setMessagesLanguage(request.arguments.at("language").get<std::string>());
  return nullptr;
}

// "page.texts": the catalog's translation of each of `msgids` in the page's language, as
// {msgid: its text}, for the words of the page's panels that the program has.
json texts(const Request& request) {
  json said = json::object();
  for (const json& msgid : request.arguments.at("msgids")) {
    const std::string text = msgid.get<std::string>();
    said[text] = std::string(report::tr(text.c_str()));
  }
  return said;
}

}  // namespace

std::vector<Call> runCalls() {
  return {{"run.state", state},
          {"run.screen-text", screenText},
          {"run.record", record},
          {"run.journal", journalKeys},
          {"run.time-name", timeName},
          {"run.test", typedTest},
          {"run.journals", journalList},
          {"run.journal-keys", keptJournalKeys},
          {"run.offer-journal", offerKeptJournal},
          {"page.language", language},
          {"page.texts", texts}};
}

}  // namespace cuchilla::page
