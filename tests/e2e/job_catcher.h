// A printer on the network for one test: a socket on a free port of
// 127.0.0.1 that takes every connection (the spooler's socket backend sends
// one job on each) and keeps what arrives, job by job.
// Invariant: the listening thread is stopped and joined when the object goes.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace veltrano::e2e {

class JobCatcher {
 public:
  JobCatcher() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(listener_, 4) == 0 &&
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port_ = ntohs(address.sin_port);
      thread_ = std::thread([this] { Serve(); });
    }
  }
  ~JobCatcher() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  JobCatcher(const JobCatcher&) = delete;
  JobCatcher& operator=(const JobCatcher&) = delete;

  int port() const { return port_; }

  // The jobs received to the end so far.
  std::vector<std::string> Jobs() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return jobs_;
  }

  // Waits up to `timeout` for `count` whole jobs.
  std::vector<std::string> WaitForJobs(std::size_t count, std::chrono::seconds timeout = std::chrono::seconds(30)) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (Jobs().size() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return Jobs();
  }

 private:
  // Polls so that it notices the end of the test.
  bool Ready(int fd) const {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, 100) > 0;
  }

  void Serve() {
    while (!stop_) {
      if (!Ready(listener_)) continue;
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      std::string job;
      char buffer[65536];
      for (;;) {
        if (stop_) break;
        if (!Ready(connection)) continue;
        const ssize_t got = ::read(connection, buffer, sizeof buffer);
        if (got <= 0) break;
        job.append(buffer, static_cast<std::size_t>(got));
      }
      ::close(connection);
      const std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(std::move(job));
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> jobs_;
};

}  // namespace veltrano::e2e
