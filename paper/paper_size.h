// The sheet a PDF is drawn for, in PostScript points (1/72 inch), and the
// system's choice of it: $PAPERSIZE, else /etc/papersize, else the locale's
// LC_PAPER (Letter where it says so), else A4.
// Invariant: a name that no entry of the table knows is passed over, never a
// sheet of size zero.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace veltrano {

struct PaperSize {
  std::string name;  // "a4", "letter", ...
  double width = 0;  // points, portrait
  double height = 0;
};

// The sheet of a name as libpaper spells them ("A4", "letter"; case and
// surrounding blanks ignored); empty for one the table does not hold.
std::optional<PaperSize> PaperSizeNamed(std::string_view name);

// What the choice is made from, so that it can be tried without the machine's own.
struct PaperSources {
  std::optional<std::string> environment;  // $PAPERSIZE
  std::optional<std::string> systemFile;   // the text of /etc/papersize
  std::optional<std::string> localePaper;  // LC_PAPER's sheet name, when the locale names one
};

// The first source that names a sheet the table knows, else A4.
PaperSize ChoosePaperSize(const PaperSources& sources);
// The sources of this machine and this process.
PaperSources SystemPaperSources();
inline PaperSize SystemPaperSize() { return ChoosePaperSize(SystemPaperSources()); }

}  // namespace veltrano
