// The export's half of the vdir: which files to write, keep and remove; the
// directory work itself is VdirDirectory's.
#include "ical/vdir_writer.h"

#include <unordered_set>

#include "ical/vdir_directory.h"

namespace veltrano::ical {
namespace {

// The position just past "DTSTAMP:" at a line start, and the end of that line.
std::pair<std::size_t, std::size_t> StampValue(std::string_view text) {
  constexpr std::string_view kStamp = "\nDTSTAMP:";
  const std::size_t at = text.find(kStamp);
  if (at == std::string_view::npos) return {std::string_view::npos, std::string_view::npos};
  const std::size_t value = at + kStamp.size();
  const std::size_t end = text.find('\r', value);
  return {value, end == std::string_view::npos ? text.size() : end};
}

}  // namespace

bool SameEventContent(std::string_view a, std::string_view b) {
  const auto [aValue, aEnd] = StampValue(a);
  const auto [bValue, bEnd] = StampValue(b);
  if (aValue == std::string_view::npos || bValue == std::string_view::npos) return a == b;
  return a.substr(0, aValue) == b.substr(0, bValue) && a.substr(aEnd) == b.substr(bEnd);
}

VdirChanges WriteVdir(const std::string& directory, const std::vector<VdirItem>& items,
                      const VdirClaim& claims) {
  VdirDirectory vdir(directory);
  VdirChanges changes;
  std::unordered_set<std::string> wanted;
  wanted.reserve(items.size());
  for (const VdirItem& item : items) {
    std::string file = item.uid + std::string(kItemExtension);
    const auto existing = vdir.Read(file);
    // What is no file of ours to read (a link, a FIFO) is replaced, never written through.
    if (existing && existing->WasRead() && SameEventContent(existing->bytes, item.content)) {
      ++changes.unchanged;
    } else {
      vdir.Replace(file, item.content);
      ++changes.written;
    }
    wanted.insert(std::move(file));
  }
  for (const std::string& file : vdir.ItemFiles()) {
    const std::string_view uid = std::string_view(file).substr(0, file.size() - kItemExtension.size());
    if (!wanted.contains(file) && claims(uid)) {
      vdir.Remove(file);
      ++changes.removed;
    }
  }
  vdir.Finish();
  return changes;
}

}  // namespace veltrano::ical
