// Loading veltrano-paper.so the first time a PDF is drawn. It is looked for
// only relative to the running program: installed, in lib/veltrano/modules
// under the prefix (../lib/veltrano/modules from bin/); the build tree puts it
// in the same place relative to the programs it builds. The file is
// opened once, checked (options/own_files.h) and loaded through that
// descriptor, so a name swapped after the check changes nothing.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

#include "paper/paper_module.h"

namespace veltrano {

// Why the drawing part could not be loaded, in words for the user: what()
// names the file with its whole path, reason() only what was wrong.
class PaperModuleError : public std::runtime_error {
 public:
  PaperModuleError(const std::string& path, std::string reason)
      : std::runtime_error(path + ": " + reason), reason_(std::move(reason)) {}
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

// The loaded part; loaded on the first call, kept afterwards. Throws
// PaperModuleError naming the file and the reason.
const PaperModule& LoadedPaperModule();

// The part from `directory` from now on instead of the program's own place,
// for programs that run from elsewhere in the build tree (the tests).
void UsePaperModuleDirectory(const std::string& directory);

}  // namespace veltrano
