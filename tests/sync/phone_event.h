// An event as a phone or another calendar program writes it: LF line ends, a
// UID of its own, a local start, half an hour long.
#pragma once

#include <string>

namespace veltrano::sync_test {

inline std::string PhoneEvent(const std::string& uid, const std::string& start, const std::string& summary,
                              const std::string& extra = "") {
  return "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Phone//Calendar//EN\nBEGIN:VEVENT\nUID:" + uid +
         "\nDTSTAMP:20240101T000000Z\nDTSTART:" + start + "\nDURATION:PT30M\nSUMMARY:" + summary + "\n" + extra +
         "END:VEVENT\nEND:VCALENDAR\n";
}

}  // namespace veltrano::sync_test
