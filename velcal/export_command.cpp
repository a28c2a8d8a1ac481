// Export. An .ics file is written through an OutputSink: under a temporary
// name beside it and renamed over it, so a reader sees the old calendar or
// the new one whole; standard output, a FIFO or a device as it goes. The vdir export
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
#include "velcal/output_sink.h"

namespace veltrano::velcal {
namespace {

ical::SlotEvent EventOf(const FilledSlot& slot) {
  return {slot.day, slot.slot, ical::SlotTextToUtf8(slot.text.View())};
}

void ExportCalendarFile(OutputSink& sink, const std::vector<FilledSlot>& slots,
                        const std::string& id, const std::string& stamp) {
  std::string& out = sink.Buffer();
  out.reserve(OutputSink::kFlushBytes + 4096);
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
    OutputSink sink(*ics, invocation.out);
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
