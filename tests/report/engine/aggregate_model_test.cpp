// Aggregates over whole report runs against a small independent model: random
// tables of grouped values, some of them Null, are printed with a group
// footer and a report summary holding every aggregate function, a running
// total and a sum of a comparison; the model works the figures out from the
// rows alone (SUM and AVG skip Null, AVG divides by the values it saw, MIN
// and MAX take the first value that is not Null, COUNT counts every row
// shown, a running total goes on over the groups, a comparison adds 1 where
// it holds, and nothing at all prints 0). With the engine's ConvertNulls on, a
// Null field is the number 0 instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace engine_test {
namespace {

struct Figures {
  long long sum = 0, count = 0, positives = 0;
  int values = 0;
  std::optional<int> min, max;
  void Add(std::optional<int> x) {
    ++count;
    if (!x) return;
    ++values;
    sum += *x;
    positives += *x > 0;
    min = min ? std::min(*min, *x) : *x;
    max = max ? std::max(*max, *x) : *x;
  }
};

// The memo texts of every band of one name, page after page, by memo name.
std::vector<std::vector<std::pair<std::string, std::string>>> Printed(preview::TfrxPreviewPages& store,
                                                                      const std::string& band) {
  std::vector<std::vector<std::pair<std::string, std::string>>> out;
  for (int page = 0; page < store.GetCount(); ++page)
    for (report::TfrxComponent* b : store.GetPage(page)->Objects()) {
      if (rtl::AnsiToUtf8(b->Name()) != band) continue;
      out.emplace_back();
      for (report::TfrxComponent* m : b->Objects())
        if (auto* memo = dynamic_cast<report::TfrxCustomMemoView*>(m)) {
          std::string text = rtl::WideToUtf8(memo->Text());
          while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
          out.back().emplace_back(rtl::AnsiToUtf8(m->Name()).substr(band.size()), text);
        }
    }
  return out;
}

double Number(std::string text) {
  std::replace(text.begin(), text.end(), ',', '.');
  return std::stod(text);
}

void ExpectFigures(const std::vector<std::pair<std::string, std::string>>& memos, const Figures& f, long long running,
                   const std::string& where) {
  const std::map<std::string, double> expected = {{"Sum", static_cast<double>(f.sum)},
                                                  {"Avg", f.values ? static_cast<double>(f.sum) / f.values : 0.0},
                                                  {"Min", f.min.value_or(0)},
                                                  {"Max", f.max.value_or(0)},
                                                  {"Cnt", static_cast<double>(f.count)},
                                                  {"Pos", static_cast<double>(f.positives)},
                                                  {"Run", static_cast<double>(running)}};
  ASSERT_EQ(memos.size(), expected.size()) << where;
  for (const auto& [name, text] : memos) {
    SCOPED_TRACE(where + " " + name + " \"" + text + "\"");
    ASSERT_EQ(expected.count(name), 1u);
    EXPECT_NEAR(Number(text), expected.at(name), 1e-9);
  }
}

TEST(AggregateModel, RandomGroupedTablesGiveTheModelsFigures) {
  EngineScope scope;
  std::mt19937 random(20261213);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Rows sorted by group, so each group is one run of rows.
    // With ConvertNulls (the default) a Null field reads as 0 and counts as a value.
    const bool convertNulls = round % 2 == 1;
    std::vector<TableDataSet::Row> rows;
    std::vector<std::pair<int, std::optional<int>>> model;
    const int n = std::uniform_int_distribution<int>(1, 60)(random);
    int group = 1;
    for (int i = 0; i < n; ++i) {
      if (std::uniform_int_distribution<int>(0, 3)(random) == 0) ++group;
      std::optional<int> x;
      if (std::uniform_int_distribution<int>(0, 4)(random) != 0)
        x = std::uniform_int_distribution<int>(-50, 50)(random);
      rows.push_back({rtl::Variant(group), x ? rtl::Variant(*x) : rtl::Variant::Null()});
      model.emplace_back(group, convertNulls ? x.value_or(0) : x);
    }
    ReportBuilder b;
    PageSetup small;
    small.paperSize = 256;
    small.paperWidth = 150;
    small.paperHeight = 120;  // a few groups a page, so footers also fall on later pages
    auto* page = b.AddPage(small);
    auto& table = b.AddDataSet("Rows", {"G", "X"}, rows);
    b.AddGroupHeader(page, 0, 10, "Rows.\"G\"", "Group");
    auto* data = b.AddDataBand(page, 20, 10, table, "Data");
    b.AddMemo(data, 0, 0, 80, 10, "[Rows.\"X\"]");
    const char* x = "<Rows.\"X\">";
    auto* footer = b.AddBand<report::TfrxGroupFooter>(page, 40, 10, "Foot");
    auto* summary = b.AddBand<report::TfrxReportSummary>(page, 60, 10, "Total");
    for (auto [band, name] : {std::pair<report::TfrxBand*, std::string>{footer, "Foot"}, {summary, "Total"}}) {
      const std::pair<const char*, std::string> memos[] = {{"Sum", std::string("[SUM(") + x + ")]"},
                                                           {"Avg", std::string("[AVG(") + x + ")]"},
                                                           {"Min", std::string("[MIN(") + x + ")]"},
                                                           {"Max", std::string("[MAX(") + x + ")]"},
                                                           {"Cnt", "[COUNT(Data)]"},
                                                           {"Pos", std::string("[SUM(") + x + " > 0)]"},
                                                           {"Run", std::string("[SUM(") + x + ", Data, 2)]"}};
      int left = 0;
      for (const auto& [memo, text] : memos) {
        b.AddMemo(band, left, 0, 60, 10, text, {}, name + memo);
        left += 62;
      }
    }
    b.Report().EngineOptions()->ConvertNulls = convertNulls;
    ASSERT_TRUE(b.Prepare()) << b.Errors();

    std::vector<Figures> groups;
    Figures all;
    std::vector<long long> running;
    long long total = 0;
    for (std::size_t i = 0; i < model.size(); ++i) {
      if (i == 0 || model[i].first != model[i - 1].first) groups.emplace_back();
      groups.back().Add(model[i].second);
      all.Add(model[i].second);
      total += model[i].second.value_or(0);
      if (i + 1 == model.size() || model[i + 1].first != model[i].first) running.push_back(total);
    }
    const auto footers = Printed(b.Store(), "Foot");
    ASSERT_EQ(footers.size(), groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g)
      ExpectFigures(footers[g], groups[g], running[g], "group " + std::to_string(g + 1));
    const auto totals = Printed(b.Store(), "Total");
    ASSERT_EQ(totals.size(), 1u);
    ExpectFigures(totals[0], all, all.sum, "summary");
  }
}

}  // namespace
}  // namespace engine_test
