// velcal's writers keep vl.idx: after import, add, sync and restore, a copy
// that starts afresh trusts vl.idx (it reads far less than vl.dat) and its
// answers are those of a full pass over vl.dat; velcal's readers (agenda,
// search) print what they printed from the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "store/day_batch.h"
#include "store/day_file.h"
#include "store/deleted_days.h"
#include "store/index_file.h"
#include "tests/support/index_answers.h"
#include "velcal_fixture.h"

namespace veltrano::velcal::testing {
namespace {

using veltrano::testing::BytesReadAtStart;
using veltrano::testing::FullPass;
using veltrano::testing::ReadFileBytes;
using veltrano::testing::ThroughStore;

void WriteText(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }

std::string Event(const std::string& uid, const std::string& start, const std::string& summary) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
         "\r\nDTSTAMP:20270101T000000Z\r\nDTSTART:" + start + "\r\nDURATION:PT15M\r\nSUMMARY:" + summary +
         "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

class DayIndexWritersTest : public VelcalTest {
 protected:
  // 60 days from 2027-01-01 with a line each, written through the store.
  void SetUp() override {
    VelcalTest::SetUp();
    DayChanges changes;
    for (int i = 0; i < 60; ++i) {
      changes.Add(static_cast<DayNumber>(Day("01-01-2027") + i),
                  [i](DayRecord& record) { record.At(9).Assign("DAY " + std::to_string(i)); });
    }
    UpdateDayRecords(data_, changes);
  }
  std::set<int> Asked() const {
    return {Day("01-01-2027"), Day("01-05-2027"), Day("02-10-2027"), Day("07-01-2027"), Day("12-24-2030")};
  }
};

TEST_F(DayIndexWritersTest, AfterEachVelcalWriterAFreshCopyTrustsTheIndexAndAnswersAsAFullPass) {
  struct Writer {
    const char* name;
    std::function<VelcalRun()> run;
  };
  const std::vector<Writer> writers = {
      {"import of a day stored and a day new",
       [&] {
         WriteText(In("in.ics"), Event("a@test", "20270105T100000", "Dentist") + Event("b@test", "20301224T090000", "Carols"));
         return Velcal({"import", "--from", "2027-01-01", "--to", "2031-01-01", In("in.ics")});
       }},
      {"add", [&] { return Velcal({"add", "2027-02-10", "9:40am", "lunch", "with", "bob"}); }},
      {"sync of a phone's event",
       [&] {
         std::filesystem::create_directories(In("vdir"));
         WriteText(In("vdir/phone.ics"), Event("phone@test", "20270701T120000", "From the phone"));
         return Velcal({"sync", "--vdir", In("vdir")});
       }},
      {"restore of a deleted day",
       [&] {
         DayRecord gone = DayRecord::Blank();
         gone.SetDay(Day("07-04-2027"));
         gone.At(3).Assign("BACK AGAIN");
         KeepDroppedRecords(data_, {{DeletionKind::DeletedDay, gone}}, 1'800'000'000, {0644, ::geteuid(), ::getegid()});
         return Velcal({"restore", "2027-07-04"});
       }},
  };
  for (const Writer& writer : writers) {
    SCOPED_TRACE(writer.name);
    const VelcalRun run = writer.run();
    EXPECT_LE(run.status, 1) << run.err;
    EXPECT_EQ(ThroughStore(directory_.path().string(), Asked()), FullPass(ReadFileBytes(DayFile()), Asked()));
    EXPECT_LT(BytesReadAtStart(directory_.path().string()), ReadFileBytes(DayFile()).size() / 8)
        << "a start read vl.dat, not vl.idx";
  }
}

// What velcal prints is the same whether it reads vl.idx or the file; in
// vl.idx a text's slot and length are bytes beside it (slot 65 is an "A", a
// full line's length a "C"), never found by a search.
TEST_F(DayIndexWritersTest, AgendaAndSearchPrintTheSameWithAndWithoutTheIndex) {
  Store(Day("01-05-2027"), 20, "DENTIST AT NOON");
  Store(Day("01-01-2027"), 9, "");
  Store(Day("01-01-2027"), 65, "QQ");
  Store(Day("01-02-2027"), 1, std::string(66, 'Z') + "B");
  const std::vector<std::vector<std::string>> commands = {
      {"agenda", "--from", "2027-01-01", "--days", "10"},
      {"search", "dentist"},
      {"search", "day 1"},
      {"search", "a"},
      {"search", "cz"},
      {"next"},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command.front());
    const VelcalRun withIndex = Velcal(command);
    std::filesystem::remove(In(kIndexFileName));
    const VelcalRun fromTheFile = Velcal(command);
    EXPECT_EQ(withIndex.out, fromTheFile.out);
    EXPECT_EQ(withIndex.status, fromTheFile.status);
    if (command.back() != "cz") {
      EXPECT_FALSE(withIndex.out.empty());
    }
  }
}

// vl.idx's texts are searched a block of 32 KB at a time: a word that lies
// across a block's edge is found once, as the file's own pass finds it.
TEST_F(DayIndexWritersTest, ASearchOfManyBlocksOfTextsFindsWordsAcrossTheirEdges) {
  // Nearly every byte of the texts is the word, so each edge falls inside one.
  const std::string word = "A LINE THAT FILLS ALMOST ALL OF ITS SLOT, LONG ENOUGH TO SP";
  DayChanges changes;
  for (int i = 0; i < 3000; ++i) {
    const std::string text = word + std::to_string(i);
    changes.Add(static_cast<DayNumber>(Day("01-01-2027") + i), [text](DayRecord& record) { record.At(9).Assign(text); });
  }
  UpdateDayRecords(data_, changes);
  std::filesystem::remove(In(kIndexFileName));
  const VelcalRun fromTheFile = Velcal({"search", word});
  ASSERT_TRUE(std::filesystem::exists(In(kIndexFileName)));
  const VelcalRun withIndex = Velcal({"search", word});
  EXPECT_EQ(withIndex.out, fromTheFile.out);
  EXPECT_EQ(std::count(withIndex.out.begin(), withIndex.out.end(), '\n'), 3000);
}

}  // namespace
}  // namespace veltrano::velcal::testing
