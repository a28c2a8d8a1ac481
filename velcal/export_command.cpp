// Export. An .ics file is written under a temporary name beside it and
// renamed over it, so a reader sees the old calendar or the new one whole;
// standard output, a FIFO or a device is written as it goes. The path is
// walked under the owner rule of links (store/named_path.h) and everything
// after works from the directory that walk reached. The vdir export
// claims only files of this data directory's UIDs whose day lies in the range
// exported.
#include "velcal/export_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <optional>

#include "ical/slot_event.h"
#include "ical/slot_text.h"
#include "store/directory_id.h"
#include "store/file_ops.h"
#include "store/io_error.h"
#include "store/named_path.h"
#include "store/replacement_file.h"

namespace veltrano::velcal {
namespace {

constexpr std::size_t kFlushBytes = 1 << 20;

ical::SlotEvent EventOf(const FilledSlot& slot) {
  return {slot.day, slot.slot, ical::SlotTextToUtf8(slot.text.View())};
}

// Where the calendar text goes, written in large pieces: a new file that
// replaces the target whole, or the command's standard output as it goes.
class CalendarSink {
 public:
  CalendarSink(const std::string& target, std::FILE* standardOutput) {
    if (target == "-") {
      stream_ = standardOutput;
      return;
    }
    // A link there (one the owner rule lets be followed) is replaced like a
    // file, unless it leads to a FIFO or device, or to a descriptor of this
    // process (/dev/stdout), whatever that holds.
    target_ = ResolveNamedPath(target, LastLink::Keep);
    if (target_->info && S_ISLNK(target_->info->st_mode)) {
      NamedPath followed = ResolveNamedPath(target);
      if (followed.IsSpecial() || followed.kernelLink) {
        out_ = OpenSpecial(followed);
        return;
      }
    }
    if (target_->info && S_ISDIR(target_->info->st_mode)) ThrowErrno(EISDIR, target);
    // A FIFO or a device (/dev/stdout, a printer) is written into: renaming a
    // file over it would take its name away from everyone else.
    if (target_->IsSpecial()) {
      out_ = OpenSpecial(*target_);
      return;
    }
    temporary_.emplace(target_->directory, target_->name,
                       target_->name + ".velcal-" + std::to_string(::getpid()) + ".tmp", 0644);
    // A calendar kept private stays private: the new file takes the read and
    // write bits of the file it replaces.
    if (target_->info && S_ISREG(target_->info->st_mode)) {
      SetFileMode(temporary_->file(), target_->info->st_mode & 0666);
    }
  }

  std::string& Buffer() { return buffer_; }
  void FlushIfFull() {
    if (buffer_.size() >= kFlushBytes) Flush();
  }
  void Commit() {
    Flush();
    if (stream_ != nullptr) {
      if (std::fflush(stream_) != 0) ThrowErrno(errno, "standard output: write");
    } else if (temporary_) {
      temporary_->Commit();
    } else {
      out_.Close();
    }
  }

 private:
  void Flush() {
    if (stream_ != nullptr) {
      if (std::fwrite(buffer_.data(), 1, buffer_.size(), stream_) != buffer_.size()) {
        ThrowErrno(errno, "standard output: write");
      }
    } else if (temporary_) {
      temporary_->Append(buffer_);
    } else {
      WriteNext(out_, buffer_.data(), buffer_.size());
    }
    buffer_.clear();
  }

  // Opens the FIFO or device the walk found, refused where another user's
  // link led to it, and only when the name still names what the walk saw.
  static FileHandle OpenSpecial(const NamedPath& target) {
    if (!target.NamedDirectly()) {
      throw CommandError(target.given + ": a " + std::string(KindOf(*target.info)) +
                         " reached through another user's symbolic link: not written");
    }
    FileHandle out = OpenFileAt(target.directory, target.name, O_WRONLY | target.NoFollow());
    const struct stat opened = StatOpenFile(out);
    if (opened.st_dev != target.info->st_dev || opened.st_ino != target.info->st_ino) {
      throw CommandError(target.given + ": replaced while it was opened: not written");
    }
    return FileHandle(out.Release(), target.given);
  }

  static const char* KindOf(const struct stat& info) {
    if (S_ISFIFO(info.st_mode)) return "FIFO";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "device";
    return "special file";
  }

  std::optional<NamedPath> target_;
  std::optional<ReplacementFile> temporary_;  // an ordinary file's replacement
  std::FILE* stream_ = nullptr;
  FileHandle out_;  // a FIFO or device
  std::string buffer_;
};

void ExportCalendarFile(CalendarSink& sink, const std::vector<FilledSlot>& slots,
                        const std::string& id, const std::string& stamp) {
  std::string& out = sink.Buffer();
  out.reserve(kFlushBytes + 4096);
  ical::AppendCalendarBegin(out);
  ical::SlotEvent event;
  std::string uid;
  for (const FilledSlot& slot : slots) {  // one event and one UID buffer for them all
    event.day = slot.day;
    event.slot = slot.slot;
    event.summary.clear();
    ical::AppendSlotTextUtf8(event.summary, slot.text.View());
    uid.clear();
    ical::AppendEventUid(uid, id, slot.day, slot.slot);
    ical::AppendEvent(out, event, uid, stamp);
    sink.FlushIfFull();
  }
  ical::AppendCalendarEnd(out);
  sink.Commit();
}

// Makes every directory of `path` that is missing, as mkdir -p does (the
// umask deciding their modes), one name at a time under the owner rule of
// links: each prefix is walked afresh and only its last, missing name made.
void CreateMissingDirectories(const std::string& path) {
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string prefix = path.substr(0, end);
    if (!prefix.empty() && prefix.back() != '/') {
      const NamedPath named = ResolveNamedPath(prefix);
      if (!named.info) MakeDirectoryAt(named.directory, named.name, 0777);
    }
    if (end == std::string::npos) return;
  }
}

}  // namespace

std::vector<ical::VdirItem> VdirItemsOf(const std::vector<FilledSlot>& slots,
                                        const std::string& directoryId, const std::string& stamp) {
  std::vector<ical::VdirItem> items;
  items.reserve(slots.size());
  for (const FilledSlot& slot : slots) {
    const ical::SlotEvent event = EventOf(slot);
    std::string uid = ical::EventUid(directoryId, event.day, event.slot);
    std::string content = ical::CalendarOfOneEvent(event, uid, stamp);
    items.push_back({std::move(uid), std::move(content)});
  }
  return items;
}

ical::VdirClaim ExportClaim(const std::string& directoryId, const DayRange& range) {
  return [directoryId, range](std::string_view uid) {
    const auto place = ical::ParseEventUid(directoryId, uid);
    return place && range.Contains(place->day);
  };
}

int RunExport(const Invocation& invocation) {
  if (!invocation.operands.empty()) throw CommandError("export takes no operands");
  const auto ics = invocation.options.Value("ics");
  const auto vdir = invocation.options.Value("vdir");
  if (ics && vdir) throw CommandError("export takes only one of --ics FILE and --vdir DIR");
  if (!ics && !vdir) throw CommandError("export needs --ics FILE or --vdir DIR");
  const DayRange range = RangeOption(invocation, {FirstFormattableDay, 0});
  const std::string id = DataDirectoryId(invocation.Data());
  const std::vector<FilledSlot> slots = FilledSlotsIn(invocation.Data(), range);
  const std::string stamp = ical::UtcStampText(std::time(nullptr));
  if (ics) {
    CalendarSink sink(*ics, invocation.out);
    ExportCalendarFile(sink, slots, id, stamp);
    return kExitDone;
  }
  CreateMissingDirectories(*vdir);
  const ical::VdirChanges changes =
      ical::WriteVdir(*vdir, VdirItemsOf(slots, id, stamp), ExportClaim(id, range));
  std::fprintf(invocation.out, "%s: %d written, %d removed, %d unchanged\n", vdir->c_str(),
               changes.written, changes.removed, changes.unchanged);
  return kExitDone;
}

}  // namespace veltrano::velcal
