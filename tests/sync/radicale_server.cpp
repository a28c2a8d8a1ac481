// Radicale started from a config written here: "hosts = 127.0.0.1:0" lets the
// system pick a free port, which the server names in its log ("Listening on").
#include "tests/sync/radicale_server.h"

#include <chrono>
#include <regex>
#include <stdexcept>
#include <thread>

#include "printer/program_path.h"

namespace veltrano::sync_test {
namespace {

// Bounds WaitForPort's polling as a whole. It is checked between passes, so a request already
// under way can run past it.
constexpr auto kStartTimeout = std::chrono::seconds(30);

// WaitForPort learns the port from the log, so the log level must let the "Listening on" and
// "server ready" lines through.
std::string ConfigFor(const std::filesystem::path& storage) {
  return "[server]\nhosts = 127.0.0.1:0\n"
         "[auth]\ntype = none\n"
         // With no authentication every request may read and write.
         "[rights]\ntype = authenticated\n"
         "[storage]\nfilesystem_folder = " + storage.string() + "\n"
         "[logging]\nlevel = info\n";
}

}  // namespace

// Asks for vdirsyncer too, although this class starts only radicale. When both are missing, only
// radicale is named.
std::optional<std::string> RadicaleServer::WhyUnavailable() {
  if (!ProgramOnPath("radicale")) return "radicale is not installed (scripts/deps installs it)";
  if (!ProgramOnPath("vdirsyncer")) return "vdirsyncer is not installed (scripts/deps installs it)";
  return std::nullopt;
}

// The order matters: the config must exist before the child reads it, and MakeCalendar needs
// port_. If a later step throws, process_ is already a complete member, so its destructor still
// ends the server.
RadicaleServer::RadicaleServer(const std::filesystem::path& directory) {
  std::filesystem::create_directories(directory);
  const std::filesystem::path config = directory / "radicale.conf";
  const std::filesystem::path log = directory / "radicale.log";
  WriteWholeFile(config, ConfigFor(directory / "collections"));
  ChildOptions options;
  options.arguments = {"radicale", "--config", config.string()};
  options.directory = directory;
  options.output = log;
  options.environment = {{"HOME", directory.string()}};
  process_ = std::make_unique<ChildProcess>(options);
  port_ = WaitForPort(log);
  MakeCalendar();
}

int RadicaleServer::WaitForPort(const std::filesystem::path& log) {
  static const std::regex listening(R"(Listening on '\[?127\.0\.0\.1\]?:(\d+)')");
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string text = ReadWholeFile(log);
    std::smatch match;
    if (std::regex_search(text, match, listening) && text.find("server ready") != std::string::npos) {
      const int port = std::stoi(match[1]);
      // Any status counts as up, even an error code, since 0 alone means that no answer came.
      if (HttpRequest(port, "OPTIONS", "/").status != 0) return port;
    }
    // Fails at once with the log when the server has died, instead of polling until the deadline.
    if (!process_->Running()) throw std::runtime_error("radicale ended at start:\n" + text);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  throw std::runtime_error("radicale did not answer in time:\n" + ReadWholeFile(log));
}

void RadicaleServer::MakeCalendar() {
  const int principal = HttpRequest(port_, "MKCOL", "/user/").status;
  const int calendar = HttpRequest(port_, "MKCALENDAR", CalendarPath()).status;
  // Both requests are made before either is checked, so the message carries both codes.
  if (principal != 201 || calendar != 201)
    throw std::runtime_error("MKCOL gave " + std::to_string(principal) + ", MKCALENDAR " +
                             std::to_string(calendar));
}

std::string RadicaleServer::CalendarUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_) + CalendarPath();
}

std::vector<std::string> RadicaleServer::ObjectNames() const {
  const HttpResponse listing = HttpRequest(port_, "PROPFIND", CalendarPath(),
                                           "<?xml version=\"1.0\"?><propfind xmlns=\"DAV:\"><prop>"
                                           "<getetag/></prop></propfind>",
                                           {{"Depth", "1"}, {"Content-Type", "application/xml"}});
  if (listing.status != 207) throw std::runtime_error("PROPFIND gave " + std::to_string(listing.status));
  // Depth 1 lists the calendar itself as well. Its href ends at "/user/calendar/", and the pattern
  // wants at least one character after that, so only the objects match. Names stay as the href
  // spells them, with no percent-decoding.
  static const std::regex href("<href>/user/calendar/([^<]+)</href>");
  std::vector<std::string> names;
  for (std::sregex_iterator it(listing.body.begin(), listing.body.end(), href), end; it != end; ++it)
    names.push_back((*it)[1]);
  return names;
}

std::map<std::string, std::string> RadicaleServer::Objects() const {
  std::map<std::string, std::string> objects;
  for (const std::string& name : ObjectNames()) {
    const HttpResponse object = Get(name);
    // An object that vanishes between the listing and its GET throws rather than being skipped.
    if (object.status != 200) throw std::runtime_error("GET " + name + " gave " + std::to_string(object.status));
    objects[name] = object.body;
  }
  return objects;
}

HttpResponse RadicaleServer::Get(const std::string& name) const {
  return HttpRequest(port_, "GET", CalendarPath() + name);
}

// Sends no If-Match header, so it replaces whatever is there. The result is 0 when no answer came,
// and nothing is thrown for a refusal: callers must check.
int RadicaleServer::Put(const std::string& name, const std::string& icalendar) const {
  return HttpRequest(port_, "PUT", CalendarPath() + name, icalendar,
                     {{"Content-Type", "text/calendar; charset=utf-8"}})
      .status;
}

int RadicaleServer::Delete(const std::string& name) const {
  return HttpRequest(port_, "DELETE", CalendarPath() + name).status;
}

}  // namespace veltrano::sync_test
