// Searching vl.dat without a screen: the trimmed text, the exact substring test
// over the 65 slots (hits across two slots, near the end of a record, twice in
// one slot), the empty text, file order, the damaged tail, the kept slot texts,
// and two processes searching one directory at once.
#include "search/day_file_search.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/mainscreen/main_screen_fixture.h"
#include "tests/support/child_work.h"

namespace veltrano {
namespace {

using testing::AppendRawRecord;
using testing::ExitStatusOf;
using testing::ScratchDirectory;
using testing::StartChild;


std::vector<int> FoundSlots(const DayRecord& record, std::string_view text) {
  SearchMatches matches;
  SlotMatcher(text).Collect(record, matches);
  std::vector<int> slots;
  for (std::size_t i = 0; i < matches.Size(); ++i) {
    const SearchMatch match = matches.At(i);
    EXPECT_EQ(match.day, record.Day());
    for (SlotIndex k = 1; k <= kSlotCount; ++k) {
      if (record.At(k).View() == match.slot.View()) {
        slots.push_back(k);
        break;
      }
    }
  }
  return slots;
}

TEST(SearchTextTest, BlanksGoAtBothEndsOnly) {
  EXPECT_EQ(SearchTextOf("  DR MILLER    "), "DR MILLER");
  EXPECT_EQ(SearchTextOf("DR  MILLER"), "DR  MILLER");
  EXPECT_EQ(SearchTextOf(std::string(32, ' ')), "");
  EXPECT_EQ(SearchTextOf(""), "");
}

TEST(SlotMatcherTest, FindsEachSlotThatHoldsTheTextOnce) {
  DayRecord record = DayRecord::Blank();
  record.SetDay(5453);
  record.At(1).Assign("DR MILLER - DENTIST");
  record.At(2).Assign("dentist in small letters");
  record.At(3).Assign("DENTIST AND DENTIST AGAIN");
  record.At(4).Assign(std::string(65, '.') + "AB");  // runs into slot 5 ...
  record.At(5).Assign("CD");                         // ... which starts "CD"
  record.At(7).Assign("  LEADING BLANKS");
  record.At(8).Assign("LUNCH \"AT NOON\"");
  record.At(65).Assign(std::string(58, '-') + "LAST WORD");
  struct Case {
    const char* text;
    std::vector<int> slots;
  };
  const Case cases[] = {
      {"DENTIST", {1, 3}},  // exact case only, one entry per slot
      {"dentist", {2}},
      {"DR  MILLER", {}},  // blanks inside must match
      {"ABCD", {}},        // across two slots is no match
      {"AB", {4}},
      {"D", {1, 3, 5, 7, 65}},
      {"  LEADING", {7}},
      {"\"AT NOON\"", {8}},
      {"LAST WORD", {65}},  // the record's very last bytes
      {"-LAST WORD", {65}},
      {"ORD", {65}},
      {"A LONGER TEXT THAN SIXTEEN BYTES", {}},
      {"AND DENTIST AGAIN", {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FoundSlots(record, c.text), c.slots);
  }
}

// Records of a three-letter alphabet, where near-misses and hits across slots
// are everywhere: the matcher agrees with a plain find in each slot.
TEST(SlotMatcherTest, AgreesWithAPlainFindInEachSlot) {
  std::mt19937 random(11);
  const std::string alphabet = "AB ";
  const auto randomText = [&](std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    return text;
  };
  for (int round = 0; round < 300; ++round) {
    DayRecord record = DayRecord::Blank();
    record.SetDay(static_cast<DayNumber>(round));
    for (Slot& slot : record.slots) slot.Assign(randomText(random() % (kSlotWidth + 1)));
    std::string text = randomText(1 + random() % 20);
    text = std::string(SearchTextOf(text));
    if (text.empty()) continue;
    std::vector<int> expected;
    for (SlotIndex k = 1; k <= kSlotCount; ++k) {
      if (record.At(k).View().find(text) != std::string_view::npos) expected.push_back(k);
    }
    SCOPED_TRACE(text);
    SearchMatches matches;
    SlotMatcher(text).Collect(record, matches);
    ASSERT_EQ(matches.Size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(matches.At(i).slot.View(), record.At(expected[i]).View());
    }
  }
}

TEST(SlotMatcherTest, TheEmptyTextIsInEverySlotBlankOnesIncluded) {
  DayRecord record = DayRecord::Blank();
  record.SetDay(5453);
  record.At(10).Assign("ONE LINE");
  SearchMatches matches;
  SlotMatcher("").Collect(record, matches);
  ASSERT_EQ(matches.Size(), static_cast<std::size_t>(kSlotCount));
  EXPECT_EQ(matches.At(0).slot.View(), std::string(kSlotWidth, ' '));
  EXPECT_EQ(matches.At(9).slot.View(), record.At(10).View());
}

// Slots come back exactly as stored: leading blanks, quotes, NULs and a
// character in the 67th column kept, trailing blanks restored.
TEST(SearchMatchesTest, KeepsEverySlotExactlyAsStored) {
  const std::vector<std::string> texts = {
      std::string(kSlotWidth, ' '),
      "  TWO LEADING",
      std::string("NUL\0INSIDE", 10) + std::string(57, ' '),
      std::string(66, ' ') + "Z",
      std::string(kSlotWidth, 'X'),
      "SAY \"HELLO\", \"BYE\"",
      "AB ",
  };
  DayRecord record = DayRecord::Blank();
  record.SetDay(-12);
  SlotSet all;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    record.slots[k].Assign(texts[k]);
    all.set(k);
  }
  SearchMatches matches;
  matches.AddSlots(record, all);
  ASSERT_EQ(matches.Size(), texts.size());
  for (std::size_t k = 0; k < texts.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(matches.At(k).day, -12);
    EXPECT_EQ(matches.At(k).slot.View(), record.slots[k].View());
  }
}

// Many records of text: matches spread over many chunks and runs, and every
// one is found again with its own day and text.
TEST(SearchMatchesTest, ThousandsOfRecordsKeepTheirOrder) {
  constexpr int kRecords = 3000;
  SearchMatches matches;
  SlotSet all;
  all.set();
  for (int day = 1; day <= kRecords; ++day) {
    DayRecord record = DayRecord::Blank();
    record.SetDay(static_cast<DayNumber>(day));
    for (SlotIndex k = 1; k <= kSlotCount; ++k) {
      record.At(k).Assign(std::string(static_cast<std::size_t>((day + k) % kSlotWidth), 'A') +
                          std::to_string(day) + "/" + std::to_string(k));
    }
    matches.AddSlots(record, all);
  }
  ASSERT_EQ(matches.Size(), static_cast<std::size_t>(kRecords * kSlotCount));
  for (std::size_t index = 0; index < matches.Size(); index += 997) {
    SCOPED_TRACE(index);
    const int day = static_cast<int>(index / kSlotCount) + 1;
    const int k = static_cast<int>(index % kSlotCount) + 1;
    Slot expected;
    expected.Assign(std::string(static_cast<std::size_t>((day + k) % kSlotWidth), 'A') +
                    std::to_string(day) + "/" + std::to_string(k));
    EXPECT_EQ(matches.At(index).day, day);
    EXPECT_EQ(matches.At(index).slot.View(), expected.View());
  }
}

class DayFileSearchTest : public ::testing::Test {
 protected:
  ScratchDirectory directory;
  DataDirectory data{directory.path().string()};
};

TEST_F(DayFileSearchTest, AnAbsentFileHoldsNothingAndIsNotCreated) {
  EXPECT_TRUE(SearchDayFile(data, "").Empty());
  EXPECT_FALSE(std::filesystem::exists(data.DayFilePath()));
}

// File order, not date order; the empty text lists 65 entries per record.
TEST_F(DayFileSearchTest, MatchesComeInFileOrder) {
  AppendRawRecord(data.DayFilePath(), 5480, {{3, "MEETING LATER DAY"}});
  AppendRawRecord(data.DayFilePath(), 5453, {{1, "MEETING EARLIER DAY"}, {2, "NOTHING"}});
  const SearchMatches found = SearchDayFile(data, "MEETING");
  ASSERT_EQ(found.Size(), 2u);
  EXPECT_EQ(found.At(0).day, 5480);
  EXPECT_EQ(found.At(1).day, 5453);
  EXPECT_EQ(SearchDayFile(data, "").Size(), 2u * kSlotCount);
}

// A partial last record (a copy died while appending) is searched as the
// store reads it: its bytes, then blanks.
TEST_F(DayFileSearchTest, ADamagedLastRecordIsSearchedAsTheStoreReadsIt) {
  AppendRawRecord(data.DayFilePath(), 5453, {{1, "WHOLE RECORD"}});
  AppendRawRecord(data.DayFilePath(), 5454, {{1, "CUT RECORD"}});
  std::filesystem::resize_file(data.DayFilePath(), kRecordSize + 3000);
  const SearchMatches found = SearchDayFile(data, "RECORD");
  ASSERT_EQ(found.Size(), 2u);
  EXPECT_EQ(found.At(1).day, 5454);
  EXPECT_EQ(SearchDayFile(data, "").Size(), 2u * kSlotCount);
}

// Two processes search the one directory at the same time, over and over, for
// different words; each gets exactly its own matches, and no srch.tmp appears.
TEST_F(DayFileSearchTest, TwoProcessesSearchingAtOnceGetTheirOwnMatches) {
  constexpr int kRecords = 400;
  for (int day = 1; day <= kRecords; ++day) {
    AppendRawRecord(
        data.DayFilePath(), static_cast<DayNumber>(day),
        {{1, day % 4 == 0 ? "NORTH OFFICE" : "SOUTH OFFICE"}, {2, "ROOM " + std::to_string(day)}});
  }
  struct Searcher {
    const char* word;
    int modulo;  // the days that hold it: day % 4 == 0 or not
  };
  const Searcher searchers[] = {{"NORTH", 0}, {"SOUTH", 1}};
  std::vector<pid_t> children;
  for (const Searcher& searcher : searchers) {
    children.push_back(StartChild([&] {
      for (int round = 0; round < 20; ++round) {
        const SearchMatches found = SearchDayFile(data, searcher.word);
        const std::size_t expected = searcher.modulo == 0 ? kRecords / 4 : kRecords - kRecords / 4;
        if (found.Size() != expected) return 1;
        for (std::size_t i = 0; i < found.Size(); ++i) {
          const SearchMatch match = found.At(i);
          if ((match.day % 4 == 0) != (searcher.modulo == 0)) return 2;
          if (match.slot.View().substr(0, 5) != searcher.word) return 4;
        }
      }
      return 0;
    }));
  }
  for (const pid_t child : children) EXPECT_EQ(ExitStatusOf(child), 0) << "1: a count, 2: a day, 4: a text, 3: threw";
  EXPECT_FALSE(std::filesystem::exists(data.PathOf("srch.tmp")));
}

}  // namespace
}  // namespace veltrano
