// Tests of the in-use markers on real files: names, exclusive creation with
// refusal 200, deleting only the own marker, and failures reported as errors.
#include "store/markers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "store/io_error.h"
#include "store_fixture.h"

namespace veltrano {
namespace {

using testing::Data;
using testing::DayFile;
using testing::PathIn;

class MarkerTest : public testing::StoreTest {};

TEST(MarkerNameTest, DecimalDayFollowedByUse) {
  const struct {
    DayNumber day;
    std::string name;
  } cases[] = {{5473, "5473.use"}, {-120, "-120.use"}, {1, "1.use"}, {-29219, "-29219.use"}, {31412, "31412.use"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.day);
    EXPECT_EQ(MarkerName(c.day), c.name);
  }
}

TEST_F(MarkerTest, CreateMakesAnEmptyFileAndDeleteRemovesIt) {
  MarkerState state;
  EXPECT_FALSE(MarkerExists(Data(), 5473));
  CreateMarker(Data(), state, 5473);
  EXPECT_TRUE(state.own);
  EXPECT_EQ(state.name, "5473.use");
  EXPECT_TRUE(MarkerExists(Data(), 5473));
  EXPECT_EQ(std::filesystem::file_size(PathIn("5473.use")), 0u);
  DeleteOwnMarker(state);
  EXPECT_FALSE(state.own);
  EXPECT_FALSE(MarkerExists(Data(), 5473));
  DeleteOwnMarker(state);  // nothing left to delete
}

TEST_F(MarkerTest, AnotherCopysMarkerRefusesWith200AndSurvives) {
  MarkerState other;
  CreateMarker(Data(), other, -120);
  MarkerState mine;
  try {
    CreateMarker(Data(), mine, -120);
    FAIL() << "a second creation must be refused";
  } catch (const IoError& error) {
    EXPECT_EQ(error.number(), kErrorDayInUse);
  }
  EXPECT_FALSE(mine.own);
  EXPECT_EQ(mine.name, "-120.use");
  DeleteOwnMarker(mine);
  EXPECT_TRUE(MarkerExists(Data(), -120)) << "only the copy that created a marker deletes it";
}

TEST_F(MarkerTest, AMarkerAlreadyGoneCountsAsDeleted) {
  MarkerState state;
  CreateMarker(Data(), state, 7);
  std::filesystem::remove(PathIn("7.use"));
  DeleteOwnMarker(state);
  EXPECT_FALSE(state.own);
}

TEST_F(MarkerTest, FailuresAreReportedAndAFailedDeleteCanBeRetried) {
  MarkerState state;
  FailNthFileOperation(1, EROFS);
  EXPECT_THROW(CreateMarker(Data(), state, 9), IoError);
  EXPECT_FALSE(state.own);
  CreateMarker(Data(), state, 9);
  FailNthFileOperation(1, EACCES);
  try {
    DeleteOwnMarker(state);
    FAIL() << "the delete must report its failure";
  } catch (const IoError& error) {
    EXPECT_EQ(error.number(), 70);
  }
  EXPECT_TRUE(state.own) << "still owed, so a retry deletes it";
  DeleteOwnMarker(state);
  EXPECT_FALSE(MarkerExists(Data(), 9));
  FailNthFileOperation(1, EIO);
  EXPECT_THROW(MarkerExists(Data(), 9), IoError);
}

// A delete that failed (and was given up, as [A]bort does) leaves the flag set;
// the next day refused as in use must not pass that flag on to the other copy's
// marker, and the owed marker goes before a new one is made.
TEST_F(MarkerTest, AnOwedMarkerNeverLendsItsFlagToAnotherCopysMarker) {
  MarkerState mine;
  CreateMarker(Data(), mine, 9);
  FailNthFileOperation(1, EIO);
  EXPECT_THROW(DeleteOwnMarker(mine), IoError);
  ASSERT_TRUE(mine.own);
  MarkerState other;
  CreateMarker(Data(), other, 10);
  try {
    CreateMarker(Data(), mine, 10);
    FAIL() << "day 10 is in use by the other copy";
  } catch (const IoError& error) {
    EXPECT_EQ(error.number(), kErrorDayInUse);
  }
  EXPECT_FALSE(MarkerExists(Data(), 9)) << "the owed marker was deleted";
  DeleteOwnMarker(mine);
  EXPECT_TRUE(MarkerExists(Data(), 10)) << "the other copy's marker survives";
}

}  // namespace
}  // namespace veltrano
