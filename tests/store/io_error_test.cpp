// Tests of the errno table and of real failures of the system's file calls
// reaching the caller with the program's error numbers.
#include "store/io_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "store/day_file.h"
#include "store/markers.h"
#include "store_fixture.h"
#include "tests/support/found_record.h"

namespace veltrano {
namespace {

TEST(ErrnoTableTest, MapsFailuresToTheProgramsNumbers) {
  const struct {
    int err;
    // EAGAIN and EWOULDBLOCK are the same value on Linux but may differ elsewhere, so both are
    // listed.
    int number;
  } cases[] = {
      {ENOENT, 53},  {ENOSPC, 61},       {EDQUOT, 61},  {EACCES, 70}, {EPERM, 70},
      {EAGAIN, 70},  {EWOULDBLOCK, 70},  {EROFS, 70},   {ENOLCK, 70}, {EIO, 57},
      {EBUSY, 25},   {ENXIO, 25},        {ENODEV, 25},  {ETIMEDOUT, 24}, {ENAMETOOLONG, 64},
      {ENOTDIR, 76}, {EMFILE, 67},       {ENFILE, 67},  {EEXIST, 58},  {EXDEV, 74},
      {ESTALE, 70},  {EPIPE, 75},
  };
  for (const auto& c : cases) {
    // Names the errno in a failure message, since the loop would otherwise show only two numbers.
    SCOPED_TRACE(std::strerror(c.err));
    EXPECT_EQ(ErrorNumberFromErrno(c.err), c.number);
  }
}

TEST(ErrnoTableTest, ThrowErrnoCarriesNumberAndOperation) {
  // Stays 0 if nothing is thrown, so the check for 61 below also fails when ThrowErrno returns
  // normally.
  int number = 0;
  std::string what;
  try {
    ThrowErrno(ENOSPC, "vl.dat: write");
  } catch (const IoError& error) {
    number = error.number();
    what = error.what();
  }
  EXPECT_EQ(number, 61) << "thrown as an IoError";
  EXPECT_NE(what.find("vl.dat: write"), std::string::npos) << what;
}

class RealFailureTest : public testing::StoreTest {};

using testing::PathIn;

// The error number of a save into the data directory at `path`.
int ErrorOfUpdate(const std::string& path) {
  // The directory object is built inside the try, so an IoError from opening counts the same as
  // one from saving. 0 means neither threw.
  try {
    DataDirectory data(path);
    UpdateDayRecord(data, 1, [](DayRecord&) {});
  } catch (const IoError& error) {
    return error.number();
  }
  return 0;
}

TEST_F(RealFailureTest, BadNamesAndPaths) {
  // A plain file stands where a directory is needed, which is ENOTDIR and so 76 in the table
  // above.
  testing::WriteFileBytes(PathIn("plain"), "");
  EXPECT_EQ(ErrorOfUpdate(PathIn("plain")), 76);
  // 300 characters exceed the usual 255-byte limit on one name, giving ENAMETOOLONG, hence 64.
  EXPECT_EQ(ErrorOfUpdate(PathIn(std::string(300, 'n'))), 64);
  EXPECT_EQ(ErrorOfUpdate(PathIn("missing")), 53);
  std::filesystem::create_directory(PathIn("empty"));
  DataDirectory empty(PathIn("empty"));
  DayRecord record;
  EXPECT_EQ(FindDayRecordInto(empty, 1, record), 0) << "no such file: no record";
  // A lookup must not create the day file as a side effect.
  EXPECT_FALSE(std::filesystem::exists(empty.DayFilePath()));
}

}  // namespace
}  // namespace veltrano
