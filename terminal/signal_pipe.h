// The signals the real terminal turns into events: their handlers only set a
// flag and write a byte to a self-pipe, so a wait that polls the pipe wakes
// at once and reads the flags afterwards, outside the handler.
#pragma once

#include <csignal>
#include <vector>

namespace veltrano {

// Creates the pipe (once) and clears the flags; std::runtime_error on failure.
void OpenWakePipe();
void CloseWakePipe();
// The end a wait polls; the bytes the handlers wrote, read off again.
int WakeDescriptor();
void DrainWakePipe();

// The signal that asked the program to end, or 0.
int TerminationSignal();
// Whether the window was resized since the last call.
bool TakeResize();

struct HandledSignal {
  int signal;
  void (*handler)(int, siginfo_t*, void*);
};
// Every signal that ends the program the orderly way (the real-time ones
// too), and SIGWINCH, with the handler each gets.
std::vector<HandledSignal> HandledSignals();

}  // namespace veltrano
