// velcal: the appointment book from the command line (agenda, next, search,
// iCalendar export and import). All the work is in velcal/.
#include <clocale>

#include "store/file_size_limit.h"
#include "velcal/commands.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  veltrano::FailWritesPastFileSizeLimit();
  return veltrano::velcal::RunVelcal(veltrano::CommandArguments(argc, argv),
                                     veltrano::velcal::CurrentLocalNow(), stdout, stderr);
}
