// velcal: the appointment book from the command line (its commands are in
// velcal/commands.cpp, which `velcal --help` lists). All the work is in velcal/.
#include <clocale>

#include "store/file_size_limit.h"
#include "velcal/commands.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  veltrano::FailWritesPastFileSizeLimit();
  return veltrano::velcal::RunVelcal(veltrano::CommandArguments(argc, argv),
                                     veltrano::velcal::CurrentLocalNow(), stdout, stderr);
}
