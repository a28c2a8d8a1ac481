// velcal sync's messages: names and words that came from the vdir or the
// command line reach stderr with every control made visible.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/velcal/velcal_fixture.h"

namespace veltrano::velcal::testing {
namespace {

TEST_F(VelcalTest, AnEscapeInAVdirFileNameReachesStderrVisibly) {
  std::filesystem::create_directories(In("vdir"));
  veltrano::testing::WriteFileBytes(In("vdir/\x1b[2Jgone.ics"), "not a calendar\n");
  const VelcalRun run = Velcal({"sync", "--vdir", In("vdir")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("velcal: \"\\x1b[2Jgone.ics\": left alone: it does not parse"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
}

TEST_F(VelcalTest, AnOperandOrANumberWithAnEscapeIsRefusedVisibly) {
  const struct {
    std::vector<std::string> arguments;
    const char* said;
  } cases[] = {
      {{"sync", "--vdir", In("vdir"), "\x1b[2J"}, "sync takes no operand (\"\\x1b[2J\")"},
      {{"\x1b[2J"}, "\"\\x1b[2J\" is not a command"},
      {{"agenda", "--days", "\x1b[2J"}, "--days \"\\x1b[2J\": not a whole number"},
      {{"sync", "--vdir", In("gone\x1b[2J/vdir")}, "gone\\x1b[2J"},  // a path in the store's message
  };
  Store(Day("01-01-2027"), 1, "A BOOK TO READ");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    const VelcalRun run = Velcal(c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace veltrano::velcal::testing
