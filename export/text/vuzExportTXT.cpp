// The dot-matrix text export. Objects are collected per page and drawn into
// a character screen when the page is finished; the whole file is built in
// memory and written at the end, so a failed or stopped export leaves no file.
#include "export/text/vuzExportTXT.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

#include "export/core/vuzExportFileName.h"
#include "export/text/vuzTextScreen.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "preview/vuzPrinter.h"
#include "report/res/vuzRes.h"
#include "report/vuzClassMemo.h"
#include "report/vuzClassReport.h"
#include "report/vuzUtils.h"

namespace report {

using namespace rtl::literals;

namespace {

// A function-local static shared by every TfrxTXTExport. SetDialogHandler replaces it, and while
// it is empty ShowModal returns mrOk without showing anything.
TfrxTXTExport::DialogHandler& OptionsDialog() {
  static TfrxTXTExport::DialogHandler handler;
  return handler;
}
// Holds the printer dialog that AfterExport consults before printing. While it is empty, printing
// goes ahead without asking.
TfrxTXTExport::DialogHandler& PrinterInitDialog() {
  static TfrxTXTExport::DialogHandler handler;
  return handler;
}

long long RoundEven(long double v) { return std::llrint(v); }

// Each integer becomes one char, in order. The result is the on or off sequence stored for a
// printer command.
AnsiString Bytes(std::initializer_list<int> bytes) {
  AnsiString s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

// A screen larger than this is a damaged page: the grid would not fit memory.
constexpr long long kMaxScreenCells = 1LL << 26;

}  // namespace

// Registers the built-in printer types in a fixed order. Their indices, starting with 0 for "NONE"
// (which has no commands), are the values that SelectedPrinterType and the saved init files hold.
// While a command is disabled, its empty off sequence adds nothing to the init string.
TfrxTXTExport::TfrxTXTExport(rtl::TComponent* owner) : TfrxCustomExportFilter(owner) {
  ShowDialog = true;
  DefaultExt = vuzGet(TfrxTextId::PlainTextExtension);
  FileFilter = vuzGet(TfrxTextId::PlainTextFilter);
  SelectedPrinterType = 0;
  Copies = 1;
  RegisterPrinterType("NONE");
  const int epson = RegisterPrinterType("EPSON ESC/P2 Matrix/Stylus)");
  RegisterPrinterCommand(epson, "Reset", Bytes({0x1B, 0x40}), "");
  RegisterPrinterCommand(epson, "Normal", Bytes({0x1B, 0x78, 0x00}), "");
  RegisterPrinterCommand(epson, "Pica", Bytes({0x1B, 0x78, 0x01, 0x1B, 0x6B, 0x00}), "");
  RegisterPrinterCommand(epson, "Elite", Bytes({0x1B, 0x78, 0x01, 0x1B, 0x6B, 0x01}), "");
  RegisterPrinterCommand(epson, "Condensed", Bytes({0x0F}), Bytes({0x12}));
  RegisterPrinterCommand(epson, "Bold", Bytes({0x1B, 0x47}), Bytes({0x1B, 0x48}));
  RegisterPrinterCommand(epson, "Italic", Bytes({0x1B, 0x34}), Bytes({0x1B, 0x35}));
  RegisterPrinterCommand(epson, "Wide", Bytes({0x1B, 0x57, 0x01}), Bytes({0x1B, 0x57, 0x00}));
  RegisterPrinterCommand(epson, "12cpi", Bytes({0x1B, 0x4D}), Bytes({0x1B, 0x50}));
  RegisterPrinterCommand(epson, "Linefeed 1/8\"", Bytes({0x1B, 0x30}), "");
  RegisterPrinterCommand(epson, "Linefeed 7/72\"", Bytes({0x1B, 0x31}), "");
  RegisterPrinterCommand(epson, "Linefeed 1/6\"", Bytes({0x1B, 0x32}), "");
  const int hp = RegisterPrinterType("HP PCL (LaserJet/DeskJet)");
  RegisterPrinterCommand(hp, "Reset", Bytes({0x1B, 0x45}), "");
  RegisterPrinterCommand(hp, "Landscape orientation", Bytes({0x1B, 0x26, 0x6C, 0x31, 0x4F}),
                         Bytes({0x1B, 0x26, 0x6C, 0x30, 0x4F}));
  RegisterPrinterCommand(hp, "Italic", Bytes({0x1B, 0x28, 0x73, 0x31, 0x53}), Bytes({0x1B, 0x28, 0x73, 0x30, 0x53}));
  RegisterPrinterCommand(hp, "Bold", Bytes({0x1B, 0x28, 0x73, 0x33, 0x42}), Bytes({0x1B, 0x28, 0x73, 0x30, 0x42}));
  RegisterPrinterCommand(hp, "Draft EconoMode", Bytes({0x1B, 0x28, 0x73, 0x31, 0x51}),
                         Bytes({0x1B, 0x28, 0x73, 0x32, 0x51}));
  RegisterPrinterCommand(hp, "Condenced", Bytes({0x1B, 0x28, 0x73, 0x31, 0x32, 0x48, 0x1B, 0x26, 0x6C, 0x38, 0x44}),
                         Bytes({0x1B, 0x28, 0x73, 0x31, 0x30, 0x48}));
  const int canon = RegisterPrinterType("CANON/IBM (Matrix)");
  RegisterPrinterCommand(canon, "Reset", Bytes({0x1B, 0x40}), "");
  RegisterPrinterCommand(canon, "Normal", Bytes({0x1B, 0x78, 0x00}), "");
  RegisterPrinterCommand(canon, "Pica", Bytes({0x1B, 0x30, 0x49}), "");
  RegisterPrinterCommand(canon, "Elite", Bytes({0x1B, 0x38, 0x49}), "");
  RegisterPrinterCommand(canon, "Condensed", Bytes({0x0F}), Bytes({0x12}));
  RegisterPrinterCommand(canon, "Bold", Bytes({0x1B, 0x47}), Bytes({0x1B, 0x48}));
  RegisterPrinterCommand(canon, "Italic", Bytes({0x1B, 0x34}), Bytes({0x1B, 0x35}));
  RegisterPrinterCommand(canon, "12cpi", Bytes({0x1B, 0x4D}), Bytes({0x1B, 0x50}));
}

TfrxTXTExport::~TfrxTXTExport() = default;

void TfrxTXTExport::SetDialogHandler(DialogHandler handler) { OptionsDialog() = std::move(handler); }
void TfrxTXTExport::SetPrinterDialogHandler(DialogHandler handler) { PrinterInitDialog() = std::move(handler); }

AnsiString TfrxTXTExport::GetDescription() const { return vuzResources().Get("TextExport"); }

int TfrxTXTExport::ShowModal() {
  if (!ShowDialog || !OptionsDialog()) return rtl::mrOk;
  return OptionsDialog()(*this);
}

// ---------------------------------------------------------------- printer types

int TfrxTXTExport::RegisterPrinterType(const AnsiString& name) {
  // Types live in a fixed array of kMaxPrinterTypes slots. The slot is reset before it is named,
  // and the returned index is what RegisterPrinterCommand and SelectedPrinterType refer to.
  if (PrinterTypesCount >= kMaxPrinterTypes) throw rtl::Exception(vuzOwnText("zrPrinterTypesMany"));
  TfrxTXTPrinterType& type = PrinterTypes[PrinterTypesCount];
  type = TfrxTXTPrinterType{};
  type.Name = name;
  return PrinterTypesCount++;
}

void TfrxTXTExport::RegisterPrinterCommand(int typeIndex, const AnsiString& name, const AnsiString& on,
                                           const AnsiString& off) {
  if (typeIndex < 0 || typeIndex >= PrinterTypesCount) throw rtl::Exception(vuzOwnText("zrPrinterTypeUnknown"));
  TfrxTXTPrinterType& type = PrinterTypes[typeIndex];
  if (type.CommandsCount >= kMaxPrinterCommands) throw rtl::Exception(vuzOwnText("zrPrinterCommandsMany"));
  // Commands start disabled. Their registration order is both the order of the per-command lines
  // in an init file and the order of their sequences in InitString.
  type.Commands[type.CommandsCount++] = TfrxTXTPrinterCommand{name, on, off, false};
}

// With no registered types, the current InitString is kept untouched. Otherwise it is rebuilt from
// the selected type, each command adding its on sequence when enabled and its off sequence when
// not. A selection out of range leaves it empty.
void TfrxTXTExport::MakeInitString() {
  if (PrinterTypesCount <= 0) return;
  InitString.clear();
  if (SelectedPrinterType < 0 || SelectedPrinterType >= PrinterTypesCount) return;
  const TfrxTXTPrinterType& type = PrinterTypes[SelectedPrinterType];
  for (int i = 0; i < type.CommandsCount; ++i)
    InitString += type.Commands[i].Enabled ? type.Commands[i].SequenceOn : type.Commands[i].SequenceOff;
}

void TfrxTXTExport::LoadPrinterInit(const AnsiString& fileName) {
  rtl::TFileStream file(fileName, rtl::fmOpenRead);
  // At most 1 MiB of the file is read. An empty file yields no lines, so it fails the number check
  // below.
  AnsiString bytes(static_cast<std::size_t>(std::min<std::int64_t>(file.Size(), 1 << 20)), '\0');
  if (!bytes.empty()) file.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  std::vector<AnsiString> lines;
  AnsiString line;
  // Splits on LF and drops every CR, so CRLF and LF files parse alike. A last line without a
  // newline is kept by the check after the loop.
  for (char c : bytes) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  int type = 0;
  // The dialog shows the refusal to the user: in Russian, naming the file.
  if (!rtl::TryStrToInt(lines.empty() ? AnsiString() : lines[0], type))
    throw rtl::Exception("Файл "_cp + fileName + ": первая строка должна быть номером типа принтера"_cp);
  // An index outside the registered types would read past them.
  if (type < 0 || type >= PrinterTypesCount)
    throw rtl::Exception("Файл "_cp + fileName + ": неизвестный тип принтера "_cp + std::to_string(type));
  SelectedPrinterType = type;
  TfrxTXTPrinterType& t = PrinterTypes[type];
  // Line i+1 sets command i: "True" anywhere in the line enables it, and anything else disables
  // it. Commands beyond the last line keep their current state.
  for (int i = 0; i < t.CommandsCount && i + 1 < static_cast<int>(lines.size()); ++i)
    t.Commands[i].Enabled = lines[i + 1].find("True") != AnsiString::npos;
  MakeInitString();
}

void TfrxTXTExport::SavePrinterInit(const AnsiString& fileName) const {
  // Writes the layout LoadPrinterInit reads: the type's number, then "True" or "False" per
  // command, each ending in CRLF. An out-of-range selection writes only the number.
  AnsiString text = std::to_string(SelectedPrinterType) + "\r\n";
  if (SelectedPrinterType >= 0 && SelectedPrinterType < PrinterTypesCount) {
    const TfrxTXTPrinterType& t = PrinterTypes[SelectedPrinterType];
    for (int i = 0; i < t.CommandsCount; ++i) text += t.Commands[i].Enabled ? "True\r\n" : "False\r\n";
  }
  rtl::SaveFileAtomically(fileName, text);
}

// ---------------------------------------------------------------- the export

void TfrxTXTExport::ClearPage() {
  // Drops the collected objects and both edge lists, raw and rounded. It runs at the start and
  // after every page, so one page's edges never shape the next page's grid.
  objects_.clear();
  xs_.clear();
  ys_.clear();
  xsRounded_.clear();
  ysRounded_.clear();
}

bool TfrxTXTExport::Start() {
  vuzSettleExportFileName(*this, vuzGet(TfrxTextId::TextExtension));
  ClearPage();
  out_.clear();
  started_ = false;
  // Without a file name or a target stream the export does not start. Since started_ then stays
  // false, Finish writes nothing.
  if (FileName.empty() && !Stream) return false;
  started_ = true;
  if (!PreviewMode && !InitString.empty()) WriteBytes(InitString);
  return true;
}

void TfrxTXTExport::StartPage(TfrxComponent* /*page*/, int /*index*/) {
  // Resets the page extent that sizes the screen, and the statistics. MaxLineLength and LinesCount
  // therefore describe only the page finished last.
  maxRight_ = maxBottom_ = 0;
  MaxLineLength = LinesCount = 0;
}

void TfrxTXTExport::AddEdge(std::vector<long double>& list, std::vector<long long>& rounded, long double value) {
  const long long r = RoundEven(value);
  // Only the last 100 rounded edges are searched, which bounds the cost per edge; an equal edge
  // older than that is added again. Example: after 10.4 (rounded 10), a later 10.2 also rounds to
  // 10 and is skipped while 10 is among the last 100.
  const std::size_t from = rounded.size() > 100 ? rounded.size() - 100 : 0;
  if (std::find(rounded.begin() + static_cast<std::ptrdiff_t>(from), rounded.end(), r) != rounded.end()) return;
  list.push_back(value);
  rounded.push_back(r);
}

void TfrxTXTExport::ExportObject(TfrxComponent* object) {
  // Each absolute position walks up the parents: read once.
  const long double left = object->GetAbsLeft(), top = object->GetAbsTop();
  const long double width = object->Width(), height = object->Height();
  // The kind test first: a cast that fails walks the whole class graph.
  auto* memo = object->IsKind(TfrxComponent::ckCustomMemoView) ? dynamic_cast<TfrxCustomMemoView*>(object) : nullptr;
  // Only memos with at least one text line or a frame become page objects. Every object, memo or
  // not, still widens the page extent at the end of this method.
  if (memo) {
    const unsigned frame = memo->Frame() ? memo->Frame()->Typ() : 0;
    if (memo->Memo()->Count() > 0 || frame != 0) {
      PageObject o;
      WideString text = memo->Text();
      if (StripHTMLTags) {
        TfrxMemoView copy(nullptr);
        copy.Assign(memo);
        // With StripHTMLTags, the text comes from WrapText(false) on a temporary TfrxMemoView
        // copy; the report's memo is left unchanged.
        text = copy.WrapText(false);
      }
      AnsiString ansi = rtl::WideToAnsi(text);
      ansi.erase(std::remove(ansi.begin(), ansi.end(), '\x01'), ansi.end());
      // A tab is a blank on the grid, as the preview draws it: kept, it moved
      // the rest of its row to the viewer's next tab stop, off the columns.
      std::replace(ansi.begin(), ansi.end(), '\t', ' ');
      // Exactly one trailing CRLF is dropped, so the memo's final line break does not produce an
      // extra empty row.
      if (ansi.size() >= 2 && ansi.compare(ansi.size() - 2, 2, "\r\n") == 0) ansi.resize(ansi.size() - 2);
      o.text = std::move(ansi);
      // This is the wide text's length before conversion. It is used only as the last tiebreak
      // when objects share a position.
      o.textLength = static_cast<int>(text.size());
      o.left = left;
      o.top = top;
      o.width = width;
      o.height = height;
      // No line characters where the preview draws no frame: a frame of width
      // 0 or of no colour has its sides but no line.
      const TfrxFrame* f = memo->Frame();
      o.frame = f && (f->Width() == 0 || f->Color() == gfx::clTransparent) ? 0 : frame;
      o.vAlign = memo->VAlign();
      o.hAlign = memo->HAlign();
      // Provisional: FinishPage overwrites it with the object's place in the position order.
      o.order = static_cast<int>(objects_.size());
      objects_.push_back(std::move(o));
      // Both edges on each axis feed the grid, so neighbouring objects whose edges round alike
      // fall into the same column or row index.
      AddEdge(xs_, xsRounded_, left);
      AddEdge(xs_, xsRounded_, left + width);
      AddEdge(ys_, ysRounded_, top);
      AddEdge(ys_, ysRounded_, top + height);
    }
  }
  maxRight_ = std::max(maxRight_, left + width);
  maxBottom_ = std::max(maxBottom_, top + height);
}

void TfrxTXTExport::WriteBytes(std::string_view bytes) { out_ += bytes; }

void TfrxTXTExport::WriteLine(const AnsiString& line) {
  if (!line.empty()) {
    out_ += line;
    out_ += "\r\n";
    MaxLineLength = std::max(MaxLineLength, static_cast<int>(line.size()));
    ++LinesCount;
  } else if (EmptyLines) {
    WriteBytes("\r\n");
    ++LinesCount;
  }
}

void TfrxTXTExport::FinishPage(TfrxComponent* /*page*/, int /*index*/, bool /*completed*/) {
  // Sorting the raw edges makes their rounded copies non-decreasing, which the binary search in
  // the cell lambda needs.
  std::sort(xs_.begin(), xs_.end());
  std::sort(ys_.begin(), ys_.end());
  // Sorted edges round to sorted values: the cells below search those.
  auto roundAll = [](const std::vector<long double>& list, std::vector<long long>& rounded) {
    rounded.resize(list.size());
    std::transform(list.begin(), list.end(), rounded.begin(), RoundEven);
  };
  roundAll(xs_, xsRounded_);
  roundAll(ys_, ysRounded_);
  // The objects are ordered through their indices: moving the objects
  // themselves, texts and all, cost more than the rest of the page.
  std::vector<std::size_t> order(objects_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Orders by top, then left, then shorter text first. Objects equal on all three keep the order
  // in which they were exported.
  std::stable_sort(order.begin(), order.end(), [this](std::size_t ia, std::size_t ib) {
    const PageObject &a = objects_[ia], &b = objects_[ib];
    if (a.top != b.top) return a.top < b.top;
    if (a.left != b.left) return a.left < b.left;
    return a.textLength < b.textLength;
  });
  // The first edge that rounds as the value does (0 when none does).
  auto cell = [](const std::vector<long long>& rounded, long double value) {
    const long long r = RoundEven(value);
    const auto at = std::lower_bound(rounded.begin(), rounded.end(), r);
    // The rounded list can still hold repeats, because AddEdge only checks recent edges;
    // lower_bound finds the first, so equal edges give one index. Example: with [0, 70, 140], left
    // 70.3 rounds to 70 and gets index 1, while 35 is absent and gets 0.
    return at != rounded.end() && *at == r ? static_cast<int>(at - rounded.begin()) : 0;
  };
  for (std::size_t i = 0; i < order.size(); ++i) {
    PageObject& o = objects_[order[i]];
    o.column = cell(xsRounded_, o.left);
    o.row = cell(ysRounded_, o.top);
    o.order = static_cast<int>(i);
  }
  // Every object is drawn, in the order of its cell (row, then column), and
  // objects sharing a cell or sorted against the cells in list order.
  std::stable_sort(order.begin(), order.end(), [this](std::size_t ia, std::size_t ib) {
    const PageObject &a = objects_[ia], &b = objects_[ib];
    if (a.row != b.row) return a.row < b.row;
    return a.column < b.column;
  });

  // Columns = round(ScaleWidth·maxRight/7)+10 and rows = round(ScaleHeight·maxBottom/8)+2.
  // Example: an extent of 700 by 800 at scale 1 gives 110 by 102 cells, and an empty page still
  // gives 10 by 2.
  const long long width = RoundEven(ScaleWidth * maxRight_ / kColumnPixels) + 10;
  const long long height = RoundEven(ScaleHeight * maxBottom_ / kRowPixels) + 2;
  // The product is taken in long long and checked before the screen is allocated. Sizes that are
  // not positive, or larger than 2^26 cells, raise instead of drawing.
  if (width <= 0 || height <= 0 || width * height > kMaxScreenCells)
    throw rtl::Exception("Страница слишком велика для текстового экспорта"_cp);
  TfrxTextScreen screen(static_cast<int>(width), static_cast<int>(height),
                        ChooseFrameSet(CustomFrameSet, Pseudogrpahic), OEMCodepage);
  for (std::size_t index : order) {
    const PageObject& o = objects_[index];
    // Positions and sizes scale like the screen: left 70 and width 140 at scale 1 give column 10
    // and 20 columns. Alignments other than bottom or center (right or center) fall back to top
    // (left).
    const auto x = static_cast<int>(RoundEven(ScaleWidth * o.left / kColumnPixels));
    const auto y = static_cast<int>(RoundEven(ScaleHeight * o.top / kRowPixels));
    const auto dx = static_cast<int>(RoundEven(ScaleWidth * o.width / kColumnPixels));
    const auto dy = static_cast<int>(RoundEven(ScaleHeight * o.height / kRowPixels));
    const auto v = o.vAlign == vaBottom   ? TfrxTextScreen::vaBottom
                   : o.vAlign == vaCenter ? TfrxTextScreen::vaCenter
                                          : TfrxTextScreen::vaTop;
    const auto h = o.hAlign == haRight    ? TfrxTextScreen::haRight
                   : o.hAlign == haCenter ? TfrxTextScreen::haCenter
                                          : TfrxTextScreen::haLeft;
    screen.DrawMemo(x, y, dx, dy, o.text, o.frame, Borders, v, h, OEMCodepage);
  }
  // WriteLine skips empty lines unless EmptyLines is set. With PageBreaks each page ends in a form
  // feed; otherwise Finish adds a single one at the very end.
  for (const AnsiString& line : screen.Flush(Borders, LeadSpaces)) WriteLine(line);
  if (PageBreaks) WriteBytes("\x0C");
  ClearPage();
}

void TfrxTXTExport::Finish(bool completed) {
  // After a failed or stopped run no file is written.
  if (!completed || !started_) {
    out_.clear();
    return;
  }
  // Cleared first, so a repeated Finish finds started_ false and writes nothing.
  started_ = false;
  if (!PageBreaks && !PreviewMode) WriteBytes("\x0C");
  std::string bytes;
  // The swap hands the buffer over and leaves out_ empty for the next run.
  bytes.swap(out_);
  // With a target stream the bytes go there and no printing follows. Only a file export is saved
  // atomically and passed on to AfterExport.
  if (Stream) {
    if (!bytes.empty()) Stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    return;
  }
  rtl::SaveFileAtomically(FileName, bytes);
  AfterExport(FileName);
}

// ---------------------------------------------------------------- printing

void TfrxTXTExport::SpoolFile(const AnsiString& fileName) {
  preview::TfrxCustomPrinter* printer = preview::vuzPrinters().GetCurrentPrinter();
  // With no current printer the file is silently not printed.
  if (!printer) return;
  printer->Title = JobTitle(fileName);
  printer->BeginRAWDoc();
  try {
    rtl::TFileStream file(fileName, rtl::fmOpenRead);
    AnsiString block(1024, '\0');
    for (;;) {
      // Reads 1024-byte blocks, and a short read ends the loop. A file whose size is a multiple of
      // 1024 ends with one empty write, and a negative count writes nothing and also stops.
      const std::int64_t n = file.Read(block.data(), 1024);
      printer->WriteRAWDoc(block.substr(0, static_cast<std::size_t>(std::max<std::int64_t>(0, n))));
      if (n < 1024) break;
    }
  } catch (...) {
    // The job is closed on the failure path as well, before the error propagates.
    printer->EndRAWDoc();
    throw;
  }
  printer->EndRAWDoc();
  // The queue refused the job: the export is no success.
  if (!printer->LastError().empty()) throw rtl::Exception(printer->LastError());
}

AnsiString TfrxTXTExport::JobTitle(const AnsiString& fileName) const {
  // The name people know the report by, not the spooled copy's.
  if (auto* report = dynamic_cast<TfrxReport*>(Report)) {
    if (report->ReportOptions() && !report->ReportOptions()->Name.empty()) return report->ReportOptions()->Name;
    if (!report->FileName().empty()) return rtl::ExtractFileName(rtl::ToSlashes(report->FileName()));
  }
  // A temporary export file's name is never used. The spooled file's own name is the last
  // fallback.
  if (!ExportToTemp && !FileName.empty()) return rtl::ExtractFileName(rtl::ToSlashes(FileName));
  return rtl::ExtractFileName(rtl::ToSlashes(fileName));
}

void TfrxTXTExport::AfterExport(const AnsiString& fileName) {
  // Nothing is printed without PrintAfter and at least one physical printer. When the printer
  // dialog runs, any result other than 1 cancels printing.
  if (!PrintAfter || !preview::vuzPrinters().HasPhysicalPrinters()) return;
  if (PrinterDialog && PrinterInitDialog()) {
    if (PrinterInitDialog()(*this) != 1) return;
  }
  // Rebuilt here because the printer dialog may have changed the type or its commands.
  MakeInitString();
  // The printed bytes start with the printer's initialisation; the user's
  // file stays as exported, and only the temporary copy is removed.
  const AnsiString spool = vuzCreateTempFile(AnsiString());
  try {
    rtl::TFileStream source(fileName, rtl::fmOpenRead);
    std::string content(static_cast<std::size_t>(source.Size()), '\0');
    if (!content.empty()) source.ReadBuffer(content.data(), static_cast<std::int64_t>(content.size()));
    rtl::SaveFileAtomically(spool, InitString + content);
    // A Copies value below 1 still prints once. Each copy is sent as a separate RAW job of the
    // same spool file.
    for (int copy = 0; copy < std::max(1, Copies); ++copy) SpoolFile(spool);
  } catch (...) {
    rtl::DeleteFile(spool);
    if (ExportToTemp) rtl::DeleteFile(fileName);
    throw;
  }
  rtl::DeleteFile(spool);
  if (ExportToTemp) rtl::DeleteFile(fileName);
}

// ---------------------------------------------------------------- published properties

const rtl::TClassInfo& TfrxTXTExport::StaticClass() {
  using F = TfrxTXTExport;
  // Built once, on the first call. Each published option is exposed by name through a getter and a
  // setter lambda, and the table is chained to the base filter's class info.
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<F>("TfrxTXTExport", &TfrxCustomExportFilter::StaticClass())
          .Creatable()
          .Property(
              "ScaleWidth", [](const F& f) { return f.ScaleWidth; }, [](F& f, long double v) { f.ScaleWidth = v; })
          .Property(
              "ScaleHeight", [](const F& f) { return f.ScaleHeight; }, [](F& f, long double v) { f.ScaleHeight = v; })
          .Property(
              "Borders", [](const F& f) { return f.Borders; }, [](F& f, bool v) { f.Borders = v; })
          .Property(
              "Pseudogrpahic", [](const F& f) { return f.Pseudogrpahic; }, [](F& f, bool v) { f.Pseudogrpahic = v; })
          .Property(
              "PageBreaks", [](const F& f) { return f.PageBreaks; }, [](F& f, bool v) { f.PageBreaks = v; })
          .Property(
              "OEMCodepage", [](const F& f) { return f.OEMCodepage; }, [](F& f, bool v) { f.OEMCodepage = v; })
          .Property(
              "EmptyLines", [](const F& f) { return f.EmptyLines; }, [](F& f, bool v) { f.EmptyLines = v; })
          .Property(
              "LeadSpaces", [](const F& f) { return f.LeadSpaces; }, [](F& f, bool v) { f.LeadSpaces = v; })
          .Property(
              "PrintAfter", [](const F& f) { return f.PrintAfter; }, [](F& f, bool v) { f.PrintAfter = v; })
          .Property(
              "PrinterDialog", [](const F& f) { return f.PrinterDialog; }, [](F& f, bool v) { f.PrinterDialog = v; })
          .Property(
              "UseSavedProps", [](const F& f) { return f.UseSavedProps; }, [](F& f, bool v) { f.UseSavedProps = v; })
          .Property(
              "InitString", [](const F& f) { return f.InitString; },
              [](F& f, const AnsiString& v) { f.InitString = v; })
          .Property(
              "CustomFrameSet", [](const F& f) { return f.CustomFrameSet; },
              [](F& f, const AnsiString& v) { f.CustomFrameSet = v; })
          .Property(
              "StripHTMLTags", [](const F& f) { return f.StripHTMLTags; }, [](F& f, bool v) { f.StripHTMLTags = v; })
          .Default(false)
          .Build();
  return info;
}

}  // namespace report
