// SPDX-License-Identifier: GPL-3.0-or-later
// Monkey sessions: whole key scripts made at random and typed through the program,
// headless. Whatever arrives, a session ends in one of the ways the program may end: menu
// choice 5 (status 0, nothing on standard error), the fatal report (status 1, standard
// error naming "Illegal function call", "Division by zero" or "Overflow"), or the script
// running out while the program waits for a key (status 3, the screen saved as
// last.txt); never a crash, a sanitizer report or a hang (each run has a time-out).
//
// Each script comes from its own seed and follows the program's phases, so that it reaches
// every screen: it keeps a model of what the program holds (the console's own parsing of
// a line tells which lines are asked again; the reduction itself tells when one ends in
// the fatal report) and fills the prompts with values at and beside every bound, the
// ends of the single range, garbage, long lines, editing and extended keys, keys typed
// ahead, and the menu with choices 1 to 5 and wrong keys. A graph may end in a fatal
// report the model does not foresee; the rest of that script is then typed into the
// report's key wait or left over, which is an ending like the others.
//
// CUCHILLA_MONKEY_SEED (the first seed) and CUCHILLA_MONKEY_SESSIONS (how many) change the
// run, e.g. for a longer one by hand; a failing session is kept with its seed, every
// session when CUCHILLA_MONKEY_KEEP is set.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/Fault.h"
#include "common/Single.h"
#include "common/Utf8.h"
#include "display/NumberFormat.h"
#include "entry/MirrorParameters.h"
#include "entry/Readings.h"
#include "entry/ZoneRadii.h"
#include "reduction/Reduction.h"
#include "support/Run.h"

extern char** environ;

namespace cuchilla {
namespace {

constexpr std::uint32_t kFirstSeed = 20261223;
constexpr int kSessions = 300;
constexpr const char* kTimeLimit = "20";  // seconds per session, far above any real one

std::uint32_t fromEnvironment(const char* name, std::uint32_t fallback) {
  const char* text = std::getenv(name);
  return text && *text ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)) : fallback;
}

// The text of a float that reads back as the same float.
std::string exactText(float value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// Writes the key script of one session.
class Monkey {
 public:
  explicit Monkey(std::uint32_t seed) : random_(seed), wild_(chance(0.35)) {}

  std::string script() {
    out_ += oneOf<std::string>({"x", "\n", "{Esc}", "{F1}", " ", "5"});  // the introduction
    enum class Start { MirrorParameters, Readings, Reduction } start = Start::MirrorParameters;
    const int actions = 1 + pick(wild_ ? 3 : 6);
    for (int action = 0;; ++action) {
      if (start == Start::MirrorParameters) {
        mirrorParameters();
        zoneRadii();
      }
      if (start != Start::Reduction) readings();
      if (!magnificationAndReduction()) return out_;
      // The main menu, until a choice leaves it.
      for (;;) {
        if (chance(0.2))
          out_ += oneOf<std::string>({"0", "6", "9", "a", " ", "{F1}", "{Esc}", "\n"});
        if (action >= actions) return ending();
        const int choice = oneOf<int>({1, 1, 2, 2, 2, 3, 3, 4, 4});
        out_ += std::to_string(choice);
        if (choice == 1) {
          out_ += anyKey();  // the results table
          continue;
        }
        if (choice == 2) {
          out_ += anyKey();  // the graph
          start = Start::Reduction;
        } else {
          start = choice == 3 ? Start::Readings : Start::MirrorParameters;
        }
        break;
      }
    }
  }

 private:
  bool chance(double p) { return std::bernoulli_distribution(p)(random_); }
  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }
  using List = std::vector<std::string>;
  template <class T>
  T oneOf(std::initializer_list<T> items) {
    return *(items.begin() + pick(items.size()));
  }
  template <class T>
  T oneOf(const std::vector<T>& items) {
    return items[pick(items.size())];
  }
  double uniform(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random_);
  }
  // A number between low and high written with 0 to 4 decimals.
  std::string number(double low, double high) {
    if (low > high) std::swap(low, high);
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", static_cast<int>(pick(5)), uniform(low, high));
    return text;
  }

  // One of the usual answers, or now and then (often in a wild session) one of the odd
  // ones. Only the list taken is made, so that a seed always gives the same script.
  template <class Usual, class Odd>
  std::string usualOr(Usual usual, Odd odd) {
    return chance(wild_ ? 0.5 : 0.1) ? oneOf<std::string>(odd()) : oneOf<std::string>(usual());
  }

  std::string anyKey() {
    return oneOf<std::string>({"x", "\n", " ", "{Esc}", "{F1}", "{Up}", "7", "{Backspace}"});
  }
  std::string extreme() {
    return oneOf<std::string>({"1e38", "-3e38", "1e-38", "1e-45", "1e39", "-1e39", "3.4028235e38",
                               "-1e-45", "7e-46", "3e38", "-1e38"});
  }
  std::string garbage() {
    switch (pick(4)) {
      case 0:
        return std::string(300, oneOf<char>({'1', '9', 'a', ' '}));  // a long line
      case 1:
        return "0." + std::string(298, '5');  // long, and a number once cut at 255
      default:
        return oneOf<std::string>({"abc", "1,2", "--1", "1e", "1 2", ".", "+", "12a", "ñ", "{", "}",
                                   "1..2", "0x10", "1e+", "- 1", "1d", "E5", "«»"});
    }
  }

  // Types text as a line: its characters, with keys between them that the line input
  // drops (extended keys, Esc, Tab) or undoes (a character and Backspace), and Enter.
  // Returns what inputNumber makes of the line the console keeps (at most 255
  // characters): the number, or nothing when it asks again ("Redo from start").
  std::optional<float> typeLine(const std::string& text) {
    const double noise = wild_ ? 0.1 : 0.02;
    std::u32string kept;
    auto type = [&](char32_t c) {
      if (c == '{') {
        out_ += "{lbrace}";
      } else {
        appendUtf8(out_, c);
      }
      if (kept.size() < TextConsole::kMaxLineLength) kept.push_back(c);
    };
    for (char32_t c : decodeUtf8(text)) {
      if (chance(noise)) {
        out_ += oneOf<std::string>({"{F1}", "{Up}", "{Left}", "{Del}", "{Home}", "{Esc}", "{Tab}",
                                    "{F12}", "{PgDn}", "{Ins}"});
      }
      if (chance(noise)) {
        type(oneOf<char32_t>({'7', 'x', '-', '.', U'ñ'}));
        out_ += "{Backspace}";
        if (!kept.empty()) kept.pop_back();
      }
      type(c);
    }
    if (chance(noise)) {
      out_ += "{Backspace}";
      if (!kept.empty()) kept.pop_back();
    }
    out_ += '\n';
    const ParsedLine parsed = parseNumberLine(encodeUtf8(kept));
    if (parsed.status != ParsedLine::Status::Number) return std::nullopt;
    return parsed.value;
  }

  // Answers one prompt until the program takes the answer: candidate() proposes a text,
  // accept says whether the program keeps the number; fallback is always kept in the
  // end. `ahead` is typed ahead with the Enter of the answer kept.
  float answer(const std::function<std::string()>& candidate,
               const std::function<bool(float)>& accept, const std::string& fallback,
               const std::string& ahead = "") {
    const double extremes = wild_ ? 0.15 : 0.01;
    const double garbageLines = wild_ ? 0.15 : 0.05;
    for (int attempt = 0;; ++attempt) {
      std::string text = attempt >= 5           ? fallback
                         : chance(garbageLines) ? garbage()
                         : chance(extremes)     ? extreme()
                                                : candidate();
      const std::optional<float> value = typeLine(text);
      if (value && accept(*value)) {
        if (!ahead.empty()) out_ += "{ahead}" + ahead + "{/ahead}";
        return *value;
      }
    }
  }

  void mirrorParameters() {
    MirrorSetup& setup = test_.setup;
    setup.diameter = answer(
        [&] {
          return usualOr(
              [&] {
                return List{"200", "150", number(50, 1000), "50", "1000"};
              },
              [&] { return List{"49.9", "1000.5", "0", "", "-200", number(10, 2000)}; });
        },
        [](float d) { return d >= 50 && d <= 1000; }, "200");
    const float d = setup.diameter;
    const float longest = toSingle(100 * static_cast<Extended>(d));
    setup.focalLength = answer(
        [&] {
          return usualOr(
              [&] {
                return List{exactText(5 * d), number(d, 20 * d)};
              },
              [&] {
                return List{exactText(d),           exactText(longest), exactText(d - 1),
                            exactText(longest + 1), number(d, longest), ""};
              });
        },
        [&](float f) { return f >= d && f <= longest; }, exactText(5 * d));
    const float suggested = suggestedZoneCount(d, setup.focalLength);
    float count = 0;
    answer(
        [&] {
          return usualOr([&] { return List{"", "0", "3", "4", "2", "10"}; },
                         [&] { return List{"1", "2.5", "3.5", "9.5", "11", "-3", number(0, 15)}; });
        },
        [&](float typed) {
          count = typed == 0 ? suggested : typed;
          if (count > 10) count = 10;
          return count >= 2;
        },
        "3");
    setup.zoneCount = toSingle(roundHalfEven(count));
    setup.conicConstant = answer(
        [&] {
          return usualOr(
              [&] {
                return List{"-1", "0", ""};
              },
              [&] {
                return List{"1", "-2", "0.5", number(-5, 5)};
              });
        },
        [](float) { return true; }, "-1");
  }

  void zoneRadii() {
    const int n = test_.zoneCount();
    const float d = test_.setup.diameter;
    for (int i = 1; i <= n; ++i) {
      const float previous = i > 1 ? test_.zones(i - 1, OuterRadius) : 0;
      float radius = answer(
          [&] {
            return usualOr(
                [&] {
                  return List{"", number(previous, d / 2)};
                },
                [&] {
                  return List{exactText(previous), exactText(previous - 10), "-10", "0.5", "1e-3",
                              number(0, d / 2)};
                });
          },
          [](float) { return true; }, "");
      if (radius == 0) radius = toSingle(std::floor(suggestedOuterRadius(i, n, d) + 0.5L));
      test_.zones(i, OuterRadius) = radius;
    }
  }

  void readings() {
    for (int i = 1; i <= test_.zoneCount(); ++i) {
      test_.zones(i, ObservedReading) = answer(
          [&] {
            return usualOr(
                [&] {
                  return List{"", number(0, 0.5), number(-0.2, 0.2)};
                },
                [&] {
                  return List{"0", number(-1, 3), "-0.25"};
                });
          },
          [](float) { return true; }, "");
    }
    test_.wavesPerMm = kWavesPerMm;
  }

  // The magnification, then the reduction, whose fatal report the model foresees by
  // running it. False when the program ends there: the script then ends, or gives the
  // report its key.
  bool magnificationAndReduction() {
    // A key typed ahead with the Enter is dropped by the reduction; of two, the second
    // reaches the menu, here a wrong key there.
    const std::string ahead = chance(0.15) ? oneOf<std::string>({"x", "1", "x9", "{F1}{Esc}"}) : "";
    const float typed = answer(
        [&] {
          return usualOr(
              [&] {
                return List{"", "1", "4", "10"};
              },
              [&] {
                return List{"0", "-1", number(0.1, 100)};
              });
        },
        [](float) { return true; }, "", ahead);
    if (typed != 0) test_.yMagnification = typed;
    if (test_.yMagnification == 0) test_.yMagnification = 1;
    FoucaultTest copy = test_;
    try {
      reduce(copy);
    } catch (const FatalError&) {
      if (ahead.empty() && chance(0.5)) out_ += anyKey();
      return false;
    }
    test_ = copy;
    return true;
  }

  std::string ending() {
    const std::size_t way = pick(20);
    if (way < 12) {
      out_ += "5";  // the program ends
    } else if (way < 16) {
      out_ += oneOf<std::string>({"1", "2", ""});  // the script runs out at a screen
    } else {
      out_ += "4\n12";  // ... or in the middle of a line
    }
    return out_;
  }

  std::mt19937 random_;
  bool wild_;
  std::string out_;
  FoucaultTest test_;  // the program's data as far as the script drives it
};

struct Outcome {
  int status = -1;
  std::string stderrText;
};

// Runs the program headless over the script, under a time-out (status 124 when it ran
// out, 128 + n for a signal).
Outcome runSession(const std::filesystem::path& keys, const std::filesystem::path& out) {
  const std::string err = out.string() + ".stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> args = {"timeout",       "-k",         "5",      kTimeLimit,
                                   CUCHILLA_BINARY, "--headless", "--keys", keys.string(),
                                   "--out",         out.string()};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  Outcome outcome;
  pid_t pid = 0;
  if (posix_spawnp(&pid, "timeout", &actions, nullptr, argv.data(), environ) == 0) {
    int raw = 0;
    while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  }
  posix_spawn_file_actions_destroy(&actions);
  outcome.stderrText = testing::readFile(err);
  return outcome;
}

// What is wrong with the way a session ended; empty when nothing is.
std::string judge(const Outcome& outcome, const std::filesystem::path& out) {
  switch (outcome.status) {
    case 0:
      return outcome.stderrText.empty() ? "" : "ended by choice 5 with standard error";
    case 1:
      for (Fault fault : {Fault::IllegalFunctionCall, Fault::DivisionByZero, Fault::Overflow}) {
        if (outcome.stderrText == std::string("cuchilla: ") + faultMessage(fault) + "\n") return "";
      }
      return "status 1 without exactly one fatal message on standard error";
    case 3:
      if (!outcome.stderrText.empty()) return "ran out with standard error";
      return std::filesystem::exists(out / "last.txt") ? "" : "ran out without last.txt";
    case 124:
    case 137:
      return "no end within the time-out";
    default:
      return "status " + std::to_string(outcome.status);
  }
}

TEST(Monkey, EverySessionEndsInOneOfTheProgramsWays) {
  const std::uint32_t firstSeed = fromEnvironment("CUCHILLA_MONKEY_SEED", kFirstSeed);
  const int sessions = static_cast<int>(fromEnvironment("CUCHILLA_MONKEY_SESSIONS", kSessions));
  const bool keepAll = std::getenv("CUCHILLA_MONKEY_KEEP") != nullptr;
  const std::filesystem::path dir = std::filesystem::path(CUCHILLA_TEST_OUT) / "monkey";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);

  std::mutex mutex;
  std::map<std::string, int> endings;  // "status 0", "Overflow", ...
  std::vector<std::string> failures;
  std::atomic<int> next{0};
  auto work = [&] {
    for (int k = next++; k < sessions; k = next++) {
      const std::uint32_t seed = firstSeed + static_cast<std::uint32_t>(k);
      const std::filesystem::path out = dir / ("session-" + std::to_string(seed));
      const std::filesystem::path keys = out.string() + ".keys";
      std::ofstream(keys, std::ios::binary) << Monkey(seed).script();
      const Outcome outcome = runSession(keys, out);
      const std::string wrong = judge(outcome, out);
      std::lock_guard<std::mutex> lock(mutex);
      if (!wrong.empty()) {
        failures.push_back("seed " + std::to_string(seed) + ": " + wrong + "; script " +
                           keys.string() + "\n" + outcome.stderrText);
        continue;
      }
      std::string ending = "status " + std::to_string(outcome.status);
      if (outcome.status == 1)
        ending += " " + outcome.stderrText.substr(10, outcome.stderrText.size() - 11);
      ++endings[ending];
      if (keepAll) continue;
      std::filesystem::remove_all(out);
      std::filesystem::remove(keys);
      std::filesystem::remove(out.string() + ".stderr");
    }
  };
  const unsigned workers = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < workers; ++i) threads.emplace_back(work);
  for (std::thread& thread : threads) thread.join();

  std::string summary =
      std::to_string(sessions) + " sessions from seed " + std::to_string(firstSeed);
  for (const auto& [ending, count] : endings)
    summary += "; " + ending + ": " + std::to_string(count);
  std::cout << "[ monkey   ] " << summary << '\n';
  RecordProperty("endings", summary);
  for (const std::string& failure : failures) ADD_FAILURE() << failure;
  // Every way of ending must have been reached, or the scripts no longer go where they
  // should.
  EXPECT_GT(endings["status 0"], 0);
  EXPECT_GT(endings["status 3"], 0);
  EXPECT_GT(endings["status 1 Overflow"] + endings["status 1 Division by zero"], 0);
}

}  // namespace
}  // namespace cuchilla
