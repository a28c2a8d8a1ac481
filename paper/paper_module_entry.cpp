// The entry of veltrano-paper.so (built from this file and the drawing).
#include "paper/paper_module.h"

namespace {

const veltrano::PaperModule kModule{veltrano::kPaperModuleVersion, &veltrano::TextPagesPdf};

}  // namespace

extern "C" __attribute__((visibility("default"))) const veltrano::PaperModule* veltrano_paper_module() {
  return &kModule;
}
