// The day-record file (vl.dat): find a day, and the one locked
// read-modify-write of a day that every save goes through. Each call opens the
// file, works under a short advisory lock and closes it again; nothing is held
// open between calls. Failures throw IoError with the program's error number;
// a file of more records than a record number holds is error 61.
// Each call works on the vl.dat of the data directory it is given. Lookups by
// day use the day index that the directory keeps for the run (see
// store/day_index.h), taken at the first call from vl.idx when that still
// describes the file (store/index_file.h): a lookup reads the one record it
// returns, and a save holds the exclusive lock for a few record I/Os and one
// write of vl.idx, whatever the size of the file.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/data_directory.h"
#include "store/day_record.h"
#include "store/kept_days.h"

namespace veltrano {

// The first record holding `day`, and its number. An absent file has no
// records and is not created. The record is read afresh, except right after
// this copy saved it, when the file is exactly as that save left it.
FoundRecord FindDayRecord(DataDirectory& data, DayNumber day);

// Under one exclusive lock: finds the first record of `day` (or starts from a blank
// record), lets `change` alter it, sets its day word and writes it back in place, or
// appends it at the count taken under the same lock. Returns the record number written.
// Creates the file when absent. Refuses day 0.
int UpdateDayRecord(DataDirectory& data, DayNumber day,
                    const std::function<void(DayRecord&)>& change);

// Under a shared lock, the texts of every record of the file as it stands now:
// kept from earlier calls while the file has not changed, read in one pass
// otherwise. False (and nothing visited) when the file is absent.
bool VisitKeptTexts(DataDirectory& data, const std::function<void(const KeptDays&)>& visit);

// Under a shared lock, every slot of every record whose text holds `word`
// (which ends in no blank): visit(day, slot, text without its trailing
// blanks), in record and slot order. From the texts this copy keeps, else
// from vl.idx's compact copy of them (read, not kept), else one pass.
bool VisitTextsHolding(DataDirectory& data, std::string_view word,
                       const std::function<void(DayNumber, SlotIndex, std::string_view)>& visit);

// Under a shared lock, every record's day word in file order (the deletion
// list), from the index: vl.idx when it matches, else one pass.
std::vector<DayNumber> StoredDays(DataDirectory& data);

// Under one shared lock, the first record of each day from `first` to `last`
// that has one, in date order, through the index: only those records are
// read. `visit` returns false to stop. False when the file is absent.
bool VisitDays(DataDirectory& data, DayNumber first, DayNumber last,
               const std::function<bool(const DayRecord&)>& visit);

// Under one shared lock (one open of the file, or none when it is absent),
// each of `days` in turn with its first record, or nothing when it has none:
// visit(day, record or nullptr).
void LookUpDays(DataDirectory& data, const std::vector<DayNumber>& days,
                const std::function<void(DayNumber, const DayRecord*)>& visit);

}  // namespace veltrano
