// What the tests that run the Python models of tests/app/independent/ share:
// where a model is, and bytes as the hexadecimal text the models read and
// write.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace apptest {

inline std::string IndependentModel(const std::string& script) {
  return std::string(ZARNIK_APP_TEST_DATA) + "/../independent/" + script;
}

inline std::string HexText(const void* data, std::size_t count) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    const auto b = static_cast<const std::uint8_t*>(data)[i];
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

inline std::string HexText(const std::string& bytes) { return HexText(bytes.data(), bytes.size()); }

}  // namespace apptest
