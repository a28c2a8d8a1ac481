// A component's content lines read by libical into its tree, the properties
// libical cannot read left out, each with a note naming its line. The whole
// component is read at once; only when that finds a fault is each property
// read by itself, to tell which line it lies on.
// Invariant: the tree given back holds no X-LIC-ERROR property, and libical
// is never handed a line longer than kLongestLibicalLine (its line reader
// slows with the square of a line's length), nor more than kMostLibicalBytes.
#pragma once

#include <libical/ical.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ical/calendar_components.h"

namespace veltrano::ical {

inline constexpr std::size_t kLongestLibicalLine = 64 * 1024;
// Bytes of one component's properties libical is handed at most: its tree
// takes several times what it reads, and no real event comes near.
inline constexpr std::size_t kMostLibicalBytes = std::size_t{4} << 20;

struct ComponentFree {
  void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentFree>;

struct ParsedComponent {
  ComponentPtr tree;             // of component.kind; never null
  std::set<int> droppedLines;    // line numbers of the properties left out
  std::set<std::string> droppedNames;  // their names, upper case
  bool tooLarge = false;  // nothing of it handed over (said): the tree is empty
};

// `component` through libical. Notes go to `notes`.
ParsedComponent ParseComponent(const ComponentText& component, std::vector<ReadNote>& notes);

}  // namespace veltrano::ical
