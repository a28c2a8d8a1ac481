// vl.idx: the codec, the trust rules and the few calls that read and write it.
// Every call on the file is one of file_ops' quiet ones: a failure makes the
// index unused, never an error of the operation it serves.
#include "store/index_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string_view>

#include "store/io_error.h"
#include "store/record_io.h"

namespace veltrano {
namespace {

constexpr char kFileSignature[4] = {'V', 'L', 'I', '1'};
constexpr char kEntrySignature[4] = {'V', 'L', 'I', 'E'};
constexpr std::size_t kHeaderSize = 48;
constexpr std::size_t kEntryHead = 8;
constexpr std::size_t kTrailerSize = 88;
constexpr std::uint32_t kNoTexts = 0xffffffffu;
// What a reader takes in: writers start a new file long before (see
// file_memory.cpp), so more is damage or a plant.
constexpr std::size_t kMostEntryBytes = 4 << 20;
constexpr std::size_t kMostTextBytes = 256 << 20;
// Never a link followed, never a wait on a FIFO, never a terminal taken.
constexpr int kNoSurprises = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;

void Put(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

void PutAt(std::string& out, std::size_t at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

std::uint64_t Get(std::string_view in, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

// A multiply-and-mix hash in four lanes of eight bytes (a few gigabytes a
// second): it tells damage and torn writes from whole data (no secret is
// involved: trust comes from the owner).
class Checksum {
 public:
  explicit Checksum(std::size_t size)
      : lanes_{0x9e3779b97f4a7c15ull ^ size, 0xc2b2ae3d27d4eb4full, 0x165667b19e3779f9ull, 0x27d4eb2f165667c5ull} {}

  // Whole 32-byte blocks of `bytes`, in order; returns how many bytes it took.
  std::size_t AddBlocks(std::string_view bytes) {
    // Four scalar lanes the compiler keeps in registers: with no 64-bit vector
    // multiply in the base instruction set, a vectorised loop runs at a third
    // of the speed.
    std::uint64_t a = lanes_[0], b = lanes_[1], c = lanes_[2], d = lanes_[3];
    std::size_t at = 0;
    for (; at + 32 <= bytes.size(); at += 32) {
      a = Mix(a, WordAt(bytes, at));
      b = Mix(b, WordAt(bytes, at + 8));
      c = Mix(c, WordAt(bytes, at + 16));
      d = Mix(d, WordAt(bytes, at + 24));
    }
    lanes_[0] = a, lanes_[1] = b, lanes_[2] = c, lanes_[3] = d;
    return at;
  }

  // The sum, given the bytes after the last whole block (fewer than 32).
  std::uint64_t Finish(std::string_view tail) const {
    std::uint64_t hash = lanes_[0] ^ (lanes_[1] * 3) ^ (lanes_[2] * 5) ^ (lanes_[3] * 7);
    for (const char byte : tail) hash = (hash ^ static_cast<unsigned char>(byte)) * kPrime;
    hash ^= hash >> 32;
    return hash * 0xff51afd7ed558ccdull;
  }

 private:
  static constexpr std::uint64_t kPrime = 0x100000001b3ull;
  static std::uint64_t WordAt(std::string_view bytes, std::size_t at) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + at, 8);
    return word;
  }
  static std::uint64_t Mix(std::uint64_t lane, std::uint64_t word) {
    lane = (lane ^ word) * kPrime;
    lane ^= lane >> 29;
    // Opaque to the vectoriser (see AddBlocks); costs nothing.
    asm("" : "+r"(lane));
    return lane;
  }
  std::uint64_t lanes_[4];
};

std::uint64_t ChecksumOf(std::string_view bytes) {
  Checksum sum(bytes.size());
  return sum.Finish(bytes.substr(sum.AddBlocks(bytes)));
}

std::string DayWordBytes(const std::vector<DayNumber>& days) {
  std::string bytes;
  bytes.reserve(days.size() * 2);
  for (const DayNumber day : days) Put(bytes, static_cast<std::uint16_t>(day), 2);
  return bytes;
}

void PutRecordTexts(std::string& out, const DayRecord& record) {
  const TextSlots found = FindTextSlots(record);
  Put(out, static_cast<std::uint64_t>(found.count), 1);
  for (int i = 0; i < found.count; ++i) {
    const std::uint8_t k = found.slot[static_cast<std::size_t>(i)];
    const std::uint8_t length = found.length[static_cast<std::size_t>(i)];
    Put(out, k, 1);
    Put(out, length, 1);
    out.append(record.At(k).text.data(), length);
  }
}

void PutStamp(std::string& out, const FileState& state) {
  Put(out, state.device, 8);
  Put(out, state.inode, 8);
  Put(out, static_cast<std::uint64_t>(state.bornNanoseconds), 8);
  Put(out, static_cast<std::uint64_t>(state.size), 8);
  Put(out, static_cast<std::uint64_t>(state.modified.tv_sec), 8);
  Put(out, static_cast<std::uint64_t>(state.modified.tv_nsec), 8);
  Put(out, static_cast<std::uint64_t>(state.changed.tv_sec), 8);
  Put(out, static_cast<std::uint64_t>(state.changed.tv_nsec), 8);
}

FileState GetStamp(std::string_view in, std::size_t at) {
  FileState state;
  state.device = static_cast<dev_t>(Get(in, at, 8));
  state.inode = static_cast<ino_t>(Get(in, at + 8, 8));
  state.bornNanoseconds = static_cast<std::int64_t>(Get(in, at + 16, 8));
  state.size = static_cast<off_t>(Get(in, at + 24, 8));
  state.modified = {static_cast<time_t>(Get(in, at + 32, 8)), static_cast<long>(Get(in, at + 40, 8))};
  state.changed = {static_cast<time_t>(Get(in, at + 48, 8)), static_cast<long>(Get(in, at + 56, 8))};
  return state;
}

// One entry: a stamp (or a mark, `state` nothing) over the records written.
std::string EncodeEntry(const std::vector<WrittenRecord>& records, const FileState* state,
                        std::uint64_t counter) {
  std::string entry(kEntrySignature, sizeof kEntrySignature);
  Put(entry, 0, 4);  // the body's length, once known
  for (const WrittenRecord& written : records) {
    Put(entry, static_cast<std::uint64_t>(written.recordNumber), 4);
    entry.append(reinterpret_cast<const char*>(written.record->dayWord.data()), 2);
    PutRecordTexts(entry, *written.record);
  }
  PutAt(entry, 4, entry.size() - kEntryHead, 4);
  Put(entry, counter, 8);
  Put(entry, state != nullptr ? 1 : 0, 4);
  Put(entry, 0, 4);
  PutStamp(entry, state != nullptr ? *state : FileState{});
  Put(entry, ChecksumOf(entry), 8);
  return entry;
}

// Walks the texts of one record at `at` in `in`; false when they are not well
// formed (slots in order, 1..65, texts 1..67 bytes). `text(slot, text)`.
template <class OnText>
bool ParseRecordTexts(std::string_view in, std::size_t& at, OnText&& text) {
  if (at >= in.size()) return false;
  const int count = static_cast<unsigned char>(in[at++]);
  int lastSlot = 0;
  for (int i = 0; i < count; ++i) {
    if (at + 2 > in.size()) return false;
    const int slot = static_cast<unsigned char>(in[at]);
    const std::size_t length = static_cast<unsigned char>(in[at + 1]);
    at += 2;
    if (slot <= lastSlot || slot > kSlotCount || length == 0 || length > kSlotWidth) return false;
    if (at + length > in.size()) return false;
    text(slot, in.substr(at, length));
    at += length;
    lastSlot = slot;
  }
  return true;
}

// Walks the records of one entry's body; `record(number, day)` before each
// record's texts go to `text`. False when the body is not well formed or a
// record breaks the rules of `days` (an append is the next record; a record
// written in place keeps its word), which it extends by the appends.
template <class Days, class OnRecord, class OnText>
bool ParseBody(std::string_view body, Days& days, OnRecord&& record, OnText&& text) {
  for (std::size_t at = 0; at < body.size();) {
    if (at + 6 > body.size()) return false;
    const auto number = static_cast<std::int64_t>(Get(body, at, 4));
    const auto day = static_cast<DayNumber>(static_cast<std::uint16_t>(Get(body, at + 4, 2)));
    at += 6;
    if (number == static_cast<std::int64_t>(days.size()) + 1) {
      days.push_back(day);
    } else if (number < 1 || number > static_cast<std::int64_t>(days.size()) ||
               days[static_cast<std::size_t>(number - 1)] != day) {
      return false;
    }
    record(static_cast<int>(number), day);
    if (!ParseRecordTexts(body, at, text)) return false;
  }
  return true;
}

struct Opened {
  FileHandle file;
  struct stat info;
};

// A regular file of one name, and either this user's (or root's), or of a user
// who may write vl.dat anyway and lets in no reader vl.dat does not: another
// user's index steers this copy's writes, so a user who may only read vl.dat
// must not be able to plant one.
bool Trusted(const struct stat& info, const DayFileAccess& dayFile) {
  if (!S_ISREG(info.st_mode) || info.st_nlink != 1) return false;
  if (info.st_uid == ::geteuid() || info.st_uid == 0) return true;
  return MayWriteDayFile(info.st_uid, dayFile) && ReadBitsBeyond(info.st_mode, info.st_gid, dayFile) == 0;
}

std::optional<Opened> OpenTrusted(const Directory& directory, int access, const DayFileAccess& dayFile) {
  OpenAttempt attempt = QuietOpenAt(directory, kIndexFileName, access | kNoSurprises);
  if (!attempt.file) return std::nullopt;
  const std::optional<struct stat> info = QuietStat(*attempt.file);
  if (!info || !Trusted(*info, dayFile)) return std::nullopt;
  return Opened{std::move(*attempt.file), *info};
}

// The read bits vl.dat's readers have, and the group's write bit only for
// vl.dat's own group: the copies that share vl.dat keep vl.idx current.
mode_t ModeLike(const DayFileAccess& dayFile, gid_t group) {
  mode_t mode = dayFile.mode & 0666;
  mode &= ~ReadBitsBeyond(mode, group, dayFile);
  if (group != dayFile.group) mode &= ~static_cast<mode_t>(S_IWGRP);
  return mode;
}

void NoteFileItself(IndexFileView& view, const struct stat& info) {
  view.device = info.st_dev;
  view.inode = info.st_ino;
  view.size = info.st_size;
  view.changed = info.st_ctim;
}

// The day words a tail of entries is checked against: those known, and the
// appends the tail makes.
struct KnownDays {
  const std::vector<DayNumber>& known;
  std::vector<DayNumber> appended;
  std::size_t size() const { return known.size() + appended.size(); }
  DayNumber operator[](std::size_t r) const { return r < known.size() ? known[r] : appended[r - known.size()]; }
  void push_back(DayNumber day) { appended.push_back(day); }
};

// Walks whole entries from the start of `all`, checking each, against `days`
// (which the appends extend): `entry(body, counter, valid, stamp)` for each.
// False when any is damaged or the bytes do not end with an entry.
template <class Days, class OnEntry>
bool WalkEntries(std::string_view all, Days& days, OnEntry&& onEntry) {
  bool any = false;
  for (std::size_t at = 0; at < all.size();) {
    if (at + kEntryHead > all.size() || std::memcmp(all.data() + at, kEntrySignature, 4) != 0) return false;
    const std::size_t bodyLength = Get(all, at + 4, 4);
    const std::size_t length = kEntryHead + bodyLength + kTrailerSize;
    if (bodyLength > all.size() || at + length > all.size()) return false;
    const std::string_view entry = all.substr(at, length);
    if (Get(entry, length - 8, 8) != ChecksumOf(entry.substr(0, length - 8))) return false;
    const std::string_view body = entry.substr(kEntryHead, bodyLength);
    if (!ParseBody(body, days, [](int, DayNumber) {}, [](int, std::string_view) {})) return false;
    const std::size_t trailer = kEntryHead + bodyLength;
    onEntry(body, Get(entry, trailer, 8), Get(entry, trailer + 8, 4) == 1, GetStamp(entry, trailer + 16));
    any = true;
    at += length;
  }
  return any;
}

void TakeTrailer(IndexFileView& view, std::uint64_t counter, bool valid, const FileState& stamp) {
  view.counter = counter;
  view.valid = valid;
  view.stamp = stamp;
}

// The entries of `view` (after the base's day words), parsed into it: the day
// words of the appends and the entry in force. False when any is damaged.
bool TakeEntries(IndexFileView& view) {
  return WalkEntries(view.entries, view.days, [&](std::string_view, std::uint64_t counter, bool valid,
                                                   const FileState& stamp) { TakeTrailer(view, counter, valid, stamp); });
}

std::string RandomSuffix() {
  constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  std::string suffix;
  for (int i = 0; i < 6; ++i) suffix += kLetters[random() % kLetters.size()];
  return suffix;
}

// Under the exclusive lock no fresh index of this user's is being written, so
// every copy of this user's is a crash's leftover.
void RemoveLeftoverCopies(const Directory& directory) {
  try {
    for (const std::string& name : ListOrdinaryFiles(directory)) {
      if (!name.starts_with(kIndexCopyPrefix)) continue;
      const auto info = StatLinkAt(directory, name);
      if (info && S_ISREG(info->st_mode) && info->st_uid == ::geteuid()) {
        RemoveFileQuietlyAt(directory, name);
      }
    }
  } catch (const IoError&) {
  }
}

std::string EncodeBase(const std::vector<DayNumber>& days, const KeptDays* texts) {
  std::string textBytes;
  if (texts != nullptr) {
    texts->ForEachRecordTexts(
        [&](int, DayNumber, int count) { Put(textBytes, static_cast<std::uint64_t>(count), 1); },
        [&](SlotIndex slot, std::string_view text) {
          Put(textBytes, static_cast<std::uint64_t>(slot), 1);
          Put(textBytes, text.size(), 1);
          textBytes.append(text);
        });
  }
  std::string bytes(kFileSignature, sizeof kFileSignature);
  Put(bytes, days.size(), 4);
  Put(bytes, texts != nullptr ? textBytes.size() : kNoTexts, 4);
  Put(bytes, 0, 4);
  const std::string words = DayWordBytes(days);
  Put(bytes, ChecksumOf(words), 8);
  Put(bytes, ChecksumOf(textBytes), 8);
  Put(bytes, 0, 8);
  Put(bytes, ChecksumOf(bytes), 8);
  bytes.append(words);
  bytes.append(textBytes);
  return bytes;
}

}  // namespace

std::optional<IndexFileView> ReadIndexFile(const Directory& directory, const DayFileAccess& dayFile) {
  std::optional<Opened> opened = OpenTrusted(directory, O_RDONLY, dayFile);
  if (!opened) return std::nullopt;
  const auto size = static_cast<std::size_t>(opened->info.st_size);
  std::string header(kHeaderSize, '\0');
  if (size < kHeaderSize || !QuietReadAt(opened->file, header.data(), kHeaderSize, 0)) return std::nullopt;
  if (std::memcmp(header.data(), kFileSignature, 4) != 0 || Get(header, 12, 4) != 0 ||
      Get(header, 32, 8) != 0 || Get(header, 40, 8) != ChecksumOf(std::string_view(header).substr(0, 40))) {
    return std::nullopt;
  }
  IndexFileView view;
  NoteFileItself(view, opened->info);
  const std::size_t count = Get(header, 4, 4);
  const std::uint32_t textsLength = static_cast<std::uint32_t>(Get(header, 8, 4));
  view.hasTexts = textsLength != kNoTexts;
  view.textsLength = view.hasTexts ? textsLength : 0;
  view.textsChecksum = Get(header, 24, 8);
  view.baseCount = static_cast<int>(count);
  view.textsOffset = static_cast<off_t>(kHeaderSize + 2 * count);
  const std::size_t entriesAt = kHeaderSize + 2 * count + view.textsLength;
  if (count > static_cast<std::size_t>(kMostRecords) || view.textsLength > kMostTextBytes ||
      entriesAt >= size || size - entriesAt > kMostEntryBytes) {
    return std::nullopt;
  }
  // Read straight into the day numbers; a host of the other byte order turns them.
  view.days.resize(count);
  const std::string_view words(reinterpret_cast<const char*>(view.days.data()), 2 * count);
  if (!QuietReadAt(opened->file, view.days.data(), words.size(), kHeaderSize) ||
      ChecksumOf(words) != Get(header, 16, 8)) {
    return std::nullopt;
  }
  if constexpr (std::endian::native == std::endian::big) {
    for (DayNumber& day : view.days) {
      const auto word = static_cast<std::uint16_t>(day);
      day = static_cast<DayNumber>(static_cast<std::uint16_t>((word >> 8) | (word << 8)));
    }
  }
  view.entries.resize(size - entriesAt);
  if (!QuietReadAt(opened->file, view.entries.data(), view.entries.size(), static_cast<off_t>(entriesAt))) {
    return std::nullopt;
  }
  if (!TakeEntries(view)) return std::nullopt;
  view.recordCount = static_cast<int>(view.days.size());
  return view;
}

std::optional<KeptDays> ReadIndexTexts(const Directory& directory, const DayFileAccess& dayFile,
                                       const IndexFileView& view, const std::vector<DayNumber>& known) {
  if (!view.hasTexts || static_cast<int>(known.size()) != view.recordCount ||
      static_cast<int>(known.size()) < view.baseCount) {
    return std::nullopt;
  }
  std::optional<Opened> opened = OpenTrusted(directory, O_RDONLY, dayFile);
  if (!opened || opened->info.st_dev != view.device || opened->info.st_ino != view.inode ||
      opened->info.st_size != view.size) {
    return std::nullopt;
  }
  std::string bytes(view.textsLength, '\0');
  if (!QuietReadAt(opened->file, bytes.data(), bytes.size(), view.textsOffset) ||
      ChecksumOf(bytes) != view.textsChecksum) {
    return std::nullopt;
  }
  // The section itself becomes the texts' store: each text is named where it
  // lies in it, none is copied.
  KeptDays texts;
  texts.TakePool(std::move(bytes));
  const std::string_view pool = texts.Pool();
  const auto inPool = [&](SlotIndex slot, std::string_view text) {
    texts.AddPooledText(slot, static_cast<std::size_t>(text.data() - pool.data()), text.size());
  };
  std::size_t at = 0;
  for (int r = 1; r <= view.baseCount; ++r) {
    texts.BeginRecord(r, known[static_cast<std::size_t>(r - 1)]);
    if (!ParseRecordTexts(pool, at, inPool)) return std::nullopt;
  }
  if (at != pool.size()) return std::nullopt;
  const auto addText = [&](SlotIndex slot, std::string_view text) { texts.AddText(slot, text); };
  // The entries were checked when read: only their texts are taken here.
  std::vector<DayNumber> days(known.begin(), known.begin() + view.baseCount);
  const std::string_view all(view.entries);
  for (std::size_t entry = 0; entry < all.size();) {
    const std::size_t bodyLength = Get(all, entry + 4, 4);
    if (!ParseBody(all.substr(entry + kEntryHead, bodyLength), days,
                   [&](int number, DayNumber day) { texts.BeginRecord(number, day); }, addText)) {
      return std::nullopt;
    }
    entry += kEntryHead + bodyLength + kTrailerSize;
  }
  if (days != known) return std::nullopt;
  texts.MarkComplete(static_cast<int>(days.size()));
  return texts;
}

std::optional<IndexFileView> WriteIndexFile(const Directory& directory, const DayFileAccess& dayFile,
                                            const std::vector<DayNumber>& days, const KeptDays* texts,
                                            const FileState& state, std::uint64_t counter,
                                            bool clearLeftovers) {
  if (clearLeftovers) RemoveLeftoverCopies(directory);
  std::string name;
  OpenAttempt attempt;
  for (int tries = 0; tries < 10 && !attempt.file; ++tries) {
    name = std::string(kIndexCopyPrefix) + RandomSuffix();
    attempt = QuietOpenAt(directory, name, O_WRONLY | O_CREAT | O_EXCL | kNoSurprises, 0600);
    if (!attempt.file && attempt.error != EEXIST) return std::nullopt;
  }
  if (!attempt.file) return std::nullopt;
  FileHandle& file = *attempt.file;
  const std::string base = EncodeBase(days, texts);
  const std::string entry = EncodeEntry({}, &state, counter);
  const std::optional<struct stat> made = QuietStat(file);
  const bool written = made && QuietWriteAt(file, base.data(), base.size(), 0) &&
                       QuietWriteAt(file, entry.data(), entry.size(), static_cast<off_t>(base.size())) &&
                       QuietSetFileMode(file, ModeLike(dayFile, made->st_gid)) == 0 &&
                       QuietRenameAt(directory, name, kIndexFileName) == 0;
  if (!written) {
    RemoveFileQuietlyAt(directory, name);
    return std::nullopt;
  }
  // The rename moved the change time: the view takes the file as it stands.
  const std::optional<struct stat> info = QuietStat(file);
  if (QuietClose(file) != 0 || !info) return std::nullopt;
  IndexFileView view;
  NoteFileItself(view, *info);
  view.stamp = state;
  view.counter = counter;
  view.valid = true;
  view.recordCount = static_cast<int>(days.size());
  view.hasTexts = texts != nullptr;
  view.textsOffset = static_cast<off_t>(kHeaderSize + 2 * days.size());
  view.textsLength = static_cast<std::uint32_t>(base.size() - kHeaderSize - 2 * days.size());
  view.textsChecksum = Get(base, 24, 8);
  view.baseCount = static_cast<int>(days.size());
  view.entries = entry;
  return view;
}

std::optional<FileHandle> OpenIndexFileAsViewed(const Directory& directory,
                                                const DayFileAccess& dayFile,
                                                const IndexFileView& view) {
  std::optional<Opened> opened = OpenTrusted(directory, O_RDWR, dayFile);
  if (!opened || opened->info.st_dev != view.device || opened->info.st_ino != view.inode ||
      opened->info.st_size != view.size) {
    return std::nullopt;
  }
  // This user's file that came to share more than vl.dat (a umask, a chmod)
  // is narrowed as a new one would be.
  const mode_t mode = opened->info.st_mode & 0777;
  if (opened->info.st_uid == ::geteuid() && (mode & ~ModeLike(dayFile, opened->info.st_gid)) != 0) {
    if (QuietSetFileMode(opened->file, mode & ModeLike(dayFile, opened->info.st_gid)) != 0) return std::nullopt;
  }
  return std::move(opened->file);
}

namespace {

bool AppendEntry(const FileHandle& file, IndexFileView& view, const std::string& entry) {
  if (!QuietWriteAt(file, entry.data(), entry.size(), view.size)) return false;
  const std::optional<struct stat> info = QuietStat(file);
  if (!info) return false;
  view.entries += entry;
  NoteFileItself(view, *info);
  return true;
}

}  // namespace

bool AppendIndexEntry(const FileHandle& file, IndexFileView& view,
                      const std::vector<WrittenRecord>& records, const FileState& after) {
  const std::string entry = EncodeEntry(records, &after, view.counter + 1);
  if (!AppendEntry(file, view, entry)) return false;
  for (const WrittenRecord& written : records) {
    if (written.recordNumber == view.recordCount + 1) ++view.recordCount;
  }
  view.stamp = after;
  view.counter += 1;
  view.valid = true;
  return true;
}

bool AppendIndexMark(const FileHandle& file, IndexFileView& view) {
  if (!AppendEntry(file, view, EncodeEntry({}, nullptr, view.counter + 1))) return false;
  view.counter += 1;
  view.valid = false;
  return true;
}

void RemoveIndexFile(const Directory& directory) { RemoveFileQuietlyAt(directory, kIndexFileName); }

namespace {

// A buffer of pages the kernel fills in one step (a read into fresh memory
// would fault each page in on its own).
class PopulatedBuffer {
 public:
  explicit PopulatedBuffer(std::size_t size) : size_(size) {
    if (size_ == 0) return;
    void* pages = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    data_ = pages == MAP_FAILED ? nullptr : static_cast<char*>(pages);
  }
  ~PopulatedBuffer() {
    if (data_ != nullptr) ::munmap(data_, size_);
  }
  PopulatedBuffer(const PopulatedBuffer&) = delete;
  PopulatedBuffer& operator=(const PopulatedBuffer&) = delete;
  bool Made() const { return size_ == 0 || data_ != nullptr; }
  char* data() { return data_; }
  std::string_view View() const { return {data_, size_}; }

 private:
  std::size_t size_;
  char* data_ = nullptr;
};

struct RecordTexts {
  DayNumber day = 0;
  std::vector<std::pair<SlotIndex, std::string>> texts;
};

// The records the entries wrote, as the last entry to write each left it.
std::optional<std::map<int, RecordTexts>> RecordsOfEntries(const IndexFileView& view, const std::vector<DayNumber>& known) {
  std::map<int, RecordTexts> records;
  std::vector<DayNumber> days(known.begin(), known.begin() + view.baseCount);
  const std::string_view all(view.entries);
  RecordTexts* current = nullptr;
  for (std::size_t entry = 0; entry < all.size();) {
    const std::size_t bodyLength = Get(all, entry + 4, 4);
    if (!ParseBody(
            all.substr(entry + kEntryHead, bodyLength), days,
            [&](int number, DayNumber day) {
              current = &records[number];
              *current = RecordTexts{day, {}};
            },
            [&](SlotIndex slot, std::string_view text) { current->texts.emplace_back(slot, std::string(text)); })) {
      return std::nullopt;
    }
    entry += kEntryHead + bodyLength + kTrailerSize;
  }
  if (days != known) return std::nullopt;
  return records;
}

// Adds the places in [from, end) where `word` starts in `text` (reading on
// past `end` for a word that spans it). With vector compares, sixteen places
// at a time are tested for the word's first and last byte, and only those
// holding both are compared whole.
void AddPlacesStartingIn(std::string_view text, std::size_t from, std::size_t end, std::string_view word,
                         std::vector<std::size_t>& places) {
  const std::size_t n = word.size();
  if (text.size() < n) return;
  const std::size_t stop = std::min(end, text.size() - n + 1);
  std::size_t at = from;
#ifdef __SSE2__
  if (n >= 2) {
    const __m128i first = _mm_set1_epi8(word.front());
    const __m128i last = _mm_set1_epi8(word.back());
    for (; at + 16 <= stop; at += 16) {
      const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
      const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at + n - 1));
      auto mask = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, last))));
      for (; mask != 0; mask &= mask - 1) {
        const std::size_t place = at + static_cast<std::size_t>(std::countr_zero(mask));
        if (std::memcmp(text.data() + place + 1, word.data() + 1, n - 2) == 0) places.push_back(place);
      }
    }
  }
#endif
  for (; at < stop; ++at) {
    if (text[at] == word.front() && text.substr(at, n) == word) places.push_back(at);
  }
}

// Every place `word` starts in `section` (overlapping ones too), found a block
// at a time while the same block's checksum is taken, so each byte comes from
// memory once. Nothing when the section's checksum is not `expected`.
std::optional<std::vector<std::size_t>> CheckedPlacesOf(std::string_view word, std::string_view section,
                                                        std::uint64_t expected) {
  constexpr std::size_t kBlock = 32 * 1024;  // a multiple of the checksum's 32-byte step
  Checksum sum(section.size());
  std::size_t tail = 0;
  std::vector<std::size_t> places;
  for (std::size_t block = 0; block < section.size(); block += kBlock) {
    const std::size_t end = std::min(block + kBlock, section.size());
    tail = block + sum.AddBlocks(section.substr(block, end - block));
    AddPlacesStartingIn(section, block, end, word, places);
  }
  if (sum.Finish(section.substr(tail)) != expected) return std::nullopt;
  return places;
}

}  // namespace

std::optional<std::vector<TextHit>> SearchIndexTexts(const Directory& directory, const DayFileAccess& dayFile,
                                                     const IndexFileView& view,
                                                     const std::vector<DayNumber>& days, std::string_view word) {
  if (!view.hasTexts || word.empty() || static_cast<int>(days.size()) != view.recordCount) return std::nullopt;
  std::optional<Opened> opened = OpenTrusted(directory, O_RDONLY, dayFile);
  if (!opened || opened->info.st_dev != view.device || opened->info.st_ino != view.inode ||
      opened->info.st_size != view.size) {
    return std::nullopt;
  }
  PopulatedBuffer buffer(view.textsLength);
  if (!buffer.Made() || !QuietReadAt(opened->file, buffer.data(), view.textsLength, view.textsOffset)) {
    return std::nullopt;
  }
  // Where the word lies in the section; then one walk through the records
  // names the text (if any) that each place falls in.
  const std::string_view section = buffer.View();
  const std::optional<std::vector<std::size_t>> places = CheckedPlacesOf(word, section, view.textsChecksum);
  if (!places) return std::nullopt;
  const std::optional<std::map<int, RecordTexts>> rewritten = RecordsOfEntries(view, days);
  if (!rewritten) return std::nullopt;
  std::vector<TextHit> hits;
  std::size_t next = 0;
  std::size_t at = 0;
  // Past the last place no text holds the word, so the walk stops there (the
  // checksum has vouched for the rest).
  int r = 1;
  for (; r <= view.baseCount && next < places->size(); ++r) {
    const DayNumber day = days[static_cast<std::size_t>(r - 1)];
    const bool whole = ParseRecordTexts(section, at, [&](SlotIndex slot, std::string_view text) {
      const auto start = static_cast<std::size_t>(text.data() - section.data());
      const std::size_t end = start + text.size();
      while (next < places->size() && (*places)[next] < start) ++next;
      if (next < places->size() && (*places)[next] + word.size() <= end) {
        if (rewritten->count(r) == 0) hits.push_back({r, day, slot, std::string(text)});
        while (next < places->size() && (*places)[next] < end) ++next;
      }
    });
    if (!whole) return std::nullopt;
  }
  if (r > view.baseCount && at != section.size()) return std::nullopt;
  for (const auto& [record, texts] : *rewritten) {
    for (const auto& [slot, text] : texts.texts) {
      if (text.find(word) != std::string::npos) hits.push_back({record, texts.day, slot, text});
    }
  }
  std::stable_sort(hits.begin(), hits.end(), [](const TextHit& a, const TextHit& b) {
    return std::pair(a.recordNumber, a.slot) < std::pair(b.recordNumber, b.slot);
  });
  return hits;
}

std::optional<IndexFileIdentity> IdentityOfIndexFile(const Directory& directory, const DayFileAccess& dayFile) {
  std::optional<Opened> opened = OpenTrusted(directory, O_RDONLY, dayFile);
  if (!opened) return std::nullopt;
  return IndexFileIdentity{opened->info.st_dev, opened->info.st_ino, opened->info.st_size, opened->info.st_ctim};
}

IndexFileIdentity IdentityOf(const IndexFileView& view) {
  return {view.device, view.inode, view.size, view.changed};
}

IndexTail ReadIndexTail(const Directory& directory, const DayFileAccess& dayFile, IndexFileView& view,
                        const std::vector<DayNumber>& days, std::vector<IndexedWrite>& written) {
  written.clear();
  std::optional<Opened> opened = OpenTrusted(directory, O_RDONLY, dayFile);
  if (!opened) return IndexTail::Other;
  const struct stat& info = opened->info;
  if (info.st_dev != view.device || info.st_ino != view.inode || info.st_size < view.size ||
      static_cast<int>(days.size()) != view.recordCount) {
    return IndexTail::Other;
  }
  if (info.st_size == view.size) {
    return info.st_ctim.tv_sec == view.changed.tv_sec && info.st_ctim.tv_nsec == view.changed.tv_nsec
               ? IndexTail::Unchanged
               : IndexTail::Other;
  }
  const auto grown = static_cast<std::size_t>(info.st_size - view.size);
  if (grown > kMostEntryBytes) return IndexTail::Other;
  std::string tail(grown, '\0');
  if (!QuietReadAt(opened->file, tail.data(), tail.size(), view.size)) return IndexTail::Other;
  KnownDays known{days, {}};
  IndexFileView after = view;
  std::vector<std::string_view> bodies;
  if (!WalkEntries(tail, known, [&](std::string_view body, std::uint64_t counter, bool valid, const FileState& stamp) {
        bodies.push_back(body);
        TakeTrailer(after, counter, valid, stamp);
      })) {
    return IndexTail::Other;
  }
  KnownDays replay{days, {}};
  for (const std::string_view body : bodies) {
    DayRecord* record = nullptr;
    ParseBody(
        body, replay,
        [&](int number, DayNumber day) {
          written.push_back({number, DayRecord::Blank()});
          record = &written.back().record;
          record->SetDay(day);
        },
        [&](SlotIndex slot, std::string_view text) { record->At(slot).Assign(text); });
  }
  after.entries += tail;
  after.recordCount = static_cast<int>(known.size());
  NoteFileItself(after, info);
  view = std::move(after);
  return IndexTail::Grown;
}

}  // namespace veltrano
