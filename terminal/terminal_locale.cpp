// Choosing the locale: the environment as setlocale reads it, with one
// fallback for a UTF-8 request that names a locale this machine lacks.
#include "terminal/terminal_locale.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdlib>

namespace veltrano {

namespace {

constexpr const char* kUtf8Fallback = "C.UTF-8";

const char* FirstSet(const char* lcAll, const char* lcCtype, const char* lang) {
  for (const char* value : {lcAll, lcCtype, lang}) {
    if (value != nullptr && *value != '\0') return value;
  }
  return nullptr;
}

// "UTF-8", "utf8", "UTF8" in the codeset part after the dot.
bool NamesUtf8(std::string name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) return false;
  std::string codeset = name.substr(dot + 1, name.find('@', dot) - dot - 1);
  std::erase(codeset, '-');
  std::transform(codeset.begin(), codeset.end(), codeset.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return codeset == "utf8";
}

}  // namespace

std::string FallbackLocale(const char* lcAll, const char* lcCtype, const char* lang) {
  const char* requested = FirstSet(lcAll, lcCtype, lang);
  if (requested == nullptr || !NamesUtf8(requested)) return {};
  return kUtf8Fallback;
}

void UseTerminalLocale() {
  if (std::setlocale(LC_ALL, "") != nullptr) return;
  const std::string fallback =
      FallbackLocale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  if (!fallback.empty()) std::setlocale(LC_ALL, fallback.c_str());
}

}  // namespace veltrano
