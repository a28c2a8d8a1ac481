// Paper names and sizes; /etc/papersize may hold comment lines ('#').
#include "paper/paper_size.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace veltrano {
namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;

struct NamedSheet {
  const char* name;
  double width, height;  // points
};

// Names must be lower case, because lookups compare them with text that Trimmed has lowered. Sizes
// are whole points, so in millimetres they are slightly off the nominal sheet.
constexpr NamedSheet kSheets[] = {
    {"a3", 842, 1191},     {"a4", 595, 842},      {"a5", 420, 595},     {"b5", 499, 709},
    {"letter", 612, 792},  {"legal", 612, 1008},  {"executive", 522, 756},
    {"tabloid", 792, 1224}, {"ledger", 1224, 792},
};

std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return "";
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  std::string name(text.substr(first, last - first + 1));
  // tolower is undefined for negative values, hence the unsigned char parameter.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name;
}

// The first line of /etc/papersize that is not a comment.
std::optional<std::string> FirstNameLine(const std::string& text) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::string name = Trimmed(line);
    if (!name.empty() && name.front() != '#') return name;
  }
  return std::nullopt;
}

std::optional<std::string> ReadSmallFile(const char* path) {
  std::ifstream file(path);
  if (!file) return std::nullopt;
  // At most 4096 bytes are looked at. A shorter file makes read set the fail state, but gcount
  // still tells how much arrived, so the stream is not tested again.
  std::string text(4096, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(file.gcount()));
  return text;
}

// The sheet whose size in millimetres the locale gives, by the nearest table entry.
std::optional<std::string> SheetOfMillimetres(unsigned width, unsigned height) {
  for (const NamedSheet& sheet : kSheets) {
    // The 2 mm tolerance absorbs rounding on both sides: letter's 612 x 792 points are 215.9 x
    // 279.4 mm, which matches a locale's 216 x 279. The first entry that fits wins.
    if (std::abs(sheet.width / kPointsPerMm - width) < 2 && std::abs(sheet.height / kPointsPerMm - height) < 2) {
      return std::string(sheet.name);
    }
  }
  return std::nullopt;
}

std::optional<std::string> LocalePaper() {
  // The empty name takes LC_PAPER from the environment into a separate locale object, so the
  // process's own locale stays unchanged.
  const locale_t paper = ::newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(0));
  if (paper == static_cast<locale_t>(0)) return std::nullopt;
  // glibc gives these two numbers in the pointer's place.
  union {
    const char* string;
    unsigned word;
  } width{}, height{};
  width.string = ::nl_langinfo_l(_NL_PAPER_WIDTH, paper);
  height.string = ::nl_langinfo_l(_NL_PAPER_HEIGHT, paper);
  ::freelocale(paper);
  // The numbers were stored in the unions themselves, not behind a pointer, so they remain valid
  // after freelocale.
  return SheetOfMillimetres(width.word, height.word);
}

}  // namespace

std::optional<PaperSize> PaperSizeNamed(std::string_view name) {
  const std::string wanted = Trimmed(name);
  for (const NamedSheet& sheet : kSheets) {
    if (wanted == sheet.name) return PaperSize{sheet.name, sheet.width, sheet.height};
  }
  return std::nullopt;
}

PaperSize ChoosePaperSize(const PaperSources& sources) {
  std::optional<std::string> system;
  if (sources.systemFile) system = FirstNameLine(*sources.systemFile);
  const std::optional<std::string>* inOrder[] = {&sources.environment, &system, &sources.localePaper};
  for (const std::optional<std::string>* source : inOrder) {
    // An absent source and one with an unknown name both let the next one decide: with "foo" in
    // the environment and "# local" then "Letter" in the system file, the result is letter.
    if (!*source) continue;
    if (const std::optional<PaperSize> size = PaperSizeNamed(**source)) return *size;
  }
  // This dereference needs "a4" to stay in kSheets.
  return *PaperSizeNamed("a4");
}

PaperSources SystemPaperSources() {
  PaperSources sources;
  if (const char* named = std::getenv("PAPERSIZE"); named != nullptr && *named != '\0') sources.environment = named;
  sources.systemFile = ReadSmallFile("/etc/papersize");
  sources.localePaper = LocalePaper();
  return sources;
}

}  // namespace veltrano
