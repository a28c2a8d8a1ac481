// Flags and a self-pipe, nothing else in the handlers.
#include "terminal/signal_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace veltrano {
namespace {

volatile std::sig_atomic_t gTerminationSignal = 0;
volatile std::sig_atomic_t gResized = 0;
int gWakePipe[2] = {-1, -1};

void Wake() {
  if (gWakePipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = write(gWakePipe[1], &byte, 1);
  }
}

// A SIGPIPE that the process raised itself by writing to a pipe nobody reads
// (a printer command that went away) is that write's error, which its caller
// reports; one sent by another process ends the program like any other.
bool RaisedByOwnWrite(int signal, const siginfo_t* info) {
  return signal == SIGPIPE && info != nullptr && info->si_code == SI_USER && info->si_pid == getpid();
}

extern "C" void OnTerminationSignal(int signal, siginfo_t* info, void*) {
  if (RaisedByOwnWrite(signal, info)) return;
  gTerminationSignal = signal;
  Wake();
}

extern "C" void OnResizeSignal(int, siginfo_t*, void*) {
  gResized = 1;
  Wake();
}

// Every signal whose default would end the program and that can be caught
// without a fault behind it: each ends it the orderly way (terminal restored,
// marker deleted, nothing unsaved written). The real-time signals follow.
constexpr std::array<int, 15> kTerminationSignals{
    SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
    SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT, SIGSYS,
};

}  // namespace

std::vector<HandledSignal> HandledSignals() {
  std::vector<HandledSignal> handled;
  for (const int signal : kTerminationSignals) handled.push_back({signal, OnTerminationSignal});
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    handled.push_back({signal, OnTerminationSignal});
  }
  // Ours rather than curses' own, so that a resize also wakes the waits.
  handled.push_back({SIGWINCH, OnResizeSignal});
  return handled;
}

void DrainWakePipe() {
  char buffer[64];
  while (read(gWakePipe[0], buffer, sizeof buffer) > 0) {
  }
}

void OpenWakePipe() {
  if (gWakePipe[0] < 0 && pipe2(gWakePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));
  }
  gTerminationSignal = 0;
  gResized = 0;
}

void CloseWakePipe() {
  for (int& fd : gWakePipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

int WakeDescriptor() { return gWakePipe[0]; }

int TerminationSignal() { return gTerminationSignal; }

bool TakeResize() {
  if (gResized == 0) return false;
  gResized = 0;
  return true;
}

}  // namespace veltrano
