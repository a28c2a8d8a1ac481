// Parse, change two properties, write back; the rest of the tree untouched.
#include "ical/event_rewrite.h"

#include <libical/ical.h>

#include <memory>

namespace veltrano::ical {
namespace {

// Edits one event inside a parsed libical tree and prints the whole tree again, so properties it
// never touches are carried along. The root is owned by a smart pointer that frees the tree on
// every way out, while the event found by UID is only a pointer into it.
struct ComponentFree {
  void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentFree>;

// Gives the first match in file order, or null. The result belongs to `calendar` and must not be
// freed or outlive it.
icalcomponent* EventWithUid(icalcomponent* calendar, std::string_view uid) {
  for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
       event != nullptr; event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
    const char* its = icalcomponent_get_uid(event);
    if (its != nullptr && uid == its) return event;
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> WithNewSummary(std::string_view calendar, std::string_view uid,
                                          std::string_view summary, std::string_view stamp) {
  // libical wants a NUL-ended string, which a string_view does not promise.
  const std::string text(calendar);
  ComponentPtr root(icalparser_parse_string(text.c_str()));
  if (!root || icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT) return std::nullopt;
  icalcomponent* event = EventWithUid(root.get(), uid);
  if (event == nullptr) return std::nullopt;
  icalcomponent_set_summary(event, std::string(summary).c_str());
  icalcomponent_set_dtstamp(event, icaltime_from_string(std::string(stamp).c_str()));
  // The _r form hands over a buffer the caller must free, hence the copy into `out` first.
  char* written = icalcomponent_as_ical_string_r(root.get());
  if (written == nullptr) return std::nullopt;
  std::string out(written);
  icalmemory_free_buffer(written);
  return out;
}

}  // namespace veltrano::ical
