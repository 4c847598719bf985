// PascalScript expressions against an independent model of the language:
// tests/script/data/language_model.py works out each result from the
// operator priorities, the reach of a leading minus, integer division and
// shifts, and the system library's string and date edges, without the
// engine; the engine must give the same text for every one of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "script/fs_iinterpreter.h"

namespace {

std::filesystem::path ModelCases() {
  const char* root = std::getenv("ZARNIK_SOURCE_DIR");
  return std::filesystem::path(root ? root : ZARNIK_SOURCE_DIR_FALLBACK) / "tests/script/data/language_model.txt";
}

TEST(ScriptLanguageModel, ExpressionsGiveTheModelsResults) {
  std::ifstream in(ModelCases());
  ASSERT_TRUE(in) << ModelCases();
  int cases = 0;
  std::string line;
  while (std::getline(in, line)) {
    const auto tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string expression = line.substr(0, tab), expected = line.substr(tab + 1);
    script::TfsScript script;
    script.AddRTTI();
    const rtl::Variant value = script.Evaluate(expression);
    EXPECT_FALSE(script.EvaluateFailed) << expression << ": " << value.AsString();
    EXPECT_EQ(value.AsString(), expected) << expression;
    ++cases;
  }
  EXPECT_GE(cases, 1000);
}

}  // namespace
