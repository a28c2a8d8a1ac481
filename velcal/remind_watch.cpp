// The data directory's inotify watch. Only writes count as changes (IN_MODIFY,
// not the closing of a file opened to write): the store's readers lock and
// close vl.dat without a word to the watch, this program's own reads included.
#include "velcal/remind_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "store/io_error.h"

namespace veltrano::velcal {
namespace {

constexpr std::uint32_t kWatched = IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                   IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

BookWatch::BookWatch(const DataDirectory& data)
    : dayFilePath_(data.DayFilePath()), directoryPath_(data.path()) {
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) ThrowErrno(errno, "inotify_init1");
  inotify_ = FileHandle(fd, "inotify");
  const std::string self = "/proc/self/fd/" + std::to_string(data.directory().fd());
  if (::inotify_add_watch(fd, self.c_str(), kWatched) < 0) {
    ThrowErrno(errno, directoryPath_ + ": inotify_add_watch");
  }
}

BookChanges BookWatch::Drain() {
  BookChanges changes;
  alignas(inotify_event) char buffer[16 * 1024];
  for (;;) {
    const ssize_t got = ::read(inotify_.fd(), buffer, sizeof buffer);
    if (got <= 0) break;  // EAGAIN: all read
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      const bool named = event->len > 0;
      if (named && std::strcmp(event->name, kDayFileName) != 0) continue;  // markers, vl.del...
      changes.any = true;
      if (event->mask & IN_Q_OVERFLOW) continue;  // too much at once: just read again
      if (named && (event->mask & (IN_DELETE | IN_MOVED_FROM))) {
        changes.messages.push_back(dayFilePath_ + " is gone; waiting for it to come back");
      } else if (named && (event->mask & (IN_CREATE | IN_MOVED_TO))) {
        changes.messages.push_back(dayFilePath_ + " was replaced; reading it again");
      } else if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
        changes.messages.push_back(directoryPath_ +
                                   (event->mask & IN_DELETE_SELF ? " was removed" : " was moved") +
                                   "; still watching the directory it was");
      }
    }
  }
  return changes;
}

}  // namespace veltrano::velcal
