// A PDF read back with poppler's tools, as a person checking a printout
// would: its text as laid out (pdftotext -layout), its pages and sheet size
// (pdfinfo), the box of every word (pdftotext -bbox) and a page as pixels
// (pdftoppm). The PDF is written into a scratch directory of its own.
#pragma once

#include <stdio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratch_directory.h"
#include "tests/support/shell_quoted.h"

namespace veltrano::testing {

struct WordBox {
  std::string word;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;  // points from the top left
};

class PdfReading {
 public:
  explicit PdfReading(const std::string& pdf) {
    std::ofstream(File(), std::ios::binary) << pdf;
  }

  // The lines of fixed-pitch page `page` (1-based) as laid out, read at the
  // page's own character width (that of its longest word), the margin and
  // trailing blanks cut.
  std::vector<std::string> PageLines(int page) const {
    double pitch = 0;
    std::size_t longest = 0;
    for (const WordBox& box : Words(page)) {
      const std::size_t length = Characters(box.word);
      if (length > longest) {
        longest = length;
        pitch = (box.xMax - box.xMin) / static_cast<double>(length);
      }
    }
    std::vector<std::string> lines;
    if (longest == 0) return lines;
    std::istringstream text(Run("pdftotext -layout -fixed " + std::to_string(pitch) + " -f " + std::to_string(page) +
                                " -l " + std::to_string(page) + " " + Quoted(File()) + " -"));
    std::size_t margin = std::string::npos;
    for (std::string line; std::getline(text, line, '\n');) {
      if (!line.empty() && line.back() == '\f') line.pop_back();
      line.erase(line.find_last_not_of(' ') + 1);
      if (!line.empty()) margin = std::min(margin, line.find_first_not_of(' '));
      lines.push_back(line);
    }
    for (std::string& line : lines) line.erase(0, std::min(margin, line.size()));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    while (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
    return lines;
  }

  // A line of pdfinfo ("Pages", "Page size") after its colon, blanks cut.
  std::string Info(const std::string& key) const {
    std::istringstream lines(Run("pdfinfo " + Quoted(File())));
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind(key + ":", 0) == 0) {
        const std::size_t value = line.find_first_not_of(' ', key.size() + 1);
        return value == std::string::npos ? "" : line.substr(value);
      }
    }
    return "";
  }
  int Pages() const { return std::atoi(Info("Pages").c_str()); }

  // Every word of page `page` with its box.
  std::vector<WordBox> Words(int page) const {
    const std::string html = Run("pdftotext -bbox -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
                                 Quoted(File()) + " -");
    static const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    std::vector<WordBox> words;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it) {
      words.push_back({Unescaped((*it)[5]), std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]),
                       std::stod((*it)[4])});
    }
    return words;
  }

  // Page `page` in grey at 72 pixels an inch (one pixel a point): the
  // darkness (0 white .. 255 black) of each pixel, row by row.
  struct Pixels {
    int width = 0, height = 0;
    std::vector<unsigned char> darkness;
    // The darkest pixel within the rectangle (points).
    int DarkestIn(double x0, double y0, double x1, double y1) const {
      int darkest = 0;
      for (int y = std::max(0, static_cast<int>(y0)); y < std::min(height, static_cast<int>(y1) + 1); ++y) {
        for (int x = std::max(0, static_cast<int>(x0)); x < std::min(width, static_cast<int>(x1) + 1); ++x) {
          darkest = std::max<int>(darkest, darkness[static_cast<std::size_t>(y) * width + x]);
        }
      }
      return darkest;
    }
  };
  Pixels Render(int page) const {
    const std::string prefix = (scratch_.path() / "page").string();
    Run("pdftoppm -gray -r 72 -singlefile -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
        Quoted(File()) + " " + Quoted(prefix));
    std::ifstream image(prefix + ".pgm", std::ios::binary);
    std::string magic;
    int maxValue = 0;
    Pixels pixels;
    image >> magic >> pixels.width >> pixels.height >> maxValue;
    image.get();
    std::vector<char> raw(static_cast<std::size_t>(pixels.width) * pixels.height);
    image.read(raw.data(), static_cast<std::streamsize>(raw.size()));
    for (const char value : raw) pixels.darkness.push_back(static_cast<unsigned char>(255 - static_cast<unsigned char>(value)));
    return pixels;
  }

 private:
  std::filesystem::path File() const { return scratch_.path() / "printed.pdf"; }
  static std::string Quoted(const std::filesystem::path& path) { return ShellQuoted(path.string()); }

  static std::size_t Characters(const std::string& utf8) {
    std::size_t count = 0;
    for (const char byte : utf8) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
    return count;
  }

  static std::string Unescaped(std::string text) {
    const std::pair<const char*, const char*> entities[] = {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
    for (const auto& [entity, character] : entities) {
      for (std::size_t at; (at = text.find(entity)) != std::string::npos;) text.replace(at, std::strlen(entity), character);
    }
    return text;
  }

  static std::string Run(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    ::pclose(pipe);
    return output;
  }

  ScratchDirectory scratch_{"veltrano-pdf"};
};

}  // namespace veltrano::testing
