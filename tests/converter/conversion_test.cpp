// The conversion pass over a table of directories, each judged by the bytes of
// vl.dat and the files left; the order of appends; a failure at every file
// operation in turn, after which a second run finishes the job; and the
// progress screen.
#include "converter/conversion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <map>
#include <random>
#include <set>

#include "tests/support/scripted_terminal.h"
#include "converter/conversion_progress.h"
#include "converter/old_day_file.h"
#include "store/data_directory.h"
#include "store/day_record.h"
#include "store/fault_seam.h"
#include "store/index_file.h"
#include "store/io_error.h"
#include "tests/support/index_answers.h"
#include "tests/support/killed_child.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/stream_text.h"

namespace veltrano::testing {
namespace {

constexpr const char* kFile = "vl.dat";

// A file that doesn't exist reads as an empty string. The failure and kill tests rely on this, as
// a run may stop before vl.dat has been created.
std::string ReadBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& name, const std::string& bytes) {
  // The temporary stream is closed at the end of this statement, so the bytes are in the file
  // before the caller goes on. An existing file is emptied and rewritten in place, not replaced by
  // a new one.
  std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

// An old day file: `records` records of 67 bytes, record k starting "slot k".
std::string OldFile(int records, const std::string& tail = "") {
  std::string bytes;
  for (int k = 1; k <= records; ++k) {
    std::string record = "slot " + std::to_string(k);
    // Padding with blanks brings each record to full size, so the old file's length tells how many
    // lines it holds, and `tail` can add a broken last line.
    record.resize(kOldRecordSize, ' ');
    bytes += record;
  }
  return bytes + tail;
}

// The record the conversion writes for a day file's bytes.
std::string RecordFor(DayNumber day, const std::string& old) {
  std::string record(kRecordSize, ' ');
  // The day goes in low byte first, through an unsigned 16-bit value so that negative days work
  // too: 3652 is 0E44 and is stored as 44 0E, while -5 becomes FFFB and is stored as FB FF.
  record[0] = static_cast<char>(static_cast<std::uint16_t>(day) & 0xFF);
  record[1] = static_cast<char>(static_cast<std::uint16_t>(day) >> 8);
  // The same number of bytes is taken out and put in, so the record never changes length. A short
  // file leaves blanks after its last byte, and a long one is cut at the record's end.
  record.replace(2, std::min<std::size_t>(old.size(), kRecordSize - 2), old, 0,
                 std::min<std::size_t>(old.size(), kRecordSize - 2));
  return record;
}

// Records what the user would have seen, in order.
class ProgressLog : public ConversionProgress {
 public:
  void Started() override { events.push_back("started"); }
  void FoundNone() override { events.push_back("none"); }
  void Converting(const std::string& name) override { events.push_back(name); }
  void Ended() override { events.push_back("ended"); }
  // Markers and file names share one list, so a test can check where a name falls between
  // "started" and "ended", and can read the listing order back from it.
  std::vector<std::string> events;
};

class ConversionTest : public ::testing::Test {
 protected:
  // An armed fault is not tied to this object, so a test that ends early on a failed assertion
  // would otherwise pass it on to the next one.
  ~ConversionTest() override { ClearFileFaults(); }

  // `name` in the data directory.
  std::string In(const std::string& name) const { return (scratch_.path() / name).string(); }

  // The day index the store keeps beside vl.dat (vl.idx) is a cache of it,
  // not a file of the conversion's.
  std::set<std::string> FilesHere() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_.path())) {
      if (entry.path().filename() != kIndexFileName) names.insert(entry.path().filename().string());
    }
    return names;
  }

  // The data directory on the scratch directory, made again after it was.
  DataDirectory& Data() {
    // The object is made on first use and then kept. A test that deletes and recreates the scratch
    // directory must reset `data_` first, or it would go on with an object made for the earlier
    // directory.
    if (!data_) data_.emplace(scratch_.path().string());
    return *data_;
  }

  // The declaration order matters: members are destroyed in reverse, so `data_` goes before the
  // directory it works in.
  ScratchDirectory scratch_{"veltrano-conv"};
  std::optional<DataDirectory> data_;
};

const std::string kFull = OldFile(65);
// A NUL, a byte above 7F and a control character stand at the two ends of the first 67-byte
// record. Treating the contents as text at any point would change or cut them.
const std::string kOddBytes = [] {
  std::string bytes = OldFile(65);
  bytes[0] = '\0';
  bytes[1] = '\xFF';
  bytes[66] = '\x07';
  return bytes;
}();

// Names of *.apt that are no old day files, each refused with its kind; the
// link points at a file outside the directory, which must never be read.
void MakeNamesThatAreNoFiles(const std::filesystem::path& data, const std::filesystem::path& outside) {
  std::filesystem::create_directory(data / "dir.apt");
  WriteBytes(outside / "secret", "SECRET");
  std::filesystem::create_symlink(outside / "secret", data / "link.apt");
  // ASSERT in a helper leaves only the helper, so the calling test still runs on after a failure
  // here.
  ASSERT_EQ(::mkfifo((data / "pipe.apt").c_str(), 0600), 0);
}

struct DirectoryCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> oldFiles;
  std::string vlDatBefore;  // empty: no vl.dat
  std::string appended;     // what vl.dat gains
  std::set<std::string> filesAfter;  // no vl.dat where nothing was converted
  // The order of these doesn't matter, since the test sorts both sides; the notes below are
  // compared in the order they were given.
  std::vector<std::pair<std::string, std::string>> left;  // name, part of the reason
  std::vector<std::string> notes;  // part of each note, in order
  std::string summary;  // empty: none (nothing named *.apt)
  bool namesThatAreNoFiles = false;
};

TEST_F(ConversionTest, ATableOfDirectories) {
  // This record holds a three-line file for day 3652. An old file with the same three lines
  // therefore counts as a copy and is deleted, while the full file for that day conflicts and
  // stays.
  const std::string other = RecordFor(3652, OldFile(3));
  const DirectoryCase cases[] = {
      {"no old files", {}, "", "", {}, {}, {}, ""},
      {"no old files, vl.dat untouched", {}, other, "", {"vl.dat"}, {}, {}, ""},
      {"an upper-case name", {{"3652.APT", kFull}}, "", RecordFor(3652, kFull), {"vl.dat"}, {}, {},
       "1 day converted."},
      {"bytes copied as they are", {{"61.apt", kOddBytes}}, "", RecordFor(61, kOddBytes),
       {"vl.dat"}, {}, {}, "1 day converted."},
      {"a negative day", {{"-5.apt", kFull}}, "", RecordFor(-5, kFull), {"vl.dat"}, {}, {},
       "1 day converted."},
      {"a stem that is no number", {{"abc.apt", kFull}, {"12x.apt", kFull}, {"+3.apt", kFull}},
       "", "", {"abc.apt", "12x.apt", "+3.apt"},
       {{"abc.apt", "not a day number"}, {"12x.apt", "not a day number"},
        {"+3.apt", "not a day number"}},
       {}, "0 days converted, 3 files left in place."},
      {"day 0", {{"0.apt", kFull}}, "", "", {"0.apt"}, {{"0.apt", "day 0"}}, {},
       "0 days converted, 1 file left in place."},
      {"out of range", {{"31369.apt", kFull}, {"-29220.apt", kFull}, {"99999999999.apt", kFull}},
       "", "", {"31369.apt", "-29220.apt", "99999999999.apt"},
       {{"31369.apt", "lies outside"}, {"-29220.apt", "lies outside"},
        {"99999999999.apt", "not a day number"}},
       {}, "0 days converted, 3 files left in place."},
      {"a short file: blank slots past its end", {{"100.apt", OldFile(3, "half")}}, "",
       RecordFor(100, OldFile(3, "half")), {"vl.dat"}, {},
       {"100.apt: short file: 3 of the 65 lines and 4 bytes of line 4"},
       "1 day converted."},
      {"a file of 35 bytes", {{"103.apt", std::string(35, 'x')}}, "",
       RecordFor(103, std::string(35, 'x')), {"vl.dat"}, {},
       {"103.apt: short file: 0 of the 65 lines and 35 bytes of line 1"},
       "1 day converted."},
      {"an empty file", {{"101.apt", ""}}, "", RecordFor(101, ""), {"vl.dat"}, {},
       {"101.apt: short file: 0 of the 65 lines;"}, "1 day converted."},
      {"a longer file: its first 65 records", {{"102.apt", OldFile(70)}}, "",
       RecordFor(102, kFull), {"vl.dat"}, {}, {"102.apt: longer than 65 lines"},
       "1 day converted."},
      {"the day already there, identical", {{"3652.apt", OldFile(3)}, {"3653.apt", kFull}}, other,
       RecordFor(3653, kFull), {"vl.dat"}, {},
       {"3652.apt: already in vl.dat", "3652.apt: short file: 3 of"},
       "1 day converted, 1 old copy of a day already in vl.dat deleted."},
      {"the day already there, different", {{"3652.apt", kFull}}, other, "",
       {"3652.apt", "vl.dat"}, {{"3652.apt", "other appointments"}}, {},
       "0 days converted, 1 file left in place."},
      {"a directory, a link and a FIFO named *.apt, alone", {}, "", "",
       {"dir.apt", "link.apt", "pipe.apt"},
       {{"dir.apt", "a directory"}, {"link.apt", "symbolic link"}, {"pipe.apt", "FIFO"}}, {},
       "0 days converted, 3 files left in place.", true},
      {"a directory, a link and a FIFO beside an old file", {{"200.apt", kFull}}, "",
       RecordFor(200, kFull), {"dir.apt", "link.apt", "pipe.apt", "vl.dat"},
       {{"dir.apt", "a directory"}, {"link.apt", "symbolic link"}, {"pipe.apt", "FIFO"}}, {},
       "1 day converted, 3 files left in place.", true},
  };
  // This directory lies apart from the scratch directory, so emptying that one for each case
  // doesn't touch the link's target.
  ScratchDirectory outside{"veltrano-conv-outside"};
  for (const DirectoryCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty directory, which also removes the index left by the case
    // before, and then drops the data directory object made on the old one.
    std::filesystem::remove_all(scratch_.path());
    std::filesystem::create_directory(scratch_.path());
    data_.reset();
    for (const auto& [name, bytes] : c.oldFiles) WriteBytes(In(name), bytes);
    if (!c.vlDatBefore.empty()) WriteBytes(In(kFile), c.vlDatBefore);
    if (c.namesThatAreNoFiles) MakeNamesThatAreNoFiles(scratch_.path(), outside.path());

    ProgressLog log;
    const ConversionReport report = ConvertOldDayFiles(Data(), log);

    EXPECT_EQ(FilesHere(), c.filesAfter);
    if (c.filesAfter.count("vl.dat")) {
      // Comparing the whole file shows that the records already there keep their bytes and places
      // and that new ones only follow them.
      EXPECT_EQ(ReadBytes(In(kFile)), c.vlDatBefore + c.appended);
    }
    std::vector<std::pair<std::string, std::string>> left;
    for (const FileNote& note : report.left) left.emplace_back(note.name, note.why);
    // The listing order depends on the file system, so both lists are sorted before they are
    // compared pair by pair.
    std::sort(left.begin(), left.end());
    std::vector<std::pair<std::string, std::string>> expectedLeft = c.left;
    std::sort(expectedLeft.begin(), expectedLeft.end());
    // The sizes must match before the loop, because it uses one index for both lists.
    ASSERT_EQ(left.size(), expectedLeft.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
      EXPECT_EQ(left[i].first, expectedLeft[i].first);
      EXPECT_NE(left[i].second.find(expectedLeft[i].second), std::string::npos) << left[i].second;
    }
    ASSERT_EQ(report.notes.size(), c.notes.size());
    for (std::size_t i = 0; i < c.notes.size(); ++i) {
      const std::string note = report.notes[i].name + ": " + report.notes[i].why;
      // Searching backwards from position 0 can match only at the start, so this is a prefix test;
      // the rest of the note's wording is left open.
      EXPECT_EQ(note.rfind(c.notes[i], 0), 0u) << note;
    }
    EXPECT_EQ(report.FoundAny() ? ConversionSummary(report) : "", c.summary);
    // A directory in which every *.apt name is refused still ends with "ended"; "none" is kept for
    // one without such names.
    EXPECT_EQ(log.events.back(), c.summary.empty() ? "none" : "ended");
  }
  EXPECT_EQ(ReadBytes(outside.path() / "secret"), "SECRET");
}

// Another user of the directory swaps a listed name between the listing and
// the open (the progress report of that name comes just between the two); the
// swap is given the name's path.
class SwapBeforeOpening : public ProgressLog {
 public:
  SwapBeforeOpening(std::filesystem::path directory, std::string target,
                    std::function<void(const std::string&)> swap)
      : directory_(std::move(directory)), target_(std::move(target)), swap_(std::move(swap)) {}
  void Converting(const std::string& name) override {
    ProgressLog::Converting(name);
    // The swap runs inside the progress call, so the conversion can't go on to open the file until
    // it is complete. Other names pass through unchanged.
    if (name == target_) swap_((directory_ / name).string());
  }

 private:
  std::filesystem::path directory_;
  std::string target_;
  std::function<void(const std::string&)> swap_;
};

TEST_F(ConversionTest, ANameSwappedAfterTheListingIsNeitherReadNorDeleted) {
  ScratchDirectory outside{"veltrano-conv-outside"};
  const std::filesystem::path secret = outside.path() / "secret";
  struct SwapCase {
    const char* what;
    std::function<void(const std::string&)> swap;
    const char* reason;
  };
  // The cases differ in what gives the swap away. "Another file" has the same 65 lines as the
  // original, so its contents can't reveal it, only its identity can. In the last case the file
  // itself is unchanged and only its number of names has grown.
  const SwapCase cases[] = {
      {"a link to a file outside",
       [&](const std::string& name) {
         std::filesystem::remove(name);
         std::filesystem::create_symlink(secret, name);
       },
       "symbolic link"},
      {"a FIFO (would block an open for ever)",
       [](const std::string& name) {
         std::filesystem::remove(name);
         ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
       },
       "FIFO"},
      {"another file",
       [](const std::string& name) {
         const std::filesystem::path other = std::filesystem::path(name).parent_path() / "new";
         WriteBytes(other, OldFile(65));
         std::filesystem::rename(other, name);
       },
       "replaced by another file"},
      {"a directory",
       [](const std::string& name) {
         std::filesystem::remove(name);
         std::filesystem::create_directory(name);
       },
       "directory"},
      {"a second name for the file",
       [](const std::string& name) {
         ASSERT_EQ(::link(name.c_str(), (std::filesystem::path(name).parent_path() / "other").c_str()), 0);
       },
       "hard links"},
  };
  for (const SwapCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(scratch_.path());
    std::filesystem::create_directory(scratch_.path());
    data_.reset();
    WriteBytes(secret, RecordFor(0, OldFile(65)).substr(2));  // would pass for an old file
    WriteBytes(In("6677.apt"), OldFile(65));
    // The second day is left alone by the swap. Its record shows that refusing one file doesn't
    // stop the run.
    WriteBytes(In("6678.apt"), OldFile(65));

    SwapBeforeOpening progress(scratch_.path(), "6677.apt", c.swap);
    ::alarm(20);  // a blocking open ends the test rather than hanging it
    const ConversionReport report = ConvertOldDayFiles(Data(), progress);
    ::alarm(0);

    EXPECT_EQ(ReadBytes(In(kFile)), RecordFor(6678, OldFile(65)));
    // symlink_status looks at the name itself without following it, so the check holds for a link
    // or a FIFO as well as for a file.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(In("6677.apt"))));
    ASSERT_EQ(report.left.size(), 1u);
    EXPECT_EQ(report.left[0].name, "6677.apt");
    EXPECT_NE(report.left[0].why.find(c.reason), std::string::npos) << report.left[0].why;
    EXPECT_EQ(report.converted, 1);
  }
}

TEST_F(ConversionTest, AFileReplacedAfterItWasReadIsNotDeleted) {
  WriteBytes(In("6677.apt"), OldFile(65));
  const Directory& directory = Data().directory();
  // The listing is taken before the file is replaced, and the removal has to compare what it finds
  // under the name with what was listed.
  const OldFileListing listing = ListOldDayFiles(directory);
  ASSERT_EQ(listing.files.size(), 1u);
  WriteBytes(In("new"), OldFile(2));
  // The rename puts a different file under the listed name in one step, so there is no moment at
  // which the name is missing.
  std::filesystem::rename(In("new"), In("6677.apt"));
  EXPECT_EQ(RemoveListedFile(directory, listing.files[0]), Removal::Replaced);
  EXPECT_EQ(ReadBytes(In("6677.apt")), OldFile(2));
  std::filesystem::remove(In("6677.apt"));
  // A name that has vanished since the listing gets its own answer, distinct from a replaced one.
  EXPECT_EQ(RemoveListedFile(directory, listing.files[0]), Removal::AlreadyGone);
}

TEST_F(ConversionTest, DaysAreAppendedAfterTheRecordsThereInDirectoryOrder) {
  std::string before;
  for (DayNumber day = 1; day <= 10; ++day) before += RecordFor(day, OldFile(1));
  WriteBytes(In(kFile), before);
  const std::vector<std::pair<std::string, DayNumber>> files = {
      {"9000.apt", 9000}, {"20.apt", 20}, {"5473.apt", 5473}};
  // The lengths differ so that records can't be confused by their text: day 9000 gets 1 line, day
  // 20 gets 21 and day 5473 gets 14.
  for (const auto& [name, day] : files) WriteBytes(In(name), OldFile(day % 60 + 1));

  ProgressLog log;
  const ConversionReport report = ConvertOldDayFiles(Data(), log);
  EXPECT_EQ(report.converted, 3);
  // This count also guards the loop below, which reads events 1 to 3.
  ASSERT_EQ(log.events.size(), 5u);  // started, the three names in listing order, ended
  std::string expected = before;
  for (std::size_t i = 1; i <= 3; ++i) {
    // The expected file is built from the logged order, because the directory may list the names
    // in any order and the records aren't sorted by day.
    const std::string& name = log.events[i];
    const auto file = std::find_if(files.begin(), files.end(), [&](auto& f) { return f.first == name; });
    ASSERT_NE(file, files.end());
    expected += RecordFor(file->second, OldFile(file->second % 60 + 1));
  }
  EXPECT_EQ(ReadBytes(In(kFile)), expected);
}

// After a conversion that appends to a vl.dat of 100 days, a copy that
// starts afresh trusts vl.idx and answers as a full pass of vl.dat does.
TEST_F(ConversionTest, AFreshCopyAfterAConversionTrustsTheIndexAndAnswersAsAFullPass) {
  std::string before;
  for (DayNumber day = 1; day <= 100; ++day) before += RecordFor(day, OldFile(1));
  WriteBytes(In(kFile), before);
  WriteBytes(In("9000.apt"), OldFile(30));
  WriteBytes(In("150.apt"), OldFile(3));
  ProgressLog log;
  EXPECT_EQ(ConvertOldDayFiles(Data(), log).converted, 2);
  // The set mixes days from before the conversion, the two it added, and 9001, which has no record
  // and must be answered as missing.
  const std::set<int> asked = {1, 50, 100, 150, 9000, 9001};
  const std::string path = scratch_.path().string();
  EXPECT_EQ(testing::ThroughStore(path, asked), testing::FullPass(ReadBytes(In(kFile)), asked));
  // An eighth of the old file is about 12 of its 100 records, so a start that read through vl.dat
  // would go far beyond this limit.
  EXPECT_LT(testing::BytesReadAtStart(path), before.size() / 8) << "a start read vl.dat, not vl.idx";
}

// Every file operation of a two-file conversion fails in turn: whatever is gone
// is in vl.dat byte for byte, and a second run leaves each day there once.
TEST_F(ConversionTest, AFailureAtAnyStepLosesNothingAndASecondRunFinishes) {
  const std::vector<std::pair<std::string, DayNumber>> files = {{"700.apt", 700}, {"701.apt", 701}};
  // The loop has no fixed end. It stops at the first n that is larger than the number of file
  // operations in a complete run, so it keeps up when the conversion gains or loses steps.
  for (int n = 1;; ++n) {
    SCOPED_TRACE("failing file operation " + std::to_string(n));
    // Only vl.dat is removed. An index left by the round before stays, so the run must also cope
    // with one that describes a file that is gone.
    std::filesystem::remove(In(kFile));
    for (const auto& [name, day] : files) WriteBytes(In(name), OldFile(day - 690));
    FailNthFileOperation(n, EIO);
    ProgressLog log;
    bool failed = false;
    try {
      ConvertOldDayFiles(Data(), log);
    } catch (const IoError& error) {
      failed = true;
      EXPECT_NE(std::string(error.what()).find(": "), std::string::npos);
    }
    // This must be read before the faults are cleared, as clearing would also disarm a fault that
    // was never reached. Still armed means that the run had fewer than n operations.
    const bool fired = !FileFaultArmed();
    ClearFileFaults();
    // The two must agree both ways: an injected error has to come out as an IoError and not be
    // swallowed, and without one the run must succeed.
    EXPECT_EQ(failed, fired);
    const std::string afterFailure = ReadBytes(In(kFile));
    for (const auto& [name, day] : files) {
      // An old file that is still there proves nothing and is fine; one that is gone must have
      // left its complete record.
      if (!std::filesystem::exists(In(name))) {
        EXPECT_NE(afterFailure.find(RecordFor(day, OldFile(day - 690))), std::string::npos)
            << name << " deleted without its record";
      }
    }
    ConvertOldDayFiles(Data(), log);
    const std::string all = ReadBytes(In(kFile));
    // The exact size rules out a day stored twice by the second run as well as a partial record
    // left over from the first.
    EXPECT_EQ(all.size(), 2u * kRecordSize);
    for (const auto& [name, day] : files) {
      EXPECT_FALSE(std::filesystem::exists(In(name)));
      EXPECT_NE(all.find(RecordFor(day, OldFile(day - 690))), std::string::npos);
    }
    if (!fired) break;
  }
}

// The days vl.dat shows (records of word 0 are emptied ones no lookup sees),
// each with how many records hold it and whether each is the day's converted
// record byte for byte.
struct ShownDay {
  int records = 0;
  bool whole = true;
};

std::map<DayNumber, ShownDay> ShownDays(const std::string& bytes,
                                        const std::function<std::string(DayNumber)>& expected) {
  std::map<DayNumber, ShownDay> days;
  // A partial record at the end, such as an interrupted append could leave, is passed over; only
  // complete records count as shown.
  for (std::size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) {
    // The bytes are made unsigned before they are joined. Otherwise a byte of 80 or above would be
    // widened as a negative number and spoil the other half of the day.
    const auto day = static_cast<DayNumber>(static_cast<std::uint16_t>(
        static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8));
    if (day == 0) continue;
    // The first record of a day creates its entry with count 0 and `whole` true. One differing
    // record makes `whole` false for good.
    ShownDay& shown = days[day];
    ++shown.records;
    shown.whole = shown.whole && bytes.compare(at, kRecordSize, expected(day)) == 0;
  }
  return days;
}

// A run over many old files killed at random moments (while reading, writing a
// batch, deleting): every old file gone has its day in vl.dat, no day is shown
// twice or torn, and a second run finishes with each day once.
TEST_F(ConversionTest, AKilledRunLosesAndDoublesNothingAndASecondRunFinishes) {
  constexpr int kFiles = 600;  // more than one chunk of old files
  // The length runs from 1 to 65 lines depending on the day, so most files are short and
  // neighbouring days have different contents.
  const auto oldFor = [](DayNumber day) { return OldFile(day % 65 + 1); };
  const auto recordFor = [&](DayNumber day) { return RecordFor(day, oldFor(day)); };
  const auto writeOldFiles = [&] {
    for (DayNumber day = 1; day <= kFiles; ++day) {
      WriteBytes(In(std::to_string(day) + ".apt"), oldFor(day));
    }
  };
  // The measured time includes writing the old files, so it is longer than the conversion alone
  // and some rounds may finish before the kill arrives.
  const auto start = std::chrono::steady_clock::now();
  writeOldFiles();
  ProgressLog log;
  ConvertOldDayFiles(Data(), log);
  const auto once = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);

  // The seed is fixed, but the range comes from the time measured on this machine, so the moments
  // of the kills still vary with its speed.
  std::mt19937 random(20261226);
  std::uniform_int_distribution<long> delay(0, once.count());
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::filesystem::remove(In(kFile));
    writeOldFiles();
    RunKilledAfter(std::chrono::microseconds(delay(random)), [&] {
      // The child keeps its own log; what it records there never reaches the parent's `log`.
      ProgressLog quiet;
      ConvertOldDayFiles(Data(), quiet);
    });

    const auto afterKill = ShownDays(ReadBytes(In(kFile)), recordFor);
    for (DayNumber day = 1; day <= kFiles; ++day) {
      // Three states are allowed for a day after the kill: old file only, record only, or both,
      // when the run died between writing the record and deleting the file. Neither one nor the
      // other would be a lost day.
      const auto shown = afterKill.find(day);
      if (!std::filesystem::exists(In(std::to_string(day) + ".apt"))) {
        ASSERT_NE(shown, afterKill.end()) << "day " << day << ": old file gone, no record";
      }
      if (shown != afterKill.end()) {
        ASSERT_EQ(shown->second.records, 1) << "day " << day;
        ASSERT_TRUE(shown->second.whole) << "day " << day;
      }
    }
    // A day with both a record and an old file is met here as an identical copy, so its file is
    // deleted and no second record is written.
    ConvertOldDayFiles(Data(), log);
    const auto finished = ShownDays(ReadBytes(In(kFile)), recordFor);
    ASSERT_EQ(finished.size(), static_cast<std::size_t>(kFiles));
    for (const auto& [day, shown] : finished) {
      ASSERT_EQ(shown.records, 1) << "day " << day;
      ASSERT_TRUE(shown.whole) << "day " << day;
    }
    for (const std::string& name : FilesHere()) ASSERT_EQ(name, "vl.dat");
  }
}

// A name that holds an escape reaches the log and the report with it shown,
// not sent to the terminal.
TEST_F(ConversionTest, ANameWithAnEscapeIsShownVisibly) {
  // The name begins with the sequence that clears a terminal's screen, so sending it out raw would
  // have a visible effect.
  WriteBytes(In("\x1b[2J.apt"), OldFile(3));
  WriteBytes(In("700.apt"), OldFile(3));
  std::FILE* out = std::tmpfile();
  PlainProgress progress(out);
  // The conversion runs first, as an argument, and writes its progress to the same stream as the
  // report, so the checks below cover both outputs.
  PrintConversionReport(out, ConvertOldDayFiles(Data(), progress));
  const std::string printed = DrainedText(out);
  EXPECT_NE(printed.find("\"\\x1b[2J.apt\": not converted, left in place: the name is not a day number"),
            std::string::npos)
      << printed;
  EXPECT_EQ(printed.find('\x1b'), std::string::npos) << printed;
}

TEST_F(ConversionTest, TheProgressScreen) {
  WriteBytes(In("3652.apt"), kFull);
  ScriptedTerminal terminal;
  Console console(terminal);
  ScreenProgress progress(console);
  ConvertOldDayFiles(Data(), progress);
  const Screen& shown = terminal.Shown();
  EXPECT_EQ(shown.Text(1, 1, 38), " Veltrano v 4.00 Converter velconv.EXE");
  EXPECT_EQ(shown.At(1, 80).attr, 0x4F);
  EXPECT_EQ(shown.At(25, 80).attr, 0x3F);
  EXPECT_EQ(shown.Text(3, 2, 24), "Conversion Started . . .");
  // The name starts at column 19, after the 17 characters of the label, and the four blanks after
  // it belong to the expected text. Column 22, checked next, lies within the name.
  EXPECT_EQ(shown.Text(5, 2, 29), "Converting File: 3652.apt    ");
  EXPECT_EQ(shown.At(5, 22).attr, 0x30);
  EXPECT_EQ(shown.Text(7, 2, 22), "Conversion Ended . . .");
  EXPECT_EQ(shown.At(7, 2).attr, 0x30);
  // The cursor is left at the start of a line below the last message, so later output doesn't
  // overwrite it.
  EXPECT_EQ(shown.cursorRow, 9);
  EXPECT_EQ(shown.cursorCol, 1);
}

TEST_F(ConversionTest, WithNoOldFilesTheScreenIsClearedAndVlDatNeverOpened) {
  ScriptedTerminal terminal;
  Console console(terminal);
  ScreenProgress progress(console);
  ConvertOldDayFiles(Data(), progress);
  EXPECT_EQ(terminal.Shown().Text(1, 1, 80), std::string(80, ' '));
  EXPECT_EQ(terminal.Shown().At(1, 1).attr, 0x07);
  // Opening the store for writing could already create the file, so its absence shows that a run
  // with nothing to convert leaves the directory without one.
  EXPECT_FALSE(std::filesystem::exists(In(kFile)));
}

}  // namespace
}  // namespace veltrano::testing
