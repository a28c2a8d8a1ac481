// The PATH search, entry by entry, as execvp makes it; nothing is run.
#include "printer/program_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace veltrano {
namespace {

bool IsExecutable(const std::string& path) {
  struct stat status{};
  // stat follows links, so a link to a program counts. The regular-file test keeps out
  // directories, for which X_OK means only that they may be searched.
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

bool ProgramOnPath(std::string_view program) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    // At the last entry colon is npos, and substr then takes all that is left.
    std::string directory(rest.substr(0, colon));
    if (directory.empty()) directory.assign(1, '.');
    if (IsExecutable(directory + "/" + std::string(program))) return true;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return false;
}

}  // namespace veltrano
