// A real Radicale CalDAV server for one test: on 127.0.0.1 at a port the system
// picks (the server reports which), its storage and log in the test's own
// directory, no authentication, one calendar made with MKCALENDAR. The test reads
// and writes the calendar's objects with plain HTTP, as a phone would.
// Invariant: the server runs from a successful Start until the object goes.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/sync/child_process.h"
#include "tests/sync/http_client.h"

namespace veltrano::sync_test {

class RadicaleServer {
 public:
  // Why the server cannot run on this machine at all, or nothing when it can.
  static std::optional<std::string> WhyUnavailable();

  // Starts the server with its files under `directory` and makes the calendar;
  // throws with the server's log when it does not come up.
  explicit RadicaleServer(const std::filesystem::path& directory);

  int port() const { return port_; }
  // http://127.0.0.1:PORT/user/calendar/
  std::string CalendarUrl() const;

  // The calendar's objects by name ("x.ics"), read with PROPFIND and GET.
  std::vector<std::string> ObjectNames() const;
  std::map<std::string, std::string> Objects() const;
  HttpResponse Get(const std::string& name) const;
  // Creates or replaces an object; the status code (201 or 204 when it worked).
  int Put(const std::string& name, const std::string& icalendar) const;
  int Delete(const std::string& name) const;

 private:
  std::string CalendarPath() const { return "/user/calendar/"; }
  int WaitForPort(const std::filesystem::path& log);
  void MakeCalendar();

  std::unique_ptr<ChildProcess> process_;
  int port_ = 0;
};

}  // namespace veltrano::sync_test
