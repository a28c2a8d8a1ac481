// The one-line error screens: classify an error number, write its line over
// row 2 with the beeps, and act on the user's choice. One class, three policies
// (main, search, repeat scheduling) that differ only where the table says.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"
#include "store/io_error.h"
#include "store/markers.h"

namespace veltrano {

enum class HandlerPolicy { Main, Search, Repeat };

// [A]bort: unwinds to where the handler of `policy` returns (the main handler:
// RestartMainScreen, after this copy's marker is deleted). A save abandoned on
// a full disk keeps the day shown, as Esc leaves the editor.
struct AbortRequested {
  HandlerPolicy policy;
  bool keepsCurrentDay = false;
};

// A fatal class: the program ends; `line` is row 2 as shown, for the terminal
// to keep readable after it is restored, with the failed operation's own
// account below it when there is one (the line alone cannot say what to mend).
struct FatalError {
  int number;
  std::string line;
  std::string cause;
  // The line, then "veltrano: " and the cause, for stderr once the terminal is restored.
  std::string Message() const { return cause.empty() ? line : line + "\nveltrano: " + cause; }
};

class ErrorHandler {
 public:
  // `marker` is the copy's own marker (deleted on the main handler's [A]bort).
  ErrorHandler(Console& console, HandlerPolicy policy, MarkerState* marker = nullptr);

  // Runs `operation`; a failure shows its screen: [R]etry runs it again,
  // [A]bort throws AbortRequested, the fatal classes throw FatalError after a
  // key, the repeat handler's in-use warning returns after a key.
  template <class Operation>
  auto Run(Operation&& operation) -> decltype(operation()) {
    for (;;) {
      try {
        return operation();
      } catch (const IoError& error) {
        if (!HandleFailure(error)) throw;
      }
    }
  }

  // As Run, for the save of the lines the user typed: a full disk is offered
  // [A]bort/[R]etry instead of ending the program, since the user can make
  // room and the lines wait in memory; its [A]bort keeps the current day.
  template <class Operation>
  auto RunSave(Operation&& operation) -> decltype(operation()) {
    const Saving saving(saving_);
    return Run(std::forward<Operation>(operation));
  }

  // Shows the screen for `number`, and `note` (UTF-8: what a printer command
  // said) on row 3 until the key. True: try again ([R]etry). False: go on
  // without retrying (only the repeat handler's in-use warning). Otherwise throws.
  bool Handle(int number, std::string_view note = {});

 private:
  // Handle, with the failure's account carried into a FatalError.
  bool HandleFailure(const IoError& error);

  // Sets the flag for as long as it lives.
  struct Saving {
    explicit Saving(bool& flag) : flag_(flag), before_(flag) { flag = true; }
    ~Saving() { flag_ = before_; }
    Saving(const Saving&) = delete;
    Saving& operator=(const Saving&) = delete;
    bool& flag_;
    bool before_;
  };

  Console& console_;
  HandlerPolicy policy_;
  MarkerState* marker_;
  bool saving_ = false;  // inside RunSave
};

// DeleteOwnMarker for the ways back ([A]bort, leaving the editor by an error):
// a marker that cannot be deleted now keeps its flag, so quitting tries again.
void ReleaseOwnMarker(MarkerState& marker);

// The accounts of this run's failures whose screen the user got past (a file
// refused or locked, a disk full, a printer fault), each once, in order: the
// program says them on stderr when it ends, since row 2 has room for the
// class's line only. An Edit Denied, whose line says it all, is not kept.
std::vector<std::string> ErrorCausesThisRun();

}  // namespace veltrano
