// The search screen's steps: ask, search, list, choose. The matches are this
// copy's own, in memory; no file but vl.dat is read and none is written.
#include "search/search_screen.h"

#include <optional>
#include <string>

#include "console/input.h"
#include "console/key_codes.h"
#include "console/pick_list.h"
#include "console/screen_images.h"
#include "console/screen_primitives.h"
#include "errors/error_screens.h"
#include "lineeditor/line_editor.h"
#include "session/screen_kit.h"
#include "search/day_file_search.h"

namespace veltrano {

namespace {

constexpr int kFieldRow = 14;
constexpr int kFieldColumn = 31;
constexpr int kFieldWidth = 32;

constexpr PickListOptions kMatchList{.top = 5, .left = 2, .rowsPerColumn = 10};

// The matches as the list shows them: "mm-dd-yyyy", a blank, the whole slot.
class MatchEntries : public PickEntries {
 public:
  explicit MatchEntries(const SearchMatches& matches) : matches_(matches) {}
  int Count() const override { return static_cast<int>(matches_.Size()); }
  std::string Entry(int index) const override {
    const SearchMatch match = matches_.At(static_cast<std::size_t>(index - 1));
    return FormatDate(match.day) + ' ' + std::string(match.slot.View());
  }

 private:
  const SearchMatches& matches_;
};

// The pointer is hidden between the steps and shown only while one waits.

// The text typed into the box; nothing when the user leaves with Esc.
std::optional<std::string> AskSearchText(const SearchFields& search) {
  Console& console = search.console;
  ShowScreen(console, images::SearchScreen, PresentationFor(search.displayMode));
  MouseShow(console);
  WaitMouseRelease(console);
  std::string field(kFieldWidth, ' ');
  const int exitCode =
      EditLine(console, field,
               {.row = kFieldRow, .col = kFieldColumn, .cursorCol = kFieldColumn, .upperCase = true})
          .key;
  MouseHide(console);
  if (exitCode == kKeyEsc) return std::nullopt;
  return std::string(SearchTextOf(field));
}

// The highlighted match when the list ends by anything but Esc.
std::optional<std::size_t> ChooseMatch(Console& console, const SearchMatches& matches) {
  DrawBox(console.screen, {4, 1, 15, Screen::kCols}, 2, 30);
  MouseShow(console);
  const PickListResult picked = PickList(console, MatchEntries(matches), kMatchList);
  MouseHide(console);
  if (picked.key == kKeyEsc) return std::nullopt;
  return static_cast<std::size_t>(picked.current - 1);
}

// A day the date texts cannot show ("%%%%%%%%%%" in the list) is not taken:
// the main screen could not paint it.
void TakeDay(const SearchFields& search, DayNumber day) {
  if (day >= FirstFormattableDay && day <= LastFormattableDay) search.currentDay = day;
}

void SearchAndChoose(const SearchFields& search) {
  const std::optional<std::string> text = AskSearchText(search);
  if (!text) return;
  ErrorHandler handler(search.console, HandlerPolicy::Search);
  const SearchMatches matches = handler.Run([&] { return SearchDayFile(search.data, *text); });
  if (matches.Empty()) return;
  const std::optional<std::size_t> chosen = ChooseMatch(search.console, matches);
  if (chosen) TakeDay(search, matches.At(*chosen).day);
}

}  // namespace

void RunSearch(SearchFields search) {
  Console& console = search.console;
  MouseHide(console);
  {
    const SavedArea under(console.screen, kWholeScreen);
    try {
      SearchAndChoose(search);
    } catch (const AbortRequested& abort) {
      if (abort.policy != HandlerPolicy::Search) throw;
    }
  }
  MouseShow(console);
}

}  // namespace veltrano
