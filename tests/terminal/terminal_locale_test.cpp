// The locale fallback: a UTF-8 request the machine cannot meet falls back to
// C.UTF-8; any other request is left as setlocale leaves it.
#include "terminal/terminal_locale.h"

#include <gtest/gtest.h>

namespace veltrano {
namespace {

TEST(TerminalLocale, OnlyAUtf8RequestFallsBackToCUtf8) {
  struct Row {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    const char* fallback;
  };
  const Row rows[] = {
      {nullptr, nullptr, "en_US.UTF-8", "C.UTF-8"},
      {nullptr, nullptr, "de_DE.utf8", "C.UTF-8"},
      {nullptr, nullptr, "sr_RS.UTF-8@latin", "C.UTF-8"},
      {nullptr, "fr_FR.UTF-8", "C", "C.UTF-8"},     // LC_CTYPE before LANG
      {"de_DE.ISO-8859-1", nullptr, "en_US.UTF-8", ""},  // LC_ALL decides
      {"", nullptr, "en_US.UTF-8", "C.UTF-8"},      // an empty variable counts as unset
      {nullptr, nullptr, "en_US", ""},
      {nullptr, nullptr, "C", ""},
      {nullptr, nullptr, nullptr, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << (row.lcAll ? row.lcAll : "-") << " / "
                                    << (row.lcCtype ? row.lcCtype : "-") << " / "
                                    << (row.lang ? row.lang : "-"));
    EXPECT_EQ(FallbackLocale(row.lcAll, row.lcCtype, row.lang), row.fallback);
  }
}

}  // namespace
}  // namespace veltrano
