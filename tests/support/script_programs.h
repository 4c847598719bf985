// Script programs written once in a neutral notation and run in each of the
// script languages: statements with ":=", "new T(...)" for a constructor
// call, strings in double quotes, calls with parentheses. PascalScript takes
// the text typed (each variable of its class) or untyped (Variants); the
// other three languages hold every variable untyped.
#pragma once
#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace support {

enum class ScriptWay { PascalTyped, PascalVariant, Cpp, JScript, Basic };

struct ScriptWayInfo {
  ScriptWay way;
  const char* name;
  const char* language;
};

inline constexpr ScriptWayInfo kScriptWays[] = {
    {ScriptWay::PascalTyped, "PascalScript typed", "PascalScript"},
    {ScriptWay::PascalVariant, "PascalScript Variant", "PascalScript"},
    {ScriptWay::Cpp, "C++Script Variant", "C++Script"},
    {ScriptWay::JScript, "JScript", "JScript"},
    {ScriptWay::Basic, "BasicScript", "BasicScript"},
};
// One way per language: the four languages.
inline constexpr const ScriptWayInfo* kScriptLanguages[] = {&kScriptWays[1], &kScriptWays[2], &kScriptWays[3],
                                                            &kScriptWays[4]};

inline std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// A neutral statement or expression in the given way's language.
inline std::string TranslateNeutral(const std::string& neutral, ScriptWay way) {
  if (way != ScriptWay::PascalTyped && way != ScriptWay::PascalVariant) return ReplaceAll(neutral, ":=", "=");
  std::string s = ReplaceAll(neutral, "\"", "'");
  // "new T(" becomes "T.Create(".
  auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (std::size_t at = s.find("new "); at != std::string::npos; at = s.find("new ", at + 1)) {
    if (at > 0 && word(s[at - 1])) continue;
    std::size_t end = at + 4;
    while (end < s.size() && word(s[end])) ++end;
    if (end == at + 4 || end >= s.size() || s[end] != '(') continue;
    s.replace(at, end - at, s.substr(at + 4, end - at - 4) + ".Create");
  }
  return s;
}

// A whole program: the variables (name, and the class the typed way
// declares) and the neutral statements in order.
inline std::string NeutralProgram(const std::vector<std::pair<std::string, std::string>>& vars,
                                  const std::vector<std::string>& statements, ScriptWay way) {
  auto joined = [](const std::vector<std::string>& list, const char* separator) {
    std::string out;
    for (const std::string& item : list) out += (out.empty() ? "" : separator) + item;
    return out;
  };
  std::vector<std::string> names, lines;
  for (const auto& [name, type] : vars) names.push_back(name);
  for (const std::string& s : statements) lines.push_back(TranslateNeutral(s, way));
  switch (way) {
    case ScriptWay::PascalTyped: {
      std::string text = "var\r\n";
      for (const auto& [name, type] : vars) text += "  " + name + ": " + type + ";\r\n";
      return text + "begin\r\n  " + joined(lines, ";\r\n  ") + ";\r\nend.\r\n";
    }
    case ScriptWay::PascalVariant:
      return "var " + joined(names, ", ") + ": Variant;\r\nbegin\r\n  " + joined(lines, ";\r\n  ") + ";\r\nend.\r\n";
    case ScriptWay::Cpp:
      return "Variant " + joined(names, ", ") + ";\r\n{\r\n  " + joined(lines, ";\r\n  ") + ";\r\n}\r\n";
    case ScriptWay::JScript: return "var " + joined(names, ", ") + ";\r\n" + joined(lines, ";\r\n") + ";\r\n";
    case ScriptWay::Basic: return "dim " + joined(names, ", ") + "\r\n" + joined(lines, "\r\n") + "\r\n";
  }
  return {};
}

}  // namespace support
