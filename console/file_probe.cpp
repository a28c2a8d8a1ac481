// Whether a file, or the first name matching a pattern, exists. Wildcards are
// "*" and "?" in the last part of the name only; every other character matches
// itself. Invariant: any failure (bad name, missing or unreadable directory)
// answers 0; the probe never prompts, never throws and never follows a
// wildcard into a directory name.
#include "console/file_probe.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <memory>
#include <string>

namespace veltrano {
namespace {

constexpr int kFound = -1;
constexpr int kNotFound = 0;
constexpr std::size_t kLongestName = 78;
constexpr std::string_view kWildcards = "*?";

bool HasWildcard(std::string_view text) { return text.find_first_of(kWildcards) != std::string_view::npos; }

bool IsFileNotDirectory(const struct stat& status) { return !S_ISDIR(status.st_mode); }

// The pattern with every character but the two wildcards made literal for fnmatch.
std::string LiteralExceptWildcards(std::string_view pattern) {
  std::string escaped;
  for (const char character : pattern) {
    if (kWildcards.find(character) == std::string_view::npos) escaped.push_back('\\');
    escaped.push_back(character);
  }
  return escaped;
}

int PlainNameExists(const std::string& name) {
  struct stat status{};
  return stat(name.c_str(), &status) == 0 && IsFileNotDirectory(status) ? kFound : kNotFound;
}

int PatternMatchExists(const std::string& directory, std::string_view pattern) {
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(directory.c_str()), closedir);
  if (!listing) return kNotFound;
  const std::string matcher = LiteralExceptWildcards(pattern);
  while (const dirent* entry = readdir(listing.get())) {
    if (fnmatch(matcher.c_str(), entry->d_name, 0) != 0) continue;
    struct stat status{};
    if (fstatat(dirfd(listing.get()), entry->d_name, &status, 0) == 0 && IsFileNotDirectory(status)) {
      return kFound;
    }
  }
  return kNotFound;
}

}  // namespace

int FileExists(std::string_view name) {
  if (name.empty() || name.size() > kLongestName) return kNotFound;
  if (name.find('\0') != std::string_view::npos) return kNotFound;
  const std::size_t slash = name.rfind('/');
  const std::string_view directory = slash == std::string_view::npos ? "." : name.substr(0, slash + 1);
  const std::string_view leaf = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (leaf.empty()) return kNotFound;
  if (!HasWildcard(leaf)) return PlainNameExists(std::string(name));
  if (HasWildcard(directory)) return kNotFound;
  return PatternMatchExists(std::string(directory), leaf);
}

}  // namespace veltrano
