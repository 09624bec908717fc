#include "platform/headless/OutputFolder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace cuchilla {

namespace {

// The lock file of the folder this process holds, for removeHeldLockFile.
std::atomic<const char*> heldLockFile{nullptr};

std::string reason(int error) {
  return std::strerror(error);
}

// Holds SIGINT and SIGTERM back while it lives: they arrive when it ends.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Writes all of bytes to fd; the errno of the failure, or 0.
int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// Creates a new, empty temporary file in dir, its path in tempPath; the descriptor, or -1
// with errno set. A name left over by an earlier process is skipped.
int createTemporary(const std::filesystem::path& dir, std::string& tempPath) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath =
        (dir / (".cuchilla-tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)))
            .string();
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes bytes to a temporary file in dir and renames it to path. With keepOpen the
// descriptor of the renamed file is returned for appending; otherwise it is closed and 0
// returned. Throws WriteError naming path.
int replaceFileKeeping(const std::filesystem::path& path, std::string_view bytes, bool keepOpen) {
  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
  const std::string target = path.string();
  std::string temp;
  int error = 0;
  {
    const SignalsHeld held;
    const int fd = createTemporary(dir, temp);
    if (fd < 0) {
      error = errno;
    } else {
      error = writeAll(fd, bytes);
      // close reports what a file system defers (a quota, a network disk): before the
      // rename, so that a failure leaves the earlier file in place.
      if (!keepOpen && ::close(fd) != 0 && error == 0) error = errno;
      if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
      if (error == 0) return keepOpen ? fd : 0;
      if (keepOpen) ::close(fd);
      ::unlink(temp.c_str());
    }
  }
  if (error != 0) throw WriteError("no se puede escribir " + target + ": " + reason(error));
  return 0;
}

}  // namespace

void replaceFile(const std::filesystem::path& path, std::string_view bytes) {
  replaceFileKeeping(path, bytes, false);
}

OutputFolder::OutputFolder(std::filesystem::path dir) : dir_(std::move(dir)) {
  std::error_code error;
  std::filesystem::create_directories(dir_, error);
  if (error || !std::filesystem::is_directory(dir_, error)) {
    throw FolderError("no se puede crear la carpeta de salida " + dir_.string() +
                      (error ? ": " + reason(error.value()) : ": no es una carpeta"));
  }
  lockPath_ = (dir_ / kLockFile).string();
  // The run that held the lock removes its file as it ends: a file locked after that was
  // removed is no lock at all, so the lock is taken again on the file now in its place.
  while (true) {
    const int fd = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
      throw FolderError("no se puede usar la carpeta de salida " + dir_.string() + ": " +
                        reason(errno));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int lockError = errno;
      ::close(fd);
      if (lockError == EWOULDBLOCK) {
        throw FolderError("la carpeta de salida " + dir_.string() +
                          " está en uso por otra ejecución");
      }
      throw FolderError("no se puede bloquear la carpeta de salida " + dir_.string() + ": " +
                        reason(lockError));
    }
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) == 0 && ::stat(lockPath_.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      lockFd_ = fd;
      break;
    }
    ::close(fd);
  }
  const char* none = nullptr;
  heldLockFile.compare_exchange_strong(none, lockPath_.c_str());
  try {
    tonesFd_ = replaceFileKeeping(dir_ / kToneLog, {}, true);
  } catch (...) {
    release();
    throw;
  }
}

OutputFolder::~OutputFolder() {
  release();
}

void OutputFolder::release() noexcept {
  const char* mine = lockPath_.c_str();
  heldLockFile.compare_exchange_strong(mine, nullptr);
  if (tonesFd_ >= 0) ::close(tonesFd_);
  tonesFd_ = -1;
  if (lockFd_ >= 0) {
    ::unlink(lockPath_.c_str());
    ::close(lockFd_);
  }
  lockFd_ = -1;
}

void OutputFolder::appendTone(std::string_view line) {
  // A log removed under the run (its folder deleted) would take the lines and lose them.
  struct stat log {};
  const int error = ::fstat(tonesFd_, &log) != 0 ? errno
                    : log.st_nlink == 0          ? ENOENT
                                                 : writeAll(tonesFd_, line);
  if (error != 0) {
    throw WriteError("no se puede escribir " + (dir_ / kToneLog).string() + ": " + reason(error));
  }
}

void removeHeldLockFile() noexcept {
  if (const char* path = heldLockFile.load()) ::unlink(path);
}

}  // namespace cuchilla
