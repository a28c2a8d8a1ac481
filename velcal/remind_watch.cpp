// The data directory's inotify watches: the directory for names that come and
// go, vl.dat itself for writes. Only writes count (IN_MODIFY, not the closing
// of a file opened to write): the store's readers lock and close vl.dat
// without a word to the watch, this program's own reads included.
#include "velcal/remind_watch.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "store/file_ops.h"
#include "store/io_error.h"

namespace veltrano::velcal {
namespace {

constexpr std::uint32_t kDirectoryEvents = IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                           IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr std::uint32_t kDayFileEvents = IN_MODIFY | IN_ATTRIB;

std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

BookWatch::BookWatch(const DataDirectory& data) : data_(data) {
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) ThrowErrno(errno, "inotify_init1");
  inotify_ = FileHandle(fd, "inotify");
  if (::inotify_add_watch(fd, ProcPath(data.directory().fd()).c_str(), kDirectoryEvents) < 0) {
    ThrowErrno(errno, data.path() + ": inotify_add_watch");
  }
  WatchDayFile();
}

// The file vl.dat names now (through a link, as the store follows it); none
// while there is no vl.dat, until the directory's watch hears of a new one.
void BookWatch::WatchDayFile() {
  if (dayFileWatch_ >= 0) ::inotify_rm_watch(inotify_.fd(), dayFileWatch_);
  dayFileWatch_ = -1;
  const OpenAttempt opened = QuietOpenAt(data_.directory(), kDayFileName, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (!opened.file) return;
  dayFileWatch_ = ::inotify_add_watch(inotify_.fd(), ProcPath(opened.file->fd()).c_str(), kDayFileEvents);
}

BookChanges BookWatch::Drain() {
  BookChanges changes;
  bool replaced = false;
  alignas(inotify_event) char buffer[16 * 1024];
  for (ssize_t got; (got = ::read(inotify_.fd(), buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->mask & IN_Q_OVERFLOW) {  // too much at once: read again, watch afresh
        changes.any = replaced = true;
        continue;
      }
      if (event->wd == dayFileWatch_) {
        changes.any = changes.any || (event->mask & kDayFileEvents) != 0;
        continue;
      }
      const bool named = event->len > 0;
      if (named && std::strcmp(event->name, kDayFileName) != 0) continue;  // markers, vl.del...
      if (named && (event->mask & (IN_DELETE | IN_MOVED_FROM))) {
        changes.messages.push_back(data_.DayFilePath() + " is gone; waiting for it to come back");
      } else if (named && (event->mask & (IN_CREATE | IN_MOVED_TO))) {
        changes.messages.push_back(data_.DayFilePath() + " was replaced; reading it again");
      } else if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
        changes.messages.push_back(data_.path() +
                                   (event->mask & IN_DELETE_SELF ? " was removed" : " was moved") +
                                   "; still watching the directory it was");
      }
      replaced = replaced || (named && !(event->mask & IN_ATTRIB));
      changes.any = changes.any || (event->mask & (kDirectoryEvents | IN_IGNORED)) != 0;
    }
    // Watched afresh within the drain, so that the old watch's farewell
    // (IN_IGNORED) is read here and wakes nothing later.
    if (replaced) WatchDayFile();
    replaced = false;
  }
  return changes;
}

}  // namespace veltrano::velcal
