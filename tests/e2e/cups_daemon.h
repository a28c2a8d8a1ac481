// A real CUPS scheduler for one test: its own configuration, spool and logs in
// a scratch directory, listening on a free port on 127.0.0.1, with queues
// whose device is a file (FileDevice Yes) or a socket. A job reaches its
// device only through a filter, so each queue's PPD passes the job's bytes
// (raw, a PDF or text) through a one-line filter unchanged. Clients find it through CUPS_SERVER.
// Invariant: the daemon is stopped (SIGTERM, then SIGKILL) and reaped when the
// object goes, whatever the test did; Start() says why when it cannot start.
#pragma once

#include <netinet/in.h>
#include <pwd.h>
#include <grp.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "tests/e2e/shell_command.h"
#include "tests/support/scratch_directory.h"

extern char** environ;

namespace veltrano::e2e {

inline constexpr const char* kCupsDaemon = "/usr/sbin/cupsd";

class CupsDaemon {
 public:
  CupsDaemon() {
    // The filter runs as an unprivileged user when the daemon runs as root:
    // it must be able to reach the filter through the scratch directory.
    std::filesystem::permissions(root_.path(), std::filesystem::perms::owner_all |
                                                   std::filesystem::perms::group_read |
                                                   std::filesystem::perms::group_exec |
                                                   std::filesystem::perms::others_read |
                                                   std::filesystem::perms::others_exec);
  }
  ~CupsDaemon() { Stop(); }
  CupsDaemon(const CupsDaemon&) = delete;
  CupsDaemon& operator=(const CupsDaemon&) = delete;

  // Starts the daemon and waits until it answers; empty on success, else why not.
  // The port is free when chosen but not held, so another test's daemon may
  // take it first: a daemon that cannot listen keeps running and the clients
  // would reach that other one. Only a daemon whose own log says it listens
  // on the port counts; one that could not is stopped and started again on
  // another port.
  std::optional<std::string> Start() {
    if (::access(kCupsDaemon, X_OK) != 0) return std::string(kCupsDaemon) + " is not installed";
    std::string why;
    for (int attempt = 0; attempt < 5; ++attempt) {
      port_ = FreePort();
      if (port_ == 0) return std::string("no free port on 127.0.0.1");
      const Listening listening = StartOnPort(why);
      if (listening == Listening::Yes) return std::nullopt;
      if (listening == Listening::Failed) return why;
    }
    return "cupsd found no port of its own: " + why;
  }

  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int tries = 0; tries < 100; ++tries) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  // CUPS_SERVER for the clients of this daemon.
  std::string Server() const { return "127.0.0.1:" + std::to_string(port_); }

  // A queue printing into its own file; the file's path.
  std::filesystem::path AddFileQueue(const std::string& name) {
    const std::filesystem::path file = Dir("printed") / (name + ".out");
    const CommandResult added =
        Client("lpadmin -p " + name + " -E -v " + ShellQuoted("file://" + file.string()) + " -P " +
               ShellQuoted(Ppd().string()) + " 2>&1");
    EXPECT_EQ(added.status, 0) << added.output;
    return file;
  }

  // A queue whose device is a socket on 127.0.0.1 (a network printer): it
  // takes a PDF, UTF-8 text or a raw job and sends its bytes unchanged.
  void AddSocketQueue(const std::string& name, int port) {
    const CommandResult added =
        Client("lpadmin -p " + name + " -E -v " + ShellQuoted("socket://127.0.0.1:" + std::to_string(port)) +
               " -P " + ShellQuoted(Ppd().string()) + " 2>&1");
    EXPECT_EQ(added.status, 0) << added.output;
  }

  // The jobs of `queue` that have completed.
  int CompletedJobs(const std::string& queue) const {
    const CommandResult listed = Client("lpstat -W completed -o " + queue);
    std::istringstream lines(listed.output);
    int jobs = 0;
    for (std::string line; std::getline(lines, line);) jobs += line.rfind(queue + "-", 0) == 0 ? 1 : 0;
    return jobs;
  }

  // A command run with CUPS_SERVER set to this daemon.
  CommandResult Client(const std::string& command) const {
    return RunShellCommand("CUPS_SERVER=" + Server() + " " + command);
  }

  std::string ErrorLog() const {
    std::ifstream log(Dir("log") / "error_log");
    std::stringstream text;
    text << log.rdbuf();
    return text.str();
  }

 private:
  enum class Listening { Yes, PortTaken, Failed };

  Listening StartOnPort(std::string& why) {
    std::filesystem::remove(Dir("log") / "error_log");
    WriteConfiguration();
    const std::string cupsd = kCupsDaemon;
    const std::string conf = (Dir("conf") / "cupsd.conf").string();
    const std::string files = (Dir("conf") / "cups-files.conf").string();
    char* argv[] = {const_cast<char*>(cupsd.c_str()), const_cast<char*>("-f"),        const_cast<char*>("-c"),
                    const_cast<char*>(conf.c_str()),  const_cast<char*>("-s"),        const_cast<char*>(files.c_str()),
                    nullptr};
    pid_ = SpawnTiedToThisProcess(argv);
    if (pid_ < 0) {
      why = "cupsd could not be started";
      return Listening::Failed;
    }
    const std::string address = "127.0.0.1:" + std::to_string(port_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        why = "cupsd ended at start: " + ErrorLog();
        return Listening::Failed;
      }
      const std::string log = ErrorLog();
      if (log.find("Unable to open listen socket for address " + address) != std::string::npos) {
        why = log;
        Stop();
        return Listening::PortTaken;
      }
      if (log.find("Listening to " + address) != std::string::npos &&
          Client("lpstat -r").output.find("scheduler is running") != std::string::npos) {
        return Listening::Yes;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    why = "cupsd did not answer: " + ErrorLog();
    return Listening::Failed;
  }

  // The daemon dies with this process (a test that crashes or is killed by
  // its timeout leaves no cupsd behind), and its output goes nowhere: a
  // daemon holding ctest's pipe open would keep ctest waiting.
  static pid_t SpawnTiedToThisProcess(char* const argv[]) {
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    const int quiet = ::open("/dev/null", O_RDWR);
    if (quiet < 0) ::_exit(127);
    for (int stream = 0; stream < 3; ++stream) ::dup2(quiet, stream);
    ::execve(argv[0], argv, environ);
    ::_exit(127);
  }

  std::filesystem::path Dir(const std::string& name) const {
    const std::filesystem::path dir = root_.path() / name;
    std::filesystem::create_directories(dir);
    return dir;
  }

  static int FreePort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port = ntohs(address.sin_port);
    }
    ::close(probe);
    return port;
  }

  void WriteConfiguration() const {
    std::ofstream(Dir("conf") / "cupsd.conf")
        << "Listen 127.0.0.1:" << port_ << "\n"
        << "LogLevel info\nWebInterface No\nBrowsing Off\nDefaultAuthType None\n"
        << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        << "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
        << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    // As root the daemon refuses to run its filters as root; as anyone else
    // it runs them as that user.
    const bool root = ::geteuid() == 0;
    const passwd* user = ::getpwuid(::geteuid());
    const group* own = ::getgrgid(::getegid());
    const std::string userName = root ? "nobody" : (user ? user->pw_name : "nobody");
    const std::string groupName = root ? "nogroup" : (own ? own->gr_name : "nogroup");
    std::ofstream(Dir("conf") / "cups-files.conf")
        << "FileDevice Yes\n"
        << "ServerRoot " << Dir("conf").string() << "\n"
        << "RequestRoot " << Dir("spool").string() << "\n"
        << "TempDir " << Dir("spool").string() << "\n"
        << "CacheDir " << Dir("cache").string() << "\n"
        << "StateDir " << Dir("state").string() << "\n"
        << "ErrorLog " << (Dir("log") / "error_log").string() << "\n"
        << "AccessLog " << (Dir("log") / "access_log").string() << "\n"
        << "PageLog " << (Dir("log") / "page_log").string() << "\n"
        << "User " << userName << "\nGroup " << groupName << "\n"
        << "SystemGroup " << (own ? own->gr_name : "root") << "\n";
  }

  // The PPD of a queue that hands a raw or a plain-text job's bytes to its
  // device unchanged.
  std::filesystem::path Ppd() const {
    const std::filesystem::path filter = root_.path() / "passthrough";
    std::ofstream(filter) << "#!/bin/sh\n# job user title copies options [file]\n"
                          << "if [ -n \"$6\" ]; then exec cat \"$6\"; else exec cat; fi\n";
    std::filesystem::permissions(filter, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                             std::filesystem::perms::group_exec |
                                             std::filesystem::perms::others_read |
                                             std::filesystem::perms::others_exec);
    const std::filesystem::path ppd = root_.path() / "passthrough.ppd";
    std::ofstream(ppd) << "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
                       << "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n"
                       << "*PCFileName: \"PASSTHRU.PPD\"\n*Manufacturer: \"Test\"\n*Product: \"(Test)\"\n"
                       << "*ModelName: \"Pass-through file printer\"\n"
                       << "*ShortNickName: \"Pass-through\"\n*NickName: \"Pass-through file printer\"\n"
                       << "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n"
                       << "*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n"
                       << "*cupsFilter: \"application/vnd.cups-raw 0 " << filter.string() << "\"\n"
                       // A PDF, as a spooler command is sent; plain text too, as a PDF printer (cups-pdf) takes it.
                       << "*cupsFilter: \"application/pdf 0 " << filter.string() << "\"\n"
                       << "*cupsFilter: \"text/plain 0 " << filter.string() << "\"\n"
                       << "*OpenUI *PageSize: PickOne\n*DefaultPageSize: Letter\n*PageSize Letter: \"\"\n"
                       << "*CloseUI: *PageSize\n*DefaultImageableArea: Letter\n"
                       << "*ImageableArea Letter: \"0 0 612 792\"\n*DefaultPaperDimension: Letter\n"
                       << "*PaperDimension Letter: \"612 792\"\n";
    return ppd;
  }

  testing::ScratchDirectory root_{"veltrano-cups"};
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace veltrano::e2e
