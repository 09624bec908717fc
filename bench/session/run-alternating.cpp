// SPDX-License-Identifier: GPL-3.0-or-later
// Runs whole commands in turn, one run of each per round, and reports for each the median
// wall time of its runs and its peak resident memory. Alternating the commands spreads the
// machine's changing load over all of them alike.
//
// Usage: run-alternating ROUNDS NAME COMMAND... [--- NAME COMMAND...]...
// "{round}" in an argument is replaced by the round's number (0, 1, ...), so that a command
// can write into a new folder each time, as a new run of a script does.
// Output: one line per command, "NAME MEDIAN_MS PEAK_RSS_KIB". Standard output and error
// of the commands are discarded; a command that cannot start is an error (status 1).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Command {
  std::string name;
  std::vector<std::string> args;
  std::vector<double> ms;
  long peakKib = 0;
};

// The command's arguments for this round, "{round}" replaced.
std::vector<std::string> argumentsFor(const Command& c, int round) {
  std::vector<std::string> args = c.args;
  const std::string mark = "{round}";
  for (std::string& arg : args) {
    for (std::size_t at = arg.find(mark); at != std::string::npos; at = arg.find(mark, at)) {
      arg.replace(at, mark.size(), std::to_string(round));
    }
  }
  return args;
}

bool runOnce(Command& c, int round) {
  std::vector<std::string> args = argumentsFor(c, round);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  const auto end = std::chrono::steady_clock::now();
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return false;
  c.ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  c.peakKib = std::max(c.peakKib, usage.ru_maxrss);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s ROUNDS NAME COMMAND... [--- NAME COMMAND...]...\n", argv[0]);
    return 1;
  }
  const int rounds = std::atoi(argv[1]);
  std::vector<Command> commands;
  for (int i = 2; i < argc; ++i) {
    if (commands.empty() || std::string(argv[i]) == "---") {
      if (std::string(argv[i]) == "---") ++i;
      if (i >= argc) break;
      commands.push_back({argv[i], {}, {}, 0});
      continue;
    }
    commands.back().args.push_back(argv[i]);
  }
  for (Command& c : commands) {
    if (c.args.empty()) {
      std::fprintf(stderr, "%s: no command\n", c.name.c_str());
      return 1;
    }
  }
  for (int round = 0; round < rounds; ++round) {
    for (Command& c : commands) {
      if (!runOnce(c, round)) {
        std::fprintf(stderr, "%s: cannot run %s\n", c.name.c_str(), c.args[0].c_str());
        return 1;
      }
    }
  }
  for (Command& c : commands) {
    std::sort(c.ms.begin(), c.ms.end());
    const std::size_t n = c.ms.size();
    const double median = n % 2 ? c.ms[n / 2] : (c.ms[n / 2 - 1] + c.ms[n / 2]) / 2;
    std::printf("%s %.4f %ld\n", c.name.c_str(), median, c.peakKib);
  }
  return 0;
}
