// Which sheet a PDF is drawn for: $PAPERSIZE, else /etc/papersize (its
// comments skipped), else the locale's, else A4; a name nobody knows is
// passed over.
#include "paper/paper_size.h"

#include <gtest/gtest.h>

namespace veltrano {
namespace {

TEST(PaperSizeTest, TheFirstSourceNamingAKnownSheetChooses) {
  using S = std::optional<std::string>;
  const struct {
    PaperSources sources;
    const char* chosen;
  } cases[] = {
      {{S("letter"), S("a4\n"), S("a4")}, "letter"},
      {{S(" Letter "), S(), S()}, "letter"},
      {{S(), S("# the system's paper\n\nlegal\n"), S("a4")}, "legal"},
      {{S("quarto-ish"), S("a5"), S()}, "a5"},
      {{S(), S(""), S("letter")}, "letter"},
      {{S(), S(), S()}, "a4"},
      {{S("nonsense"), S("nonsense"), S("nonsense")}, "a4"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.chosen);
    EXPECT_EQ(ChoosePaperSize(each.sources).name, each.chosen);
  }
  const PaperSize letter = *PaperSizeNamed("LETTER");
  EXPECT_EQ(letter.width, 612);
  EXPECT_EQ(letter.height, 792);
  EXPECT_EQ(PaperSizeNamed("a4")->height, 842);
}

}  // namespace
}  // namespace veltrano
