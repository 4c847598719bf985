// Inputs of the text-shaped fuzz targets: a first line of settings or a
// format, then the rest, which may hold line ends of its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz_support {

struct FirstLine {
  std::string head;  // up to the first line end, or the whole input
  std::string rest;  // after it; empty when there is none
};

inline FirstLine SplitFirstLine(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t eol = input.find('\n');
  if (eol == std::string::npos) return {input, std::string()};
  return {input.substr(0, eol), input.substr(eol + 1)};
}

}  // namespace fuzz_support
