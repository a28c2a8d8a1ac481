// Deleting day records (F4 on the main screen): a list of every record of the
// day-record file in file order; Enter or a double click deletes the
// highlighted day at once through the store's compaction, F10 returns.
// Invariant: after every key that ends the pick the list is the file as it
// stands (read afresh, or after a deletion as the compaction just wrote it,
// so a deletion reads the file once), and the caller's screen is put back on every way out but [A]bort
// (after which the main screen repaints from scratch).
#pragma once

#include <string>
#include <vector>

#include "console/console.h"
#include "errors/error_screens.h"
#include "session/program_state.h"
#include "store/data_directory.h"

namespace veltrano {

// The list entries: one "mm-dd-yyyy" per record in file order, ten '%' for a
// word outside the dates' range, 12-31-1979 for word 0. The days themselves
// come back in `days`, entry by entry. Taken from what this copy keeps of the
// file while it is unchanged (nothing read), in one pass otherwise.
std::vector<std::string> ListStoredDays(DataDirectory& data, std::vector<DayNumber>& days);

// Runs until F10, or at once when the file is empty or missing (which it
// leaves missing). File errors and a day open in another copy (200) go to
// `handler`; its [A]bort unwinds out of here.
void DeleteDayRecords(Console& console, DataDirectory& data, ErrorHandler& handler);

// The main screen's F4: DeleteDayRecords with the main handler.
void RunDeleteDays(DeletionFields deletion);

}  // namespace veltrano
