// FNV-1a, the one hash of the files' checksums (vl.del's entries) and of the
// sync's memory of what each side held: a few lines, the same on every host
// and in every run, and continued over several pieces of bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace veltrano {

template <class Word>
struct Fnv1aParameters;
template <>
struct Fnv1aParameters<std::uint32_t> {
  static constexpr std::uint32_t kOffset = 2166136261u;
  static constexpr std::uint32_t kPrime = 16777619u;
};
template <>
struct Fnv1aParameters<std::uint64_t> {
  static constexpr std::uint64_t kOffset = 14695981039346656037ull;
  static constexpr std::uint64_t kPrime = 1099511628211ull;
};

// Word: std::uint32_t or std::uint64_t.
template <class Word>
class Fnv1a {
 public:
  Fnv1a& Add(const unsigned char* from, const unsigned char* to) {
    for (; from != to; ++from) hash_ = (hash_ ^ *from) * Fnv1aParameters<Word>::kPrime;
    return *this;
  }
  Fnv1a& Add(std::string_view bytes) {
    const auto* from = reinterpret_cast<const unsigned char*>(bytes.data());
    return Add(from, from + bytes.size());
  }
  Word Value() const { return hash_; }

 private:
  Word hash_ = Fnv1aParameters<Word>::kOffset;
};

}  // namespace veltrano
