// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/headless/HeadlessRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>
#include <utility>
#include <variant>

#include "platform/KeyScript.h"
#include "platform/headless/HeadlessDevice.h"
#include "platform/headless/OutputFolder.h"

namespace cuchilla {

namespace {

constexpr char kOutOfMemory[] = "cuchilla: memoria agotada\n";

// SIGINT and SIGTERM end the run at once with 128 + the signal's number, as shells
// report a command a signal stopped. A file being written holds the signals back until
// it is whole (OutputFolder.h), so only the lock file is left to remove.
extern "C" void endAtSignal(int signal) {
  removeHeldLockFiles();
  ::_exit(128 + signal);
}

// Installed as the new-handler, so that memory running out ends the run with its status
// wherever it happens, a destructor or a noexcept function included, and never aborts.
void endOutOfMemory() {
  [[maybe_unused]] const ssize_t ignored = ::write(2, kOutOfMemory, sizeof kOutOfMemory - 1);
  removeHeldLockFiles();
  ::_exit(kExitOutOfMemory);
}

void installEndings() {
  // A file past the size limit (ulimit -f) would end the run by SIGXFSZ with nothing said;
  // ignored, the write fails with EFBIG and is reported as any failed write.
  ::signal(SIGXFSZ, SIG_IGN);
  for (const int signal : {SIGINT, SIGTERM}) {
    struct sigaction previous {};
    ::sigaction(signal, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) continue;  // ignored by whoever started the run
    struct sigaction action {};
    action.sa_handler = endAtSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
  std::set_new_handler(endOutOfMemory);
}

bool isOpen(int fd) {
  return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

// Standard input, output or error closed by whoever started the run would let a file of
// the run take its number (and messages land in a snapshot): each is opened on /dev/null.
void fillClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (!isOpen(fd)) {
      const int opened = ::open("/dev/null", O_RDWR);
      if (opened >= 0 && opened != fd) ::close(opened);
    }
  }
}

std::string describe(const std::string& path) {
  return path == "-" ? "(la entrada estándar)" : path;
}

}  // namespace

ScriptText readKeyScriptText(const std::string& path) {
  const std::string name = describe(path);
  const auto unreadable = [&](const std::string& reason) {
    return ScriptText{std::nullopt, "no se puede leer el guion de teclas " + name + ": " + reason};
  };
  const ScriptText tooLong{std::nullopt, "el guion de teclas " + name + " pasa del límite de " +
                                             std::to_string(kMaxKeyScriptBytes >> 20) + " MB (" +
                                             std::to_string(kMaxKeyScriptBytes) + " bytes)"};
  const bool standardInput = path == "-";
  if (standardInput && !isOpen(0)) return unreadable("la entrada estándar está cerrada");
  const int fd = standardInput ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return unreadable(std::strerror(errno));
  struct Closer {
    int fd;
    bool own;
    ~Closer() {
      if (own) ::close(fd);
    }
  } closer{fd, !standardInput};

  struct stat info {};
  if (::fstat(fd, &info) != 0) return unreadable(std::strerror(errno));
  if (S_ISDIR(info.st_mode)) return unreadable("es una carpeta");
  if (S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) > kMaxKeyScriptBytes) {
    return tooLong;
  }

  std::string text;
  if (S_ISREG(info.st_mode)) text.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[1 << 16];
  while (true) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return unreadable(std::strerror(errno));
    }
    if (got == 0) break;
    if (text.size() + static_cast<std::size_t>(got) > kMaxKeyScriptBytes) return tooLong;
    text.append(chunk, static_cast<std::size_t>(got));
  }
  return ScriptText{std::move(text), {}};
}

int runHeadless(const std::string& keysPath, const std::filesystem::path& outDir,
                const std::function<int(Device&)>& program) {
  installEndings();
  ScriptText text = readKeyScriptText(keysPath);
  fillClosedStandardStreams();
  if (!text.text) {
    std::cerr << "cuchilla: " << text.error << '\n';
    return 2;
  }
  KeyScriptResult parsed = parseKeyScript(*text.text, HeadlessDevice::kToneLogSnap);
  text.text.reset();  // the script holds what it needs
  if (const auto* error = std::get_if<KeyScriptError>(&parsed)) {
    std::cerr << "cuchilla: guion de teclas " << describe(keysPath) << ": " << error->message
              << '\n';
    return 2;
  }
  try {
    HeadlessDevice device(std::move(std::get<KeyScript>(parsed)), outDir);
    const int status = program(device);
    device.writeTones();
    return status;
  } catch (const FolderError& error) {
    std::cerr << "cuchilla: " << error.what() << '\n';
    return 2;
  } catch (const WriteError& error) {
    std::cerr << "cuchilla: " << error.what() << '\n';
    return kExitWriteFailed;
  } catch (const std::bad_alloc&) {
    std::cerr << kOutOfMemory;
    return kExitOutOfMemory;
  }
}

}  // namespace cuchilla
