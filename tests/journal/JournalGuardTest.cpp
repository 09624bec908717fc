// SPDX-License-Identifier: GPL-3.0-or-later
// A journal under input that is not the program's own: files that are no journal (a pipe,
// a device, a folder, a link, more than the limit), a journal another run is writing, one
// that exists already, a name that is not UTF-8, damage twice over, a second with more
// than a thousand starts, journals and records readable by their owner alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/TimeName.h"
#include "journal/FileJournalCatalog.h"
#include "journal/FileJournalStore.h"
#include "journal/JournalRun.h"
#include "platform/NullDevice.h"
#include "support/Run.h"

namespace cuchilla {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::runBinary;
using testing::ScriptRun;
using testing::testOutDir;

const fs::path kExample = fs::path(CUCHILLA_SOURCE_DIR) / "examples/worked-example.keys";

ScriptRun headless(const fs::path& keys, const fs::path& out, const std::string& more) {
  return runBinary("--headless --keys '" + keys.string() + "' --out '" + out.string() + "' " + more,
                   out);
}

int lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(JournalGuard, AJournalToResumeIsARegularFileWithinTheLimit) {
  const fs::path dir = testOutDir();
  fs::create_directories(dir);
  std::ofstream(dir / "none.keys") << "";
  ASSERT_EQ(::mkfifo((dir / "fifo.keys").c_str(), 0600), 0);
  fs::create_directories(dir / "folder.keys");
  std::ofstream(dir / "huge.keys") << std::string((16u << 20) + 1, 'x');
  std::ofstream(dir / "someone-elses.txt") << "root:x:0:0:root:/root:/bin/bash\n";
  fs::create_symlink(dir / "someone-elses.txt", dir / "link.keys");
  const struct {
    std::string journal;
    std::string reason;
  } cases[] = {
      {(dir / "fifo.keys").string(), "no es un archivo normal"},
      {"/dev/zero", "no es un archivo normal"},
      {(dir / "folder.keys").string(), "es una carpeta"},
      {(dir / "huge.keys").string(), "pasa del límite de 16 MB (16777216 bytes)"},
      {(dir / "link.keys").string(), "es un enlace simbólico, y un diario no se sigue"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.journal);
    const ScriptRun run = headless(dir / "none.keys", dir / "out", "--resume '" + c.journal + "'");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.stderrText,
              "cuchilla: no se puede leer el diario " + c.journal + ": " + c.reason + "\n");
    EXPECT_FALSE(fs::exists(dir / "out"));
    EXPECT_FALSE(fs::exists(c.journal + ".lock"));
  }
  // What the link points at is neither replayed nor appended to.
  EXPECT_EQ(readFile(dir / "someone-elses.txt"), "root:x:0:0:root:/root:/bin/bash\n");
  EXPECT_TRUE(fs::is_symlink(dir / "link.keys"));
}

TEST(JournalGuard, AnExistingJournalIsContinuedOnlyWhenAsked) {
  const fs::path dir = testOutDir();
  fs::create_directories(dir);
  const fs::path journal = dir / "evening.keys";
  ASSERT_EQ(headless(kExample, dir / "first", "--journal '" + journal.string() + "'").status, 0);
  const std::string keys = readFile(journal), record = readFile(journal.string() + ".json");
  // The journal, or its record alone, there already.
  for (const bool recordOnly : {false, true}) {
    SCOPED_TRACE(recordOnly ? "the record alone" : "the journal");
    if (recordOnly) fs::rename(journal, dir / "moved.keys");
    const ScriptRun again =
        headless(kExample, dir / "again", "--journal '" + journal.string() + "'");
    EXPECT_EQ(again.status, 2);
    EXPECT_EQ(again.stderrText, "cuchilla: el diario " + journal.string() + " ya existe (" +
                                    (recordOnly ? journal.string() + ".json" : journal.string()) +
                                    "); para continuarlo: --resume " + journal.string() + "\n");
    EXPECT_FALSE(fs::exists(dir / "again"));
    EXPECT_EQ(readFile(journal.string() + ".json"), record);
  }
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_EQ(readFile(dir / "moved.keys"), keys);
}

TEST(JournalGuard, ASecondWriterOfAJournalIsRefusedNamingTheFirst) {
  const fs::path dir = testOutDir();
  fs::create_directories(dir);
  const fs::path journal = dir / "shared.keys", fifo = dir / "keys.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The first run holds its journal while it waits for its keys through the pipe.
  const pid_t first = ::fork();
  if (first == 0) {
    ::execl(CUCHILLA_BINARY, CUCHILLA_BINARY, "--headless", "--keys", fifo.c_str(), "--out",
            (dir / "first").c_str(), "--journal", journal.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const fs::path lock = journal.string() + ".lock";
  for (int i = 0; i < 600 && !fs::exists(lock); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(fs::exists(lock));
  for (const std::string& how :
       {"--journal '" + journal.string() + "'", "--resume '" + journal.string() + "'"}) {
    SCOPED_TRACE(how);
    const ScriptRun second = headless(kExample, dir / "second", how);
    EXPECT_EQ(second.status, 2);
    EXPECT_EQ(second.stderrText, "cuchilla: el diario " + journal.string() +
                                     " está en uso por otra ejecución (el proceso " +
                                     std::to_string(first) + ")\n");
    EXPECT_FALSE(fs::exists(dir / "second"));
  }
  // The first run goes on with the worked example and ends as it would alone.
  {
    std::ofstream keys(fifo);
    keys << readFile(kExample);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(first, &status, 0), first);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(fs::exists(lock));
  // Held no more, it can be resumed.
  std::ofstream(dir / "none.keys") << "";
  EXPECT_NE(headless(dir / "none.keys", dir / "later", "--resume '" + journal.string() + "'")
                .stderrText.find("no queda nada que reanudar"),
            std::string::npos);
}

// A headless run started in the background that waits for its keys through the pipe fifo,
// holding the journal it was given (`how`: --journal or --resume) once lock exists.
pid_t waitingRun(const fs::path& fifo, const fs::path& out, const char* how,
                 const fs::path& journal, const fs::path& lock) {
  const pid_t run = ::fork();
  if (run == 0) {
    ::execl(CUCHILLA_BINARY, CUCHILLA_BINARY, "--headless", "--keys", fifo.c_str(), "--out",
            out.c_str(), how, journal.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  for (int i = 0; i < 600 && !fs::exists(lock); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return run;
}

// Two names of one journal (hard links) are one journal: while a run writes it under one name,
// a run under the other is refused before it writes, and the journal holds the first run's
// keys alone. The file is held from when it is there: a journal the first run resumes, and
// one a store makes at its first key.
TEST(JournalGuard, TwoNamesOfOneJournalAreOneJournal) {
  const fs::path dir = testOutDir();
  fs::create_directories(dir);
  const std::string example = readFile(kExample);
  const std::string cut = example.substr(0, example.find("2.6\n") + 4);
  const std::string rest = example.substr(cut.size());
  const fs::path journal = dir / "evening.keys", other = dir / "other-name.keys",
                 fifo = dir / "keys.fifo";
  std::ofstream(journal, std::ios::binary) << cut;
  fs::create_hard_link(journal, other);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path lock = journal.string() + ".lock";
  const pid_t first = waitingRun(fifo, dir / "first", "--resume", journal, lock);
  ASSERT_TRUE(fs::exists(lock));
  const ScriptRun second = headless(kExample, dir / "second", "--resume '" + other.string() + "'");
  EXPECT_EQ(second.status, 2);
  EXPECT_EQ(second.stderrText, "cuchilla: el diario " + other.string() +
                                   " está en uso por otra ejecución (por otro nombre del mismo "
                                   "archivo)\n");
  EXPECT_FALSE(fs::exists(dir / "second"));
  EXPECT_FALSE(fs::exists(other.string() + ".lock"));
  {
    std::ofstream keys(fifo);
    keys << rest;
  }
  int status = 0;
  ASSERT_EQ(::waitpid(first, &status, 0), first);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // As the journal of the whole example in one run.
  ASSERT_EQ(
      headless(kExample, dir / "whole", "--journal '" + (dir / "whole.keys").string() + "'").status,
      0);
  EXPECT_EQ(readFile(other), readFile(dir / "whole.keys"));

  // A journal made by its store at the first key, linked under another name since.
  const fs::path made = dir / "made.keys", link = dir / "made-link.keys";
  std::ostringstream messages;
  FileJournalStore store(made, dir / "made.keys.json", messages);
  store.appendKeys(cut, false);
  fs::create_hard_link(made, link);
  std::ofstream(dir / "none.keys") << "";
  const ScriptRun meanwhile =
      headless(dir / "none.keys", dir / "meanwhile", "--resume '" + link.string() + "'");
  EXPECT_EQ(meanwhile.status, 2);
  EXPECT_EQ(meanwhile.stderrText, "cuchilla: el diario " + link.string() +
                                      " está en uso por otra ejecución (por otro nombre del "
                                      "mismo archivo)\n");
  EXPECT_EQ(readFile(made), cut);
  EXPECT_EQ(messages.str(), "");
}

TEST(JournalGuard, AJournalNameThatIsNotUtf8IsRefusedBeforeTheRun) {
  const fs::path dir = testOutDir();
  fs::create_directories(dir);
  const std::string journal = (dir / "bad\xff.keys").string();
  const ScriptRun run = headless(kExample, dir / "out", "--journal '" + journal + "'");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.stderrText, "cuchilla: el nombre del diario " + (dir / "bad\\xFF.keys").string() +
                                " no es UTF-8 válido: el registro de la prueba lo guarda como "
                                "texto\n");
  EXPECT_FALSE(fs::exists(dir / "out"));
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_FALSE(fs::exists(journal + ".lock"));
}

TEST(JournalGuard, JournalsRecordsAndTheirFoldersAreTheOwnersAloneWhateverTheUmask) {
  const fs::path dir = testOutDir();
  const fs::path journal = dir / "made" / "here" / "j.keys";
  const mode_t before = ::umask(0);
  const ScriptRun run = headless(kExample, dir / "out", "--journal '" + journal.string() + "'");
  // The window's journal in the data folder, made as a run makes it.
  FileJournalCatalog catalog(dir / "data" / "cuchilla");
  const std::string name = catalog.create(std::chrono::system_clock::now());
  ::umask(before);
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const auto mode = [](const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
  };
  for (const fs::path& file :
       {journal, fs::path(journal.string() + ".json"), catalog.journalPath(name)}) {
    EXPECT_EQ(mode(file), 0600u) << file;
  }
  for (const fs::path& folder :
       {dir / "made", dir / "made" / "here", catalog.folder(), dir / "data" / "cuchilla"}) {
    EXPECT_EQ(mode(folder), 0700u) << folder;
  }
}

TEST(JournalGuard, EveryRepairKeepsItsDamagedTextAndTheRecordBeforeIt) {
  const fs::path dir = testOutDir();
  fs::create_directories(dir);
  std::ofstream(dir / "none.keys") << "";
  const fs::path journal = dir / "evening.keys";
  const std::string example = readFile(kExample);
  ASSERT_EQ(headless(kExample, dir / "first", "--journal '" + journal.string() + "'").status, 0);
  const std::string fullRecord = readFile(journal.string() + ".json");
  // Cut after its readings (one reduction's worth is kept), then damaged; twice.
  const std::string cut = example.substr(0, example.find("2.6\n") + 4);
  std::string kept[3], records[3];
  for (int time = 1; time <= 2; ++time) {
    SCOPED_TRACE(time);
    const std::string damaged = cut + (time == 1 ? "{Backsp" : "\xff\xfe");
    std::ofstream(journal, std::ios::binary) << damaged;
    records[time] = readFile(journal.string() + ".json");
    const ScriptRun run = headless(dir / "none.keys", dir / ("run" + std::to_string(time)),
                                   "--resume '" + journal.string() + "'");
    EXPECT_EQ(run.status, 3);
    const std::string suffix = time == 1 ? "" : "-2";
    EXPECT_EQ(readFile(journal.string() + ".damaged" + suffix), damaged);
    EXPECT_EQ(readFile(journal.string() + ".json.before-repair" + suffix), records[time]);
    EXPECT_EQ(lines(run.stderrText), 1) << run.stderrText;
    EXPECT_NE(run.stderrText.find("y el texto dañado se guarda en " + journal.string() +
                                  ".damaged" + suffix + " y el registro anterior en " +
                                  journal.string() + ".json.before-repair" + suffix + "\n"),
              std::string::npos)
        << run.stderrText;
  }
  // The first repair's copies are still the first's: the whole run's record among them.
  EXPECT_EQ(records[1], fullRecord);
  EXPECT_EQ(readFile(journal.string() + ".json.before-repair"), fullRecord);
  EXPECT_EQ(readFile(journal.string() + ".damaged"), cut + "{Backsp");
}

// A repair that cannot keep a copy aside (here every numbered name taken) is said, and
// neither the journal nor the record is replaced: the replay's record, rebuilt from the cut
// journal, would destroy the one not kept.
TEST(JournalGuard, ARepairThatCannotKeepItsCopiesLeavesTheJournalAndTheRecord) {
  struct Case {
    const char* what;
    std::string taken;  // the copies' names, all 1000 taken
    std::string said;   // why the journal is not written
  };
  const Case cases[] = {
      {"the damaged text's", ".damaged", ": File exists;"},
      {"the record's", ".json.before-repair",
       ": no se puede guardar aparte el registro JOURNAL.json: File exists;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = testOutDir() / c.taken.substr(1);
    fs::create_directories(dir);
    std::ofstream(dir / "none.keys") << "";
    const fs::path journal = dir / "evening.keys";
    const std::string example = readFile(kExample);
    ASSERT_EQ(headless(kExample, dir / "first", "--journal '" + journal.string() + "'").status, 0);
    // A record of more than the cut journal's replay rebuilds (a stand-in, as the store does
    // not read it).
    const std::string record = "{\"entries\": [\"of a longer run\"]}\n";
    std::ofstream(journal.string() + ".json") << record;
    // Cut after the first reduction (the readings confirmed), then damaged.
    const std::string damaged = example.substr(0, example.find("2.6\n\n") + 5) + "{Backsp";
    std::ofstream(journal, std::ios::binary) << damaged;
    for (int n = 1; n <= 1000; ++n)
      std::ofstream(journal.string() + c.taken + (n == 1 ? "" : "-" + std::to_string(n)));
    const ScriptRun run =
        headless(dir / "none.keys", dir / "run", "--resume '" + journal.string() + "'");
    EXPECT_EQ(run.status, 3);
    std::string said = c.said;
    if (const std::size_t at = said.find("JOURNAL"); at != std::string::npos)
      said.replace(at, 7, journal.string());
    EXPECT_NE(
        run.stderrText.find("cuchilla: no se puede escribir el diario " + journal.string() + said +
                            " el programa sigue sin guardar las teclas\n"
                            "cuchilla: el registro " +
                            journal.string() +
                            ".json se deja como está, sin rehacerlo: el diario no se ha "
                            "reparado\n"
                            "cuchilla: el diario " +
                            journal.string() + " está dañado ("),
        std::string::npos)
        << run.stderrText;
    EXPECT_EQ(run.stderrText.find("se guarda en"), std::string::npos) << run.stderrText;
    EXPECT_EQ(readFile(journal), damaged);
    EXPECT_EQ(readFile(journal.string() + ".json"), record);
    EXPECT_EQ(readFile(journal.string() + c.taken + "-1000"), "");
  }
}

// A store whose repair fails, saying so on the message stream as the file store does.
class FailingRepairStore final : public JournalStore {
 public:
  explicit FailingRepairStore(std::ostream& messages) : messages_(messages) {}
  std::string name() const override { return "j.keys"; }
  std::optional<std::string> readKeys() override { return "\n200\n{Backsp"; }
  void appendKeys(std::string_view, bool) override {}
  std::optional<std::string> repairKeys(std::string_view) override {
    messages_ << "cuchilla: no se puede escribir el diario j.keys: No space left on device\n";
    return std::nullopt;
  }
  void saveRecord(std::string_view) override {}

 private:
  std::ostream& messages_;
};

TEST(JournalGuard, TheDamageAndAFailedRepairAreSaidOnLinesOfTheirOwn) {
  std::ostringstream messages;
  NullDevice below;
  JournalRun run(below, std::make_unique<FailingRepairStore>(messages), "j", true, std::nullopt,
                 messages);
  EXPECT_EQ(messages.str(),
            "cuchilla: no se puede escribir el diario j.keys: No space left on device\n"
            "cuchilla: el diario j.keys está dañado (llave sin cerrar en la línea 3); se reanuda "
            "hasta su última tecla completa\n");
}

TEST(JournalGuard, AThousandJournalsInOneSecondAreAllOthersToAppendTo) {
  const fs::path dir = testOutDir();
  FileJournalCatalog catalog(dir);
  const auto start = std::chrono::system_clock::now();
  const std::string base = startTimeName(start);
  fs::create_directories(catalog.folder());
  for (int n = 1; n < FileJournalCatalog::kMaxJournalsPerSecond; ++n) {
    std::ofstream(catalog.journalPath(base + (n == 1 ? "" : "-" + std::to_string(n))))
        << "another run's keys";
  }
  // The thousandth is still free; past it, none is this run's.
  EXPECT_EQ(catalog.create(start), base + "-1000");
  try {
    catalog.create(start);
    ADD_FAILURE() << "a 1001st journal in one second was handed out";
  } catch (const JournalUnreadable& error) {
    EXPECT_EQ(std::string(error.what()), "ya hay 1000 diarios empezados en el segundo " + base +
                                             " en " + catalog.folder().string() +
                                             ": ninguno es de esta ejecución");
  }
  EXPECT_EQ(readFile(catalog.journalPath(base)), "another run's keys");
}

TEST(JournalGuard, ARecordOfTheDataFolderIsNamedSoWhereNoFolderCanBeMade) {
  // A data folder that does not exist (a read-only disk where it cannot be made).
  const fs::path data = testOutDir() / "read-only" / "cuchilla";
  const FileJournalCatalog catalog(data);
  EXPECT_EQ(recordPathFor(catalog.journalPath("2026-12-24T21-05-33"), data),
            data / "records" / "2026-12-24T21-05-33.json");
  EXPECT_EQ(recordPathFor(testOutDir() / "elsewhere.keys", data),
            testOutDir() / "elsewhere.keys.json");
}

TEST(JournalGuard, TheListShowsRegularJournalsAloneEachOnOneLine) {
  const fs::path dir = testOutDir();
  // The data folder of runBinary's runs.
  const fs::path home = dir.string() + ".home";
  fs::remove_all(home);
  const fs::path journals = home / "data" / "cuchilla" / "journal";
  fs::create_directories(journals);
  std::ofstream(journals / "two\nlines\x1b[31m.keys") << "\n200\n";
  std::ofstream(dir / "elsewhere.keys") << "\n200\n";
  fs::create_symlink(dir / "elsewhere.keys", journals / "link.keys");
  ASSERT_EQ(::mkfifo((journals / "fifo.keys").c_str(), 0600), 0);
  std::ofstream(journals / "binary.keys", std::ios::binary)
      << std::string("\xff\xfe\x00\x01ELF", 7);
  const ScriptRun run = runBinary("--journals", dir);
  EXPECT_EQ(run.status, 0) << run.stderrText;
  const std::string out = readFile(dir.string() + ".stdout");
  EXPECT_EQ(lines(out), 2) << out;
  EXPECT_NE(out.find("two\\x0Alines\\x1B[31m "), std::string::npos) << out;
  for (const char* absent : {"link", "fifo", "binary"}) {
    EXPECT_EQ(out.find(absent), std::string::npos) << absent << "\n" << out;
  }
}

}  // namespace
}  // namespace cuchilla
