// vl.del: opening it safely, the entry codec, and the choice of the place each
// new entry takes. Every file call goes through file_ops, so the fault seam
// reaches each of them.
#include "store/deleted_days.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "store/file_lock.h"
#include "store/fnv1a_hash.h"
#include "store/file_ops.h"
#include "store/file_sharing.h"
#include "store/io_error.h"

namespace veltrano {
namespace {

constexpr char kSignature[4] = {'V', 'L', 'D', '1'};
constexpr std::size_t kHeader = kDeletedEntryHeaderSize;
constexpr std::size_t kEntry = kDeletedEntrySize;
constexpr std::size_t kMostBytes = kEntry * kDeletedDaysKept;

// Never O_CREAT on a name that is a link, never a hang on a FIFO planted there.
constexpr int kNoSurprises = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;

using Entry = std::array<unsigned char, kEntry>;

void PutLittleEndian(unsigned char* at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint64_t GetLittleEndian(const unsigned char* at, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}

// FNV-1a over everything but the signature and the checksum itself.
std::uint32_t ChecksumOf(const unsigned char* entry) {
  return Fnv1a<std::uint32_t>().Add(entry + 4, entry + 20).Add(entry + kHeader, entry + kEntry).Value();
}

Entry Encode(const DeletedDay& day) {
  Entry entry{};
  std::memcpy(entry.data(), kSignature, sizeof kSignature);
  PutLittleEndian(entry.data() + 4, day.sequence, 4);
  PutLittleEndian(entry.data() + 8, static_cast<std::uint64_t>(day.deletedAt), 8);
  entry[16] = static_cast<unsigned char>(day.kind);
  std::memcpy(entry.data() + kHeader, &day.record, kRecordSize);
  PutLittleEndian(entry.data() + 20, ChecksumOf(entry.data()), 4);
  return entry;
}

bool IsKnownKind(unsigned char kind) {
  return kind == static_cast<unsigned char>(DeletionKind::DeletedDay) ||
         kind == static_cast<unsigned char>(DeletionKind::EmptiedRecord);
}

// Nothing for a free place: torn, taken out, or never an entry.
std::optional<DeletedDay> Decode(const unsigned char* entry, std::size_t available) {
  if (available < kEntry || std::memcmp(entry, kSignature, sizeof kSignature) != 0) return {};
  if (GetLittleEndian(entry + 20, 4) != ChecksumOf(entry) || !IsKnownKind(entry[16])) return {};
  DeletedDay day;
  day.sequence = static_cast<std::uint32_t>(GetLittleEndian(entry + 4, 4));
  day.deletedAt = static_cast<std::int64_t>(GetLittleEndian(entry + 8, 8));
  day.kind = static_cast<DeletionKind>(entry[16]);
  std::memcpy(&day.record, entry + kHeader, kRecordSize);
  return day;
}

bool SameRecord(const DeletedDay& kept, DeletionKind kind, const DayRecord& record) {
  return kept.kind == kind && std::memcmp(&kept.record, &record, kRecordSize) == 0;
}

bool SameEntry(const DeletedDay& a, const DeletedDay& b) {
  return a.sequence == b.sequence && a.deletedAt == b.deletedAt && SameRecord(a, b.kind, b.record);
}

[[noreturn]] void ThrowNotPlain(const std::string& name, const std::string& why) {
  throw IoError(ErrorNumberFromErrno(ELOOP), name + ": " + why + ": not used");
}

// A link is refused before the open too, for a message that says why (the
// open's O_NOFOLLOW closes the race).
void RefuseLink(const DataDirectory& data) {
  const auto link = StatLinkAt(data.directory(), kDeletedDaysFileName);
  if (link && S_ISLNK(link->st_mode)) ThrowNotPlain(data.PathOf(kDeletedDaysFileName), "a symbolic link");
}

// A regular file with no other name: writing it cannot reach a file elsewhere.
void RefuseUnlessPlain(const FileHandle& file) {
  const struct stat info = StatOpenFile(file);
  if (!S_ISREG(info.st_mode)) ThrowNotPlain(file.name(), "not a regular file");
  if (info.st_nlink > 1) ThrowNotPlain(file.name(), "a file with other names (hard links)");
}

bool StillNamed(const DataDirectory& data, const FileHandle& file) {
  const auto named = StatLinkAt(data.directory(), kDeletedDaysFileName);
  const struct stat opened = StatOpenFile(file);
  return named && named->st_dev == opened.st_dev && named->st_ino == opened.st_ino;
}

// vl.del open and locked, the name still naming it; nothing when it is absent
// and not to be created.
std::optional<FileHandle> OpenLocked(const DataDirectory& data, LockKind kind, bool create) {
  const int flags = (kind == LockKind::Exclusive ? O_RDWR : O_RDONLY) | kNoSurprises;
  const Directory& directory = data.directory();
  const auto deadline = std::chrono::steady_clock::now() + LockTimeout();
  for (;;) {
    RefuseLink(data);
    std::optional<FileHandle> file =
        create ? std::optional(OpenFileAt(directory, kDeletedDaysFileName, flags | O_CREAT, 0600))
               : OpenIfExistsAt(directory, kDeletedDaysFileName, flags);
    if (!file) return std::nullopt;
    RefuseUnlessPlain(*file);
    LockOpenFile(*file, kind);
    if (StillNamed(data, *file)) return file;
    if (std::chrono::steady_clock::now() >= deadline) {
      throw IoError(kErrorLocked, file->name() + ": replaced while it was being opened");
    }
  }
}

// The places of the file as it stands: an entry or nothing, at most 100.
std::vector<std::optional<DeletedDay>> ReadPlaces(const FileHandle& file) {
  const auto size = static_cast<std::size_t>(std::max<off_t>(StatOpenFile(file).st_size, 0));
  std::vector<unsigned char> bytes(std::min(size, kMostBytes));
  const std::size_t got = ReadAt(file, bytes.data(), bytes.size(), 0);
  std::vector<std::optional<DeletedDay>> places((got + kEntry - 1) / kEntry);
  for (std::size_t i = 0; i < places.size(); ++i) {
    places[i] = Decode(bytes.data() + i * kEntry, got - i * kEntry);
  }
  return places;
}

off_t PlaceOffset(std::size_t place) { return static_cast<off_t>(place * kEntry); }

// Where a new entry goes: an identical entry's place, a free one, the end
// while there is room, else the oldest entry's (never one this batch wrote).
std::size_t PlaceFor(const std::vector<std::optional<DeletedDay>>& places,
                     const std::vector<bool>& writtenNow, const DroppedRecord& dropped) {
  for (std::size_t i = 0; i < places.size(); ++i) {
    if (places[i] && SameRecord(*places[i], dropped.kind, dropped.record)) return i;
  }
  for (std::size_t i = 0; i < places.size(); ++i) {
    if (!places[i]) return i;
  }
  if (places.size() < static_cast<std::size_t>(kDeletedDaysKept)) return places.size();
  std::size_t oldest = places.size();
  for (std::size_t i = 0; i < places.size(); ++i) {
    if (writtenNow[i]) continue;
    if (oldest == places.size() || places[i]->sequence < places[oldest]->sequence) oldest = i;
  }
  return oldest;
}

std::uint32_t HighestSequence(const std::vector<std::optional<DeletedDay>>& places) {
  std::uint32_t highest = 0;
  for (const auto& place : places) {
    if (place) highest = std::max(highest, place->sequence);
  }
  return highest;
}

// What is kept in vl.del is vl.dat's text, so no one who may not read vl.dat
// may read it there. A file this copy just made (still empty) gets the
// sharing of vl.dat, and one of this user's loses any bit that lets in more; another user's, whose owner can read it and set its bits at will, is
// used only when that user may read vl.dat anyway and no one else is let in.
void ShareLikeDayFile(const FileHandle& file, const DayFileAccess& dayFile) {
  const struct stat info = StatOpenFile(file);
  if (info.st_uid == ::geteuid()) {
    const mode_t mode = info.st_size == 0 ? dayFile.mode & 0666 : info.st_mode & 0666 & (dayFile.mode | 0600);
    const mode_t shared = mode & ~ReadBitsBeyond(mode, info.st_gid, dayFile);
    if (info.st_size == 0 || shared != mode) SetFileMode(file, shared);
    return;
  }
  if (ReadBitsBeyond(info.st_mode, info.st_gid, dayFile) != 0 || !MayReadDayFile(info.st_uid, dayFile)) {
    ThrowNotPlain(file.name(), "another user's file that lets in readers vl.dat does not");
  }
}

}  // namespace

std::vector<DeletedDay> ListDeletedDays(const DataDirectory& data) {
  auto file = OpenLocked(data, LockKind::Shared, /*create=*/false);
  if (!file) return {};
  std::vector<DeletedDay> days;
  for (auto& place : ReadPlaces(*file)) {
    if (place) days.push_back(std::move(*place));
  }
  file->Close();
  std::sort(days.begin(), days.end(),
            [](const DeletedDay& a, const DeletedDay& b) { return a.sequence < b.sequence; });
  return days;
}

std::optional<DeletedDay> LatestDeletionOf(const DataDirectory& data, DayNumber day) {
  const std::vector<DeletedDay> days = ListDeletedDays(data);
  const auto latest = std::find_if(days.rbegin(), days.rend(),
                                   [day](const DeletedDay& kept) { return kept.Day() == day; });
  if (latest == days.rend()) return std::nullopt;
  return *latest;
}

bool RemoveDeletedDay(const DataDirectory& data, const DeletedDay& entry) {
  auto file = OpenLocked(data, LockKind::Exclusive, /*create=*/false);
  if (!file) return false;
  const auto places = ReadPlaces(*file);
  const auto found = std::find_if(places.begin(), places.end(), [&](const auto& place) {
    return place && SameEntry(*place, entry);
  });
  const bool removed = found != places.end();
  if (removed) {
    const std::array<unsigned char, kEntry> zeros{};  // the record too: a restored day leaves no text behind
    WriteAt(*file, zeros.data(), zeros.size(), PlaceOffset(static_cast<std::size_t>(found - places.begin())));
    SyncFile(*file);
  }
  file->Close();
  return removed;
}

void KeepDroppedRecords(const DataDirectory& data, const std::vector<DroppedRecord>& records,
                        std::int64_t now, const DayFileAccess& dayFile) {
  if (records.empty()) return;
  // More than the file keeps: the first ones would only be pushed out again.
  const std::size_t skipped =
      records.size() - std::min(records.size(), static_cast<std::size_t>(kDeletedDaysKept));
  FileHandle file = *OpenLocked(data, LockKind::Exclusive, /*create=*/true);
  const bool isNew = StatOpenFile(file).st_size == 0;
  ShareLikeDayFile(file, dayFile);
  auto places = ReadPlaces(file);
  std::vector<bool> writtenNow(places.size(), false);
  std::uint32_t sequence = HighestSequence(places);
  for (auto next = records.begin() + static_cast<std::ptrdiff_t>(skipped); next != records.end(); ++next) {
    const DroppedRecord& dropped = *next;
    const std::size_t place = PlaceFor(places, writtenNow, dropped);
    if (place == places.size()) {
      places.emplace_back();
      writtenNow.push_back(false);
    }
    places[place] = DeletedDay{++sequence, now, dropped.kind, dropped.record};
    writtenNow[place] = true;
    const Entry entry = Encode(*places[place]);
    WriteAt(file, entry.data(), entry.size(), PlaceOffset(place));
  }
  SyncFile(file);
  file.Close();
  if (isNew) SyncDirectory(data.directory());
}

}  // namespace veltrano
