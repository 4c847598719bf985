// Memo expressions that make, move, clear, stream and free report objects
// while the engine builds a report over several rows: whatever the order of
// the calls, a built report or a clear error, never a crash.
//
// The input is a program in a small byte code, turned into PascalScript
// statements pasted into a memo's expression ("[0; stmt; stmt]"): the first
// byte picks the memo (the title's, or the first or second of the data band,
// which prints on every row), then each statement takes three bytes, an
// operation and two operands. Objects are named from a table: the
// template's own, five slots the script keeps between rows (Get/Set), and
// nil. A statement may run on one row only, or inside try/except so that
// the program goes on after a refusal; a statement may also set a memo's
// text to a statement of its own, so that objects the script made run
// expressions too.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/rtl/streams.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/textcase.h"
#include "report/vuzClassMemo.h"
#include "report/vuzClassReport.h"
#include "report/vuzClassServices.h"
#include "report/vuzEngine.h"
#include "report_start.h"

namespace {

constexpr std::size_t kMaxStatements = 24;

const char* const kTemplate =
    R"(<?xml version="1.0" encoding="utf-8"?><TfrxReport><TfrxDataPage Name="Data"/>)"
    R"(<TfrxReportPage Name="Page1" PaperSize="9"><TfrxReportTitle Name="ReportTitle1" Left="0" Top="0" Width="700" )"
    R"(Height="20"><TfrxMemoView Name="Memo1" Left="0" Top="0" Width="60" Height="18" Text="t"/><TfrxMemoView )"
    R"(Name="Memo2" Left="80" Top="0" Width="60" Height="18" Text="[Line]"/></TfrxReportTitle><TfrxMasterData )"
    R"(Name="MasterData1" Left="0" Top="40" Width="700" Height="20" RowCount="4"><TfrxMemoView Name="Memo11" )"
    R"(Left="0" Top="0" Width="60" Height="18" StretchMode="smActualHeight" Text="[Line]"/><TfrxMemoView )"
    R"(Name="Memo12" Left="80" Top="0" Width="60" Height="18" Text="b"/><TfrxPictureView Name="Picture1" )"
    R"(Left="160" Top="0" Width="20" Height="18"/></TfrxMasterData><TfrxPageFooter Name="PageFooter1" Left="0" )"
    R"(Top="100" Width="700" Height="20"><TfrxMemoView Name="Memo21" Left="0" Top="0" Width="60" Height="18" )"
    R"(Text="[Page]"/></TfrxPageFooter></TfrxReportPage></TfrxReport>)";

// The objects a statement names.
const std::array<const char*, 16> kObjects = {
    "Report", "Page1",    "ReportTitle1", "MasterData1", "PageFooter1", "Memo1",     "Memo2",     "Memo11",
    "Memo12", "Picture1", "Get('v0')",    "Get('v1')",   "Get('v2')",   "Get('v3')", "Get('v4')", "nil",
};

// The classes a statement makes.
const std::array<const char*, 8> kClasses = {
    "TfrxMemoView",    "TfrxMasterData", "TfrxReportPage", "TfrxPictureView",
    "TfrxReportTitle", "TfrxChild",      "TfrxPageFooter", "TfrxHeader",
};

std::string Obj(std::uint8_t b) { return kObjects[b % kObjects.size()]; }
std::string Comp(std::uint8_t b) { return "TfrxComponent(" + Obj(b) + ")"; }
std::string Slot(std::uint8_t b) { return "'v" + std::to_string(b % 5) + "'"; }
// A text inside a string literal of the program.
std::string Quoted(const std::string& text) { return rtl::StringReplace(text, "'", "''", rtl::rfReplaceAll); }

// One statement; nested is a statement for a memo's own text (empty at the
// innermost level).
std::string Statement(std::uint8_t op, std::uint8_t a, std::uint8_t b, const std::string& nested) {
  switch (op % 20) {
    case 0:
      return "Set(" + Slot(a) + ", " + std::string(kClasses[b % kClasses.size()]) + ".Create(" + Obj(a / 5) + "))";
    case 1: return "TObject(" + Obj(a) + ").Free";
    case 2: return Comp(a) + ".Parent := " + Comp(b);
    case 3: return Comp(a) + ".Clear";
    case 4: return "Set(" + Slot(b) + ", TList(" + Comp(a) + ".Objects).Items[" + std::to_string(b % 4) + "])";
    case 5: return "Set(" + Slot(b) + ", TList(" + Comp(a) + ".AllObjects).Items[" + std::to_string(b % 6) + "])";
    case 6: return "Report.Calc('" + Quoted(nested.empty() ? Obj(a) : nested) + "')";
    case 7: return "Engine.ShowBand(TfrxBand(" + Obj(a) + "))";
    case 8: return "Engine.NewPage";
    case 9: return "Engine.NewColumn";
    case 10: return "Set('s', TMemoryStream.Create); " + Comp(a) + ".SaveToStream(TStream(Get('s')))";
    case 11: return "TStream(Get('s')).Position := 0; " + Comp(a) + ".LoadFromStream(TStream(Get('s')))";
    case 12: return "TObject(Get('s')).Free";
    case 13:
      return "TfrxMemoView(" + Obj(a) + ").Text := Chr(91) + '0; " +
             Quoted(nested.empty() || (b & 2) == 0 ? "TObject(Self).Free" : nested) + "' + Chr(93)";
    case 14: return "Set(" + Slot(b) + ", " + Comp(a) + ".FindObject('Memo" + std::to_string(b % 13) + "'))";
    case 15: return "Set(" + Slot(b) + ", " + Comp(a) + ".Parent)";
    case 16: return Comp(a) + ".SetBounds(0, " + std::to_string(b % 50) + ", 50, " + std::to_string(b) + ")";
    case 17: return "TfrxView(" + Obj(a) + ").Visible := " + (b & 1 ? "True" : "False");
    case 18: return "Set(" + Slot(b) + ", Report.Calc('" + Obj(a) + "'))";
    default: return "Engine.StopReport";
  }
}

// The program of the input: the memo's expression.
std::string Program(const std::uint8_t* data, std::size_t size, std::string& memo) {
  static const char* const memos[] = {"Memo1", "Memo11", "Memo12"};
  memo = memos[size > 0 ? data[0] % 3 : 0];
  std::string text = "[0";
  for (std::size_t i = 1, n = 0; i + 2 < size && n < kMaxStatements; i += 3, ++n) {
    const std::uint8_t op = data[i], a = data[i + 1], b = data[i + 2];
    const std::string nested = Statement(static_cast<std::uint8_t>(a ^ b), b, a, std::string());
    std::string s = Statement(op, a, b, nested);
    if (op & 0x20) s = "try " + s + " except end";
    if (op & 0x40) s = "if Get('Line') = " + std::to_string(1 + b % 4) + " then begin " + s + " end";
    text += "; " + s;
  }
  return text + "]";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::StartReportsWithPreparedPages();
  std::string memoName;
  const std::string expression = Program(data, size, memoName);
  report::TfrxReport report;
  report.EngineOptions()->NewSilentMode = report::simSilent;
  report.EngineOptions()->EnableThreadSafe = true;
  rtl::TMemoryStream s;
  const std::string xml = kTemplate;
  s.WriteBuffer(xml.data(), static_cast<std::int64_t>(xml.size()));
  s.SetPosition(0);
  report.LoadFromStream(s);
  if (auto* engine = dynamic_cast<report::TfrxEngine*>(report.Engine())) {
    engine->MaxRowsWithoutEnd = 8;
    engine->MaxPages = 40;
    engine->MaxRunTime = std::chrono::milliseconds(2000);
  }
  if (auto* memo = dynamic_cast<report::TfrxCustomMemoView*>(report.FindObject(memoName)))
    memo->SetAnsiText(expression);
  try {
    report.PrepareReport();
  } catch (const rtl::Exception&) {
  }
  if (std::getenv("MEMO_LIFETIME_FUZZ_VERBOSE"))
    std::fprintf(stderr, "%s\n%s\n", expression.c_str(), rtl::AnsiToUtf8(report.Errors().Text()).c_str());
  if (report::TfrxCustomPreviewPages* pages = report.PreviewPages())
    for (int i = 0; i < pages->GetCount() && i < 40; ++i) pages->GetPage(i);
  return 0;
}
