// libical keeps going past a fault: it leaves an X-LIC-ERROR property where
// the bad one was (a bad parameter is dropped, its property kept). Which line
// a fault came from is found by reading each property alone, wrapped in its
// own kind of component, so that its value is read as in the whole.
#include "ical/libical_component.h"

#include <algorithm>
#include <string_view>

#include "text/quoted_input.h"

namespace veltrano::ical {
namespace {

// Values of these the reader takes from libical's tree; a line of one too
// long to hand over is a property lost, and said.
constexpr std::string_view kTakenFromTree[] = {"DTSTART", "RRULE",         "RECURRENCE-ID",
                                                "SEQUENCE", "LAST-MODIFIED", "DTSTAMP"};

// An empty TEXT value is valid iCalendar; libical drops it with a note,
// which leaves the event as if it had none: nothing to say.
bool IsEmptyTextNote(std::string_view message) {
  for (std::string_view name : {"SUMMARY", "DESCRIPTION", "LOCATION", "COMMENT"}) {
    if (message.starts_with("No value for " + std::string(name) + " property.")) return true;
  }
  return false;
}

// libical's message without the input it quotes, in plain ASCII.
std::string Reason(std::string_view message) {
  std::string reason(message.substr(0, message.find_first_of(".:")));
  for (char& c : reason) {
    if (c < 0x20 || c > 0x7E) c = '?';
  }
  return reason;
}

// The first fault libical noted anywhere in `component`; empty for none.
std::string FirstFault(icalcomponent* component) {
  for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY);
       p != nullptr; p = icalcomponent_get_next_property(component, ICAL_XLICERROR_PROPERTY)) {
    const char* message = icalproperty_get_xlicerror(p);
    const std::string text = message != nullptr && *message != '\0' ? message : "unreadable property";
    if (!IsEmptyTextNote(text)) return text;
  }
  // The walk of the structure bounds the depth of this recursion.
  for (icalcomponent* c = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT);
       c != nullptr; c = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT)) {
    std::string fault = FirstFault(c);
    if (!fault.empty()) return fault;
  }
  return {};
}

void RemoveFaults(icalcomponent* component) {
  std::vector<icalproperty*> faults;
  for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY);
       p != nullptr; p = icalcomponent_get_next_property(component, ICAL_XLICERROR_PROPERTY)) {
    faults.push_back(p);
  }
  for (icalproperty* p : faults) {
    icalcomponent_remove_property(component, p);
    icalproperty_free(p);
  }
  for (icalcomponent* c = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT);
       c != nullptr; c = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT)) {
    RemoveFaults(c);
  }
}

ComponentPtr Parse(const std::string& text, const std::string& kind) {
  ComponentPtr tree(icalparser_parse_string(text.c_str()));
  if (!tree) tree.reset(icalcomponent_new_from_string(("BEGIN:" + kind + "\r\nEND:" + kind + "\r\n").c_str()));
  return tree;
}

struct PropertyLine {
  std::size_t index;   // into the component's lines
  std::string name;    // upper case
  std::string within;  // the kind of the innermost component around it
  std::vector<std::string> pieces;  // what libical is handed for it (several for a long date list)
};

class ComponentReading {
 public:
  ComponentReading(const ComponentText& component, std::vector<ReadNote>& notes)
      : component_(component), notes_(notes) {}

  ParsedComponent Read() {
    FindProperties();
    if (handed_ > kMostLibicalBytes) {
      Note(component_.line, "the " + component_.kind + " here holds more than " +
                                std::to_string(kMostLibicalBytes >> 20) + " MB of properties velcal reads: left out");
      result_.tree = Parse("BEGIN:" + component_.kind + "\r\nEND:" + component_.kind + "\r\n", component_.kind);
      result_.tooLarge = true;
      return std::move(result_);
    }
    ComponentPtr tree = Parse(Text(), component_.kind);
    std::string fault = FirstFault(tree.get());
    if (!fault.empty()) {
      if (!FindFaultyLines()) {
        Note(component_.line, "the " + component_.kind + " here: " + Reason(fault) + ": left out");
      }
      tree = Parse(Text(), component_.kind);
    }
    RemoveFaults(tree.get());
    result_.tree = std::move(tree);
    return std::move(result_);
  }

 private:
  void Note(int line, std::string text) { notes_.push_back({line, std::move(text)}); }

  void FindProperties() {
    std::vector<std::string> open;
    for (std::size_t i = 0; i < component_.lines.size(); ++i) {
      const std::string& text = component_.lines[i].text;
      const auto parts = SplitContentLine(text);
      if (!parts) continue;  // the walk kept no such line
      if (NameIs(parts->name, "BEGIN")) {
        open.push_back(UpperName(parts->value));
      } else if (NameIs(parts->name, "END")) {
        if (!open.empty()) open.pop_back();
      } else if (!open.empty()) {
        PropertyLine line{i, UpperName(parts->name), open.back(), {}};
        if (HandOver(line, *parts)) properties_.push_back(std::move(line));
      }
    }
  }

  // What libical gets of one line; false when it gets nothing of it.
  bool HandOver(PropertyLine& line, const ContentLineParts& parts) {
    const ContentLine& source = component_.lines[line.index];
    if (source.text.size() <= kLongestLibicalLine) {
      handed_ += source.text.size();
      if (handed_ <= kMostLibicalBytes) line.pieces.push_back(source.text);
      return true;
    }
    if (line.name == "EXDATE" || line.name == "RDATE") {  // one line per date
      const std::string head = std::string(parts.name) + std::string(parts.parameters) + ":";
      std::string_view values = parts.value;
      handed_ += values.size();
      while (!values.empty() && handed_ <= kMostLibicalBytes) {
        const std::size_t comma = std::min(values.find(','), values.size());
        line.pieces.push_back(head + std::string(values.substr(0, comma)));
        values.remove_prefix(std::min(comma + 1, values.size()));
      }
      return true;
    }
    const bool taken = line.within != "VEVENT" ||
                       std::find(std::begin(kTakenFromTree), std::end(kTakenFromTree), line.name) !=
                           std::end(kTakenFromTree);
    if (taken) {
      Drop(line, "is too long to be read (" + std::to_string(source.text.size()) + " bytes)");
    }
    return false;  // a long text of an event: velcal reads it from the line itself
  }

  void Drop(const PropertyLine& line, const std::string& why) {
    const ContentLine& source = component_.lines[line.index];
    Note(source.number, Quoted(source.text) + " " + why + ": left out");
    result_.droppedLines.insert(source.number);
    result_.droppedNames.insert(line.name);
  }

  // Reads each property alone; true when some line was found at fault.
  bool FindFaultyLines() {
    bool found = false;
    std::vector<PropertyLine> kept;
    for (PropertyLine& line : properties_) {
      std::string alone = "BEGIN:" + line.within + "\r\n";
      for (const std::string& piece : line.pieces) alone += piece + "\r\n";
      alone += "END:" + line.within + "\r\n";
      const ComponentPtr tree = Parse(alone, line.within);
      const std::string fault = FirstFault(tree.get());
      if (fault.empty()) {
        kept.push_back(std::move(line));
        continue;
      }
      found = true;
      const bool propertyKept = icalcomponent_count_properties(tree.get(), ICAL_ANY_PROPERTY) >
                                icalcomponent_count_properties(tree.get(), ICAL_XLICERROR_PROPERTY);
      if (propertyKept) {  // only a parameter was bad: libical read the rest
        const ContentLine& source = component_.lines[line.index];
        Note(source.number, Quoted(source.text) + ": a parameter cannot be read (" + Reason(fault) +
                                "): that parameter left out");
        kept.push_back(std::move(line));
      } else {
        Drop(line, "cannot be read (" + Reason(fault) + ")");
      }
    }
    properties_ = std::move(kept);
    return found;
  }

  // The component as libical is handed it: its BEGIN and END lines, and of
  // each property what HandOver chose.
  std::string Text() const {
    std::string text;
    auto property = properties_.begin();
    for (std::size_t i = 0; i < component_.lines.size(); ++i) {
      if (property != properties_.end() && property->index == i) {
        for (const std::string& piece : property->pieces) text.append(piece).append("\r\n");
        ++property;
        continue;
      }
      const std::string& line = component_.lines[i].text;
      const auto parts = SplitContentLine(line);
      if (!parts) continue;
      for (std::string_view word : {"BEGIN", "END"}) {
        if (!NameIs(parts->name, word)) continue;
        text.append(word).append(1, ':').append(UpperName(parts->value)).append("\r\n");
      }
    }
    return text;
  }

  const ComponentText& component_;
  std::vector<ReadNote>& notes_;
  std::vector<PropertyLine> properties_;
  std::size_t handed_ = 0;  // bytes of the properties libical would be handed
  ParsedComponent result_;
};

}  // namespace

ParsedComponent ParseComponent(const ComponentText& component, std::vector<ReadNote>& notes) {
  return ComponentReading(component, notes).Read();
}

}  // namespace veltrano::ical
