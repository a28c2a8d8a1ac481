// velcal: the appointment book from the command line (agenda, next, search,
// iCalendar export and import). All the work is in velcal/.
#include <clocale>
#include <csignal>

#include "velcal/commands.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  // Past a file-size limit a write fails with a message instead of killing the program.
  std::signal(SIGXFSZ, SIG_IGN);
  return veltrano::velcal::RunVelcal(veltrano::CommandArguments(argc, argv),
                                     veltrano::velcal::CurrentLocalNow(), stdout, stderr);
}
