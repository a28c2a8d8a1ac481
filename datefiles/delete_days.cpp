// The deletion screen: its fixed texts, the list from the store's kept records
// (read in one pass when the file changed), and the loop: read the list, pick, act on the key. The deletion itself
// is the store's compaction, told which record was listed and for which day,
// so a list made stale by another copy never deletes the wrong day.
#include "datefiles/delete_days.h"

#include "console/input.h"
#include "console/key_codes.h"
#include "console/palette.h"
#include "console/pick_list.h"
#include "console/screen_primitives.h"
#include "store/compaction.h"
#include "store/day_file.h"
#include "store/io_error.h"
#include "store/kept_days.h"
#include "store/markers.h"

namespace veltrano {
namespace {

struct ScreenText {
  int row;
  int col;
  const char* text;
};

constexpr ScreenText kTexts[] = {
    {1, 3, "Date Files"},
    {1, 32, "Delete Record(s)"},
    {5, 20, "Press Enter or Double Click on Highlighted Date"},
    {6, 20, "to Delete File"},
    {8, 20, "Press F10 to Return to Veltrano"},
};

constexpr int kListTop = 3;
constexpr int kListLeft = 3;
constexpr int kListRows = 20;

void DrawDeletionScreen(Screen& screen) {
  screen.SetColour(7, 0);
  screen.Clear();
  DrawBox(screen, {2, 2, 23, 13}, 2, 9);
  screen.SetColour(kLineForeground, kLineBackground);
  for (const ScreenText& text : kTexts) {
    screen.Locate(text.row, text.col);
    screen.Print(text.text);
  }
}

// Shows the pointer for as long as the screen runs, an [A]bort included.
class PointerShown {
 public:
  explicit PointerShown(Console& console) : console_(console) { MouseShow(console_); }
  ~PointerShown() { MouseHide(console_); }
  PointerShown(const PointerShown&) = delete;
  PointerShown& operator=(const PointerShown&) = delete;

 private:
  Console& console_;
};

// Another copy editing the day would bring it straight back with its save; a
// marker whose owner is gone blocks nothing.
void RefuseDayInUse(const DataDirectory& data, DayNumber day) {
  if (MarkerInUse(data, day)) {
    throw IoError(kErrorDayInUse, MarkerName(day) + ": day in use by another copy");
  }
}

PickListResult PickDay(Console& console, const std::vector<std::string>& entries) {
  WaitMouseRelease(console);
  const PickListResult picked =
      PickList(console, entries, {.top = kListTop, .left = kListLeft, .rowsPerColumn = kListRows});
  WaitMouseRelease(console);
  return picked;
}

bool DeletesHighlighted(int key) { return key == kKeyEnter || key == kDoubleClick; }

std::vector<std::string> EntriesFor(const std::vector<DayNumber>& days) {
  std::vector<std::string> entries;
  entries.reserve(days.size());
  for (DayNumber day : days) entries.push_back(FormatDate(day));
  return entries;
}

}  // namespace

std::vector<std::string> ListStoredDays(DataDirectory& data, std::vector<DayNumber>& days) {
  days = StoredDays(data);
  return EntriesFor(days);
}

void DeleteDayRecords(Console& console, DataDirectory& data, ErrorHandler& handler) {
  {
    const SavedArea under(console.screen, kWholeScreen);
    DrawDeletionScreen(console.screen);
    PointerShown pointer(console);
    std::vector<DayNumber> days;
    std::vector<std::string> entries = handler.Run([&] { return ListStoredDays(data, days); });
    while (!entries.empty()) {
      const PickListResult picked = PickDay(console, entries);
      const int current = picked.current;
      if (picked.key == kKeyF10) break;
      if (DeletesHighlighted(picked.key)) {
        // The list after a deletion is the file the compaction just wrote.
        const DayNumber day = days[static_cast<std::size_t>(current - 1)];
        days = handler.Run([&] {
          return DeleteDayRecord(data, current, day, [&](DayNumber d) { RefuseDayInUse(data, d); }).days;
        });
        entries = EntriesFor(days);
      } else {
        entries = handler.Run([&] { return ListStoredDays(data, days); });
      }
    }
  }
  console.Refresh();
}

void RunDeleteDays(DeletionFields deletion) {
  ErrorHandler handler(deletion.console, HandlerPolicy::Main, &deletion.marker);
  DeleteDayRecords(deletion.console, deletion.data, handler);
}

}  // namespace veltrano
