// Invariant: UpperCase never changes the length or any character
// outside a..z.
#include "text/upper_case.h"

namespace veltrano {

void UpperCase(std::string& text) {
  for (char& character : text) {
    if (character >= 'a' && character <= 'z') character = static_cast<char>(character - 'a' + 'A');
  }
}

}  // namespace veltrano
