// The state the main screen and the day editor share for the whole run, and the
// sub-functions that start-up wires in (the main screen knows them only as
// callbacks, so it never includes the screens built on top of it).
#pragma once

#include <functional>
#include <string>

#include "calendar/day_numbers.h"
#include "console/console.h"
#include "printer/printer_destination.h"
#include "store/data_directory.h"
#include "store/day_record.h"
#include "store/markers.h"

namespace veltrano {

struct ProgramState;

// What the search screen works with: it reads vl.dat and may move the current day.
struct SearchFields {
  Console& console;
  DataDirectory& data;
  int displayMode;
  DayNumber& currentDay;
};

// What the deletion screen works with: vl.dat, and the marker its error
// handler removes on [A]bort.
struct DeletionFields {
  Console& console;
  DataDirectory& data;
  MarkerState& marker;
};

// What the calculator works with: the console, and where its tape prints (the
// printer destination, and the data directory its print file goes beside).
struct CalculatorFields {
  Console& console;
  const std::string& printerPath;
  const DataDirectory& data;
  PrintFormat printFormat;
};

// What printing works with: the current day (read afresh from vl.dat when it
// has a record) and its date text, the printer destination, and the marker its
// error handler removes on [A]bort.
struct PrintFields {
  Console& console;
  DataDirectory& data;
  MarkerState& marker;
  int displayMode;
  const std::string& printerPath;
  DayNumber currentDay;
  int recordNumber;  // 0: the day has no record
  const std::string& apptText;
  PrintFormat printFormat;
};

// What repeat scheduling works with: vl.dat, and today for its start date.
struct RepeatFields {
  Console& console;
  DataDirectory& data;
  int displayMode;
  const std::function<std::string()>& systemDate;  // empty: the machine's date
};

struct CalendarSettings {
  int topRow = 2;
  int leftColumn = 1;
  int showFlag = 1;
  int padColour = 17;
  int textColour = 27;
};

// Commands handed over to other subsystems. An empty one is a key without a
// function (the refusal beep) until its subsystem exists.
struct SubFunctions {
  std::function<void(ProgramState&)> editDay;         // Enter, after the marker is made
  std::function<void(PrintFields)> printDay;          // F1 (main screen and editor)
  std::function<void(SearchFields)> search;           // F2 on the main screen
  std::function<void(CalculatorFields, int top, int left, int foreground, int background)>
      calculator;                                     // F3 main screen, F4 editor
  std::function<void(DeletionFields)> deleteDays;     // F4 on the main screen
  std::function<void(RepeatFields)> repeatSchedule;   // F8 in the editor
};

struct ProgramState {
  ProgramState(Console& console, DataDirectory& data) : console(console), data(data) {}

  Console& console;
  DataDirectory& data;  // vl.dat, the markers and the side files
  DayNumber currentDay = 1;
  DayRecord dayBuffer = DayRecord::Blank();
  // The day as the file held it when the editor opened it (or last saved it): a
  // save writes back only the slots that differ from it, so lines that another
  // writer changed meanwhile and this copy did not are kept.
  DayRecord dayAsOpened = DayRecord::Blank();
  int recordNumber = 0;      // 0: the current day has no record
  std::string todayText;     // "MON  Dec. 05, 1994"
  std::string apptText;      // the same form for the current day
  int month = 1, day = 1, year = 1980;  // the current day's calendar date
  MarkerState marker;
  int displayMode = 0;       // 0 colour, 1 monochrome
  std::string printerPath = kDefaultPrinter;
  PrintFormat printFormat = PrintFormat::Raw;  // what printerPath is sent
  CalendarSettings calendar;
  std::string clipboard;     // the one-line clipboard, empty at start
  // Today as "mm-dd-yyyy"; the machine's local date unless a test pins it.
  std::function<std::string()> systemDate;
  SubFunctions sub;
};

inline SearchFields SearchFieldsOf(ProgramState& state) {
  return {state.console, state.data, state.displayMode, state.currentDay};
}

inline DeletionFields DeletionFieldsOf(ProgramState& state) {
  return {state.console, state.data, state.marker};
}

inline CalculatorFields CalculatorFieldsOf(ProgramState& state) {
  return {state.console, state.printerPath, state.data, state.printFormat};
}

inline PrintFields PrintFieldsOf(ProgramState& state) {
  return {state.console,     state.data,       state.marker,       state.displayMode,
          state.printerPath, state.currentDay, state.recordNumber, state.apptText,
          state.printFormat};
}

inline RepeatFields RepeatFieldsOf(ProgramState& state) {
  return {state.console, state.data, state.displayMode, state.systemDate};
}

}  // namespace veltrano
