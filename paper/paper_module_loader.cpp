#include "paper/paper_module_loader.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>

#include "options/own_files.h"

namespace veltrano {
namespace {

std::mutex loading;
const PaperModule* loaded = nullptr;
std::optional<std::string> chosenDirectory;

std::string ModulePath() {
  std::string directory;
  if (chosenDirectory) {
    directory = *chosenDirectory;
  } else {
    const OwnProgram own = OwnProgramPath();
    if (own.path.empty()) {
      throw PaperModuleError(kPaperModuleName, std::string("not found: /proc/self/exe: ") + std::strerror(own.error));
    }
    directory = std::filesystem::path(own.path).parent_path().string() + "/" + VELTRANO_PAPER_MODULE_DIRECTORY;
  }
  return std::filesystem::path(directory + "/" + kPaperModuleName).lexically_normal().string();
}

const PaperModule& Load(const std::string& path) {
  OwnFile file = OwnFile::Open(path);
  if (file.missing()) throw PaperModuleError(path, "missing");
  if (!file.refusal().empty()) throw PaperModuleError(path, "not loaded: " + file.refusal());
  // Loaded through the descriptor checked, never by name again.
  const std::string checked = "/proc/self/fd/" + std::to_string(file.fd());
  void* handle = ::dlopen(checked.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    throw PaperModuleError(path, std::string("cannot be loaded: ") + (why ? why : "unknown reason"));
  }
  // Kept open while the part is loaded: the loader knows a loaded object by
  // its name, so a later "/proc/self/fd/N" of another file must not get this N.
  file.Release();
  using Entry = const PaperModule* (*)();
  const auto entry = reinterpret_cast<Entry>(::dlsym(handle, "veltrano_paper_module"));
  const PaperModule* module = entry ? entry() : nullptr;
  if (module == nullptr || module->version != kPaperModuleVersion || module->textPagesPdf == nullptr) {
    ::dlclose(handle);
    throw PaperModuleError(path, "not loaded: not this version's drawing part");
  }
  return *module;  // kept loaded for the rest of the run
}

}  // namespace

const PaperModule& LoadedPaperModule() {
  const std::lock_guard<std::mutex> hold(loading);
  if (loaded == nullptr) loaded = &Load(ModulePath());
  return *loaded;
}

void UsePaperModuleDirectory(const std::string& directory) {
  const std::lock_guard<std::mutex> hold(loading);
  chosenDirectory = directory;
  loaded = nullptr;
}

}  // namespace veltrano
