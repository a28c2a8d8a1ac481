// The real parts the sync tests stand on, without velcal: what a phone puts on
// the server reaches the vdir, what lands in the vdir reaches the server, and a
// deletion on the server removes the file.
#include <gtest/gtest.h>

#include "tests/sync/caldav_fixture.h"

namespace veltrano::sync_test {
namespace {

class CaldavHarnessTest : public CaldavFixture {};

TEST_F(CaldavHarnessTest, ServerAndVdirMeetThroughVdirsyncer) {
  ASSERT_EQ(Server().Put("phone.ics", PhoneEvent("phone-1@example", "20250106T100500", "Dentist")), 201);
  ASSERT_NO_FATAL_FAILURE(VdirsyncerSync());
  auto files = VdirFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NE(files.begin()->second.find("SUMMARY:Dentist"), std::string::npos);

  WriteWholeFile(Vdir() / "local-1.ics", PhoneEvent("local-1", "20250107T090000", "Lunch"));
  ASSERT_NO_FATAL_FAILURE(VdirsyncerSync());
  const auto objects = Server().Objects();
  ASSERT_EQ(objects.size(), 2u);
  ASSERT_TRUE(objects.count("local-1.ics"));
  EXPECT_NE(objects.at("local-1.ics").find("SUMMARY:Lunch"), std::string::npos);

  ASSERT_EQ(Server().Delete("phone.ics"), 200);
  ASSERT_NO_FATAL_FAILURE(VdirsyncerSync());
  files = VdirFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files.count("local-1.ics"));
}

}  // namespace
}  // namespace veltrano::sync_test
