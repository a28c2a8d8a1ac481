// The tests here run from tests/printing, not from where the programs run:
// they load the PDF part from the build tree's place for it.
#include "paper/paper_module_loader.h"

namespace {

const bool kUsesBuiltPart = (veltrano::UsePaperModuleDirectory(VELTRANO_BUILT_PAPER_MODULE_DIRECTORY), true);

}  // namespace
