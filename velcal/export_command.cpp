// Export. An .ics file is written under a temporary name beside it and
// renamed over it, so a reader sees the old calendar or the new one whole;
// standard output, a FIFO or a device is written as it goes. The vdir export
// claims only files of this data directory's UIDs whose day lies in the range
// exported.
#include "velcal/export_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "ical/slot_event.h"
#include "ical/slot_text.h"
#include "store/directory_id.h"
#include "store/file_ops.h"
#include "store/io_error.h"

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
  CalendarSink(const std::string& target, std::FILE* standardOutput) : target_(target) {
    if (target == "-") {
      stream_ = standardOutput;
      return;
    }
    // A FIFO or a device (/dev/stdout, a printer) is written into: renaming a
    // file over it would take its name away from everyone else.
    if (const auto existing = StatPath(target); existing && !S_ISREG(existing->st_mode)) {
      out_ = OpenFile(target, O_WRONLY | O_CLOEXEC);
      return;
    }
    temporary_ = target + ".velcal-" + std::to_string(::getpid()) + ".tmp";
    RemoveFile(temporary_);
    out_ = OpenFile(temporary_, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    // A calendar kept private stays private: the new file takes the read and
    // write bits of the file it replaces.
    if (const auto replaced = StatLink(target); replaced && S_ISREG(replaced->st_mode)) {
      SetFileMode(out_, replaced->st_mode & 0666);
    }
  }
  ~CalendarSink() {
    if (!temporary_.empty() && !committed_) ::unlink(temporary_.c_str());
  }

  std::string& Buffer() { return buffer_; }
  void FlushIfFull() {
    if (buffer_.size() >= kFlushBytes) Flush();
  }
  void Commit() {
    Flush();
    if (stream_ != nullptr) {
      if (std::fflush(stream_) != 0) ThrowErrno(errno, "standard output: write");
      return;
    }
    if (temporary_.empty()) {
      out_.Close();
      return;
    }
    SyncFile(out_);
    out_.Close();
    RenameFile(temporary_, target_);
    committed_ = true;
  }

 private:
  void Flush() {
    if (stream_ != nullptr) {
      if (std::fwrite(buffer_.data(), 1, buffer_.size(), stream_) != buffer_.size()) {
        ThrowErrno(errno, "standard output: write");
      }
      buffer_.clear();
      return;
    }
    std::size_t done = 0;
    while (done < buffer_.size()) {
      const ssize_t n = ::write(out_.fd(), buffer_.data() + done, buffer_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ThrowErrno(errno, target_ + ": write");
      done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
  }

  std::string target_;
  std::string temporary_;
  std::FILE* stream_ = nullptr;
  FileHandle out_;
  std::string buffer_;
  bool committed_ = false;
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
  if (ics.has_value() == vdir.has_value()) {
    throw CommandError("export needs one of --ics FILE and --vdir DIR");
  }
  const DayRange range = RangeOption(invocation, {FirstFormattableDay, 0});
  const std::string id = DataDirectoryId(invocation.Data());
  const std::vector<FilledSlot> slots = FilledSlotsIn(invocation.Data(), range);
  const std::string stamp = ical::UtcStampText(std::time(nullptr));
  if (ics) {
    CalendarSink sink(*ics, invocation.out);
    ExportCalendarFile(sink, slots, id, stamp);
    return kExitDone;
  }
  const ical::VdirChanges changes =
      ical::WriteVdir(*vdir, VdirItemsOf(slots, id, stamp), ExportClaim(id, range));
  std::fprintf(invocation.out, "%s: %d written, %d removed, %d unchanged\n", vdir->c_str(),
               changes.written, changes.removed, changes.unchanged);
  return kExitDone;
}

}  // namespace veltrano::velcal
