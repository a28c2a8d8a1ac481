// The data-directory rule. Invariant: the result is never empty, so every
// program opens some directory and says which.
#include "options/data_directory_rule.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace veltrano {

std::string ChosenDataDirectory(const std::optional<std::string>& given) {
  if (given && !given->empty()) return *given;
  const char* environment = std::getenv(kDataEnvironmentVariable);
  if (environment != nullptr && *environment != '\0') return environment;
  return ".";
}

std::string ShownDataDirectory(const std::string& chosen) {
  if (chosen != ".") return chosen;
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  return error ? chosen : here.string();
}

}  // namespace veltrano
