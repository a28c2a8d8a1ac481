// How the listing commands (agenda, next, search, week) print their slots:
// as JSON with --json, one line per slot after the --format template, or as
// agenda lines ("YYYY-MM-DD<TAB>HH:MM<TAB>TEXT", next adding "<TAB>in 25 min").
// A template's fields: {date} YYYY-MM-DD, {time} HH:MM, {text}, {weekday}
// Mon..Sun, {until} "in 25 min" (or "5 min ago"); {{ and }} are braces.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "velcal/day_slots.h"
#include "velcal/invocation.h"

namespace veltrano::velcal {

enum class Until { Hidden, Shown };

// A --format template that names an unknown field is refused before
// anything is printed.
void PrintSlots(const Invocation& invocation, const std::vector<FilledSlot>& slots,
                Until until = Until::Hidden);

// One slot after `format`; a CommandError for an unknown field or a lone brace.
std::string FormattedSlot(std::string_view format, const FilledSlot& slot, const LocalNow& now);

}  // namespace veltrano::velcal
