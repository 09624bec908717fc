// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/FileJournalStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "common/NumberedName.h"
#include "platform/KeyScript.h"
#include "platform/WholeFile.h"

namespace cuchilla {

namespace {

std::string systemReason(int error) {
  return std::generic_category().message(error);
}

// Makes the folder of path; returns the reason of a failure, or an empty string.
std::string makeFolderOf(const std::filesystem::path& path) {
  return path.parent_path().empty() ? std::string() : makePrivateFolders(path.parent_path());
}

// Replaces path with text, flushed to the disk and readable by its owner alone; returns
// the reason of a failure, or an empty string.
std::string replacePrivately(const std::filesystem::path& path, std::string_view text) {
  if (std::string reason = makeFolderOf(path); !reason.empty()) return reason;
  try {
    replaceFile(path, text, {.durable = true, .ownerOnly = true});
  } catch (const WriteError& error) {
    return error.what();
  }
  return {};
}

// path with suffix, or with suffix-2, suffix-3 ... : the first that does not exist.
// keep(candidate) makes the copy and returns 0, EEXIST for a name taken, or the errno of a
// failure. Returns the copy's path, or the reason of a failure.
std::pair<std::optional<std::filesystem::path>, std::string> keepNumbered(
    const std::filesystem::path& path, const std::string& suffix,
    int (*keep)(const std::filesystem::path& candidate, const void* what), const void* what) {
  for (int n = 1; n <= 1000; ++n) {
    std::filesystem::path candidate = path;
    candidate += numberedName(suffix, n);
    const int error = keep(candidate, what);
    if (error == 0) return {candidate, {}};
    if (error != EEXIST) return {std::nullopt, systemReason(error)};
  }
  return {std::nullopt, systemReason(EEXIST)};
}

// A new file at candidate holding the text *what, on the disk; never over an existing one.
int writeNew(const std::filesystem::path& candidate, const void* what) {
  const auto& text = *static_cast<const std::string*>(what);
  const int fd =
      ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return errno;
  int error = ::fchmod(fd, 0600) != 0 ? errno : writeAll(fd, text);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) ::unlink(candidate.c_str());
  return error;
}

// A second name at candidate for the file *what (a path): the very file, which a later
// replacement of the first name leaves as it is.
int linkNew(const std::filesystem::path& candidate, const void* what) {
  const auto& file = *static_cast<const std::filesystem::path*>(what);
  return ::link(file.c_str(), candidate.c_str()) == 0 ? 0 : errno;
}

}  // namespace

std::string makePrivateFolders(const std::filesystem::path& folder) {
  std::error_code error;
  if (folder.empty() || std::filesystem::is_directory(folder, error)) return {};
  if (const std::filesystem::path above = folder.parent_path(); above != folder) {
    if (std::string reason = makePrivateFolders(above); !reason.empty()) return reason;
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return systemReason(errno);
  // The umask may take permissions away, never add them: the owner's are set as asked.
  if (::chmod(folder.c_str(), 0700) != 0) return systemReason(errno);
  return {};
}

namespace {

JournalUnreadable unreadableJournal(const std::filesystem::path& path, const std::string& reason) {
  return JournalUnreadable("no se puede leer el diario " + path.string() + ": " + reason);
}

std::string tooLongReason() {
  return "pasa del límite de " + std::to_string(kMaxKeyScriptBytes >> 20) + " MB (" +
         std::to_string(kMaxKeyScriptBytes) + " bytes)";
}

// The journal at path opened for reading, checked to be a regular file within the limit.
int openJournalFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    throw unreadableJournal(path, errno == ELOOP ? "es un enlace simbólico, y un diario no se sigue"
                                                 : systemReason(errno));
  }
  struct stat info {};
  std::string reason;
  if (::fstat(fd, &info) != 0) {
    reason = systemReason(errno);
  } else if (S_ISDIR(info.st_mode)) {
    reason = "es una carpeta";
  } else if (!S_ISREG(info.st_mode)) {
    reason = "no es un archivo normal";
  } else if (static_cast<std::size_t>(info.st_size) > kMaxKeyScriptBytes) {
    reason = tooLongReason();
  }
  if (reason.empty()) return fd;
  ::close(fd);
  throw unreadableJournal(path, reason);
}

}  // namespace

void checkJournalFile(const std::filesystem::path& path) {
  ::close(openJournalFile(path));
}

std::string readJournalFile(const std::filesystem::path& path) {
  const int fd = openJournalFile(path);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  std::string text;
  char chunk[1 << 16];
  while (true) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw unreadableJournal(path, systemReason(errno));
    if (got == 0) return text;
    // A file that grows while it is read is held to the limit all the same.
    if (text.size() + static_cast<std::size_t>(got) > kMaxKeyScriptBytes) {
      throw unreadableJournal(path, tooLongReason());
    }
    text.append(chunk, static_cast<std::size_t>(got));
  }
}

namespace {

JournalUnreadable heldElsewhere(const std::filesystem::path& path, pid_t holder) {
  return JournalUnreadable("el diario " + path.string() + " está en uso por otra ejecución" +
                           (holder != 0 ? " (el proceso " + std::to_string(holder) + ")"
                                        : " (por otro nombre del mismo archivo)"));
}

}  // namespace

std::optional<JournalLock> lockJournal(const std::filesystem::path& path) {
  std::filesystem::path lockFile = path;
  lockFile += ".lock";
  pid_t holder = 0;
  std::optional<FileLock> lock;
  try {
    lock = FileLock::take(lockFile.string(), holder, true);
  } catch (const std::system_error&) {
    return std::nullopt;
  }
  if (!lock) throw heldElsewhere(path, holder);
  JournalLock held{std::move(*lock), std::nullopt};
  // A journal there already is held as a file too (one that is no regular file is the
  // resume's to refuse).
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return held;
  struct stat info {};
  FileHold::Found found = FileHold::Found::Taken;
  try {
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) held.file = FileHold::take(fd, found);
  } catch (const std::system_error&) {
    // A file system without locks: the name's lock is all there is.
  }
  ::close(fd);
  if (found == FileHold::Found::Other) throw heldElsewhere(path, 0);
  return held;
}

FileJournalStore::FileJournalStore(std::filesystem::path journal, std::filesystem::path record,
                                   MessageSink messages)
    : journal_(std::move(journal)), record_(std::move(record)), messages_(messages) {}

void FileJournalStore::openJournal() {
  if (std::string reason = makeFolderOf(journal_); !reason.empty()) {
    journalFailed(reason);
    return;
  }
  fd_ = ::open(journal_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    journalFailed(errno == ELOOP ? "es un enlace simbólico, y un diario no se sigue"
                                 : systemReason(errno));
    return;
  }
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    journalFailed("no es un archivo normal");
    return;
  }
  if ((info.st_mode & 0077) != 0 && ::fchmod(fd_, 0600) != 0) {
    journalFailed(systemReason(errno));
    return;
  }
  // Another run may write the same file under another name (a hard link made since).
  FileHold::Found found = FileHold::Found::Taken;
  try {
    hold_ = FileHold::take(fd_, found);
  } catch (const std::system_error&) {
    // A file system without locks: the name's lock is all there is.
  }
  if (found == FileHold::Found::Other)
    journalFailed("otra ejecución lo escribe por otro nombre del mismo archivo");
}

std::optional<std::string> FileJournalStore::readKeys() {
  return readJournalFile(journal_);
}

std::optional<std::string> FileJournalStore::repairKeys(std::string_view text) {
  std::optional<std::string> damaged;
  try {
    damaged = readKeys();
  } catch (const JournalUnreadable& error) {
    journalFailed(error.what());
    return std::nullopt;
  }
  // The damaged text and the record the replay is about to rebuild, each kept under a new
  // name: a second repair keeps its own copies beside the first's.
  const auto [aside, reason] = keepNumbered(journal_, ".damaged", writeNew, &*damaged);
  if (!aside) return asideFailed(reason);
  std::string kept = aside->string();
  std::error_code missing;
  if (std::filesystem::is_regular_file(std::filesystem::symlink_status(record_, missing))) {
    const auto [before, why] = keepNumbered(record_, ".before-repair", linkNew, &record_);
    if (!before) {
      return asideFailed("no se puede guardar aparte el registro " + record_.string() + ": " + why);
    }
    kept += " y el registro anterior en " + before->string();
  }
  if (std::string failed = replacePrivately(journal_, text); !failed.empty()) {
    journalFailed(failed);
    return std::nullopt;
  }
  // A descriptor open on the replaced file would append to it: the next key opens the new one.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  hold_.reset();
  return kept;
}

FileJournalStore::~FileJournalStore() {
  if (fd_ >= 0) ::close(fd_);
}

void FileJournalStore::appendKeys(std::string_view text, bool durable) {
  if (fd_ < 0 && !journalFailed_) openJournal();
  if (fd_ < 0) return;
  if (const int error = writeAll(fd_, text); error != 0) {
    journalFailed(systemReason(error));
    return;
  }
  if (durable && ::fsync(fd_) != 0) journalFailed(systemReason(errno));
}

void FileJournalStore::saveRecord(std::string_view json) {
  if (recordLeft_) return;
  if (std::string reason = replacePrivately(record_, json); !reason.empty()) recordFailed(reason);
}

void FileJournalStore::journalFailed(const std::string& reason) {
  // Nothing more is written after a failure, so that the journal stays the keys of the run
  // up to a point, never with a gap: a key cut by the failure is all a resume has to drop.
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  hold_.reset();
  if (!journalFailed_) {
    messages_("cuchilla: no se puede escribir el diario " + journal_.string() + ": " + reason +
              "; el programa sigue sin guardar las teclas\n");
  }
  journalFailed_ = true;
}

std::nullopt_t FileJournalStore::asideFailed(const std::string& reason) {
  journalFailed(reason);
  // The replay would rebuild the record from the cut journal, over the one not kept.
  if (!recordLeft_) {
    messages_("cuchilla: el registro " + record_.string() +
              " se deja como está, sin rehacerlo: el diario no se ha reparado\n");
  }
  recordLeft_ = true;
  return std::nullopt;
}

void FileJournalStore::recordFailed(const std::string& reason) {
  if (!recordFailed_) {
    messages_("cuchilla: no se puede escribir el registro " + record_.string() + ": " + reason +
              "; el programa sigue sin guardarlo\n");
  }
  recordFailed_ = true;
}

}  // namespace cuchilla
