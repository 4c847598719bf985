/*
 * Supplies the printers a print run draws on: name-to-number lists for papers and bins, a canvas
 * that renders pages into an in-memory PDF, a virtual printer used when no destination exists, and
 * a system printer backed by a print destination. The system printer's Init queries the
 * destination's media, trays, duplex ability and defaults. SetPrintParams turns a page's settings
 * into pending job settings, BeginPage groups consecutive pages sharing those settings into runs,
 * and EndDoc submits the rendered PDF as one job per run. Calls go Init, then BeginDoc,
 * BeginPage/EndPage pairs, and EndDoc or Abort; raw text goes BeginRAWDoc, WriteRAWDoc, EndRAWDoc.
 * TfrxPrinters holds the list, built on first use by vuzPrinters.
 */
#include "preview/vuzPrinter.h"

#include <algorithm>
#include <cmath>

#include "platform/print/print_destinations.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/textcase.h"
#include "report/res/vuzRes.h"
#include "report/vuzUtils.h"

namespace preview {

using report::vuzResources;
using rtl::operator""_cp;

// --- named numbers --------------------------------------------------------------

int TfrxNamedNumbers::IndexOfNumber(int number) const {
  // Linear search; when several entries share a number, the first one wins, and -1 means no entry
  // has it.
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].second == number) return static_cast<int>(i);
  return -1;
}

int TfrxNamedNumbers::IndexOfName(const AnsiString& name) const {
  // Names match regardless of case (AnsiSameText); the first match wins.
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (rtl::AnsiSameText(items_[i].first, name)) return static_cast<int>(i);
  return -1;
}

// --- canvas -----------------------------------------------------------------------

TfrxPrinterCanvas::TfrxPrinterCanvas(TfrxCustomPrinter* printer, rtl::TStream& output, int dpiX, int dpiY)
    : gfx::TDocumentCanvas(output, gfx::TDocumentFormat::Pdf, dpiX, dpiY, gfx::dkPrinter), printer_(printer) {}

void TfrxPrinterCanvas::Changing() {
  gfx::TDocumentCanvas::Changing();
  // Any canvas change is followed by a font check, so a font set during drawing is brought to the
  // printer's resolution.
  UpdateFont();
}

void TfrxPrinterCanvas::UpdateFont() {
  // The printer's vertical DPI is used once known; otherwise the canvas's own.
  const int dpi = printer_ && printer_->DPIY() > 0 ? printer_->DPIY() : PixelsPerInchY();
  gfx::TFont& font = Font();
  // Setting the size again after the new resolution keeps the font's size in points, so it does
  // not shrink or grow in pixels.
  if (font.PixelsPerInch() == dpi) return;
  const int points = font.Size();
  font.SetPixelsPerInch(dpi);
  font.SetSize(points);
}

// --- base printer -------------------------------------------------------------------

TfrxCustomPrinter::TfrxCustomPrinter(const AnsiString& name, const AnsiString& port) : name_(name), port_(port) {
  // These become entry 0 of each list, which the name lookups fall back to when a name is not
  // found.
  bins_.Add(vuzResources().Get("prDefault"), DMBIN_AUTO);
  papers_.Add(vuzResources().Get("prCustom"), report::DMPAPER_USER);
  RecreateCanvas();
}

TfrxCustomPrinter::~TfrxCustomPrinter() = default;

gfx::TCanvas& TfrxCustomPrinter::PageCanvas() { return *canvas_; }

void TfrxCustomPrinter::RecreateCanvas() {
  // The old canvas writes into docStream_, so it is destroyed first; the stream is then emptied
  // and the new document starts from no bytes.
  canvas_.reset();
  docStream_.Clear();
  // Before Init has set a positive resolution, the canvas is made at 96 dpi.
  canvas_ = std::make_unique<TfrxPrinterCanvas>(this, docStream_, dpiX_ > 0 ? dpiX_ : 96, dpiY_ > 0 ? dpiY_ : 96);
  // A title naming a file (kept bytes) names the job as the file is named.
  if (!DocumentTitle().empty()) canvas_->SetTitle(rtl::NativeText(DocumentTitle()));
}

int TfrxCustomPrinter::BinNameToNumber(const AnsiString& name) const {
  // An unknown name yields entry 0's number, the automatic bin added in the constructor.
  const int i = bins_.IndexOfName(name);
  return bins_.Number(i >= 0 ? i : 0);
}

int TfrxCustomPrinter::PaperNameToNumber(const AnsiString& name) const {
  const int i = papers_.IndexOfName(name);
  return papers_.Number(i >= 0 ? i : 0);
}

AnsiString vuzPaperShownName(const TfrxCustomPrinter& printer, int index) {
  const TfrxNamedNumbers& papers = printer.Papers();
  // An index outside the list names nothing.
  if (index < 0 || index >= papers.Count()) return "";
  if (!papers.Name(index).empty()) return papers.Name(index);
  // An entry without a name is shown by its table dimensions with a millimetre suffix, or as empty
  // text when the table lacks that paper.
  long double width = 0, height = 0;
  if (!report::vuzGetPaperDimensions(papers.Number(index), width, height)) return "";
  return report::vuzFloatToStr(width) + " x " + report::vuzFloatToStr(height) + " " + "мм"_cp;
}

int vuzModeSheet(const TfrxCustomPrinter& printer, int chosen) {
  // With no sheet chosen, A4 is taken when the printer lists it, else a custom size.
  if (chosen != kNoSheet) return chosen;
  return printer.PaperIndex(report::DMPAPER_A4) >= 0 ? report::DMPAPER_A4 : report::DMPAPER_USER;
}

AnsiString vuzPrinterNameOfQueue(const std::string& queue) { return rtl::FromNativePath(queue); }

// Unlike NativePath, NativeText leaves a "\" alone: a queue's name may hold one.
std::string vuzQueueOfPrinterName(const AnsiString& name) { return rtl::NativeText(name); }

AnsiString vuzPrintMessageText(const std::string& message) { return rtl::FromNativePath(message); }

// --- virtual printer ------------------------------------------------------------------

void TfrxVirtualPrinter::Init() {
  // Init runs once; later calls return at once.
  if (initialized_) return;
  dpiX_ = dpiY_ = 600;
  defPaper_ = report::DMPAPER_A4;
  defOrientation_ = poPortrait;
  defPaperWidth_ = 210;
  defPaperHeight_ = 297;
  // The virtual printer offers every paper of the table at a fixed 600 dpi.
  for (const report::TPaperInfo& p : report::vuzPaperInfo) papers_.Add(p.Name, p.Typ);
  // -1 for bin and duplex means nothing was chosen in a properties dialog.
  bin_ = -1;
  duplex_ = -1;
  RecreateCanvas();
  initialized_ = true;
}

long double vuzUsablePaperSide(long double mm, long double fallback) {
  // The negated comparison also catches NaN. Example: 0 or NaN gives the fallback; a side above
  // kLargestPaperMm is cut to it.
  if (!std::isfinite(static_cast<double>(mm)) || !(mm >= kSmallestPaperMm)) return fallback;
  return std::min(mm, kLargestPaperMm);
}

void TfrxVirtualPrinter::SetViewParams(int paperSize, long double paperWidth, long double paperHeight,
                                       TPrinterOrientation orientation) {
  paperWidth = vuzUsablePaperSide(paperWidth, 210);
  paperHeight = vuzUsablePaperSide(paperHeight, 297);
  long double w = 0, h = 0;
  // A table paper takes its table size, turned for landscape (A4 landscape: 297 x 210); any other
  // number becomes a custom paper of the given sizes.
  if (paperSize != report::DMPAPER_USER && report::vuzGetPaperDimensions(paperSize, w, h)) {
    if (orientation == poLandscape) std::swap(w, h);
    paperWidth = w;
    paperHeight = h;
  } else {
    paperSize = report::DMPAPER_USER;
  }
  orientation_ = orientation;
  paper_ = paperSize;
  paperWidth_ = paperWidth;
  paperHeight_ = paperHeight;
  // The virtual printer always reports 5 mm margins.
  leftMargin_ = topMargin_ = rightMargin_ = bottomMargin_ = 5;
}

void TfrxVirtualPrinter::SetPrintParams(int paperSize, long double paperWidth, long double paperHeight,
                                        TPrinterOrientation orientation, int binNo, int, int) {
  SetViewParams(paperSize, paperWidth, paperHeight, orientation);
  bin_ = binNo;
}

// --- trays ------------------------------------------------------------------------------

int vuzBinOfTray(const std::string& keyword, int position) {
  static const std::pair<const char*, int> kKnown[] = {
      {"auto", DMBIN_AUTO},         {"top", DMBIN_UPPER},
      {"main", DMBIN_UPPER},        {"bottom", DMBIN_LOWER},
      {"middle", DMBIN_MIDDLE},     {"manual", DMBIN_MANUAL},
      {"envelope", DMBIN_ENVELOPE}, {"large-capacity", DMBIN_LARGECAPACITY}};
  for (const auto& [name, bin] : kKnown)
    if (keyword == name) return bin;
  // "tray-N" with one to three digits gives DMBIN_USER + N, e.g. "tray-2" gives DMBIN_USER + 2;
  // the length cap keeps std::stoi in range.
  if (keyword.rfind("tray-", 0) == 0 && keyword.size() > 5 &&
      std::all_of(keyword.begin() + 5, keyword.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
      keyword.size() < 9)
    return DMBIN_USER + std::stoi(keyword.substr(5));
  // Any other keyword gets a number from its place in the destination's tray list, so distinct
  // unknown trays get distinct bins.
  return 2 * DMBIN_USER + position;
}

// --- system printer -----------------------------------------------------------------------

void TfrxPrinter::Init() {
  if (initialized_) return;
  print::TDestination dest;
  std::string error;
  // On failure initialized_ stays false, so the next Init queries again.
  if (!print::QueryDestination(vuzQueueOfPrinterName(name_), dest, error)) return;  // stays uninitialized

  // Without reported resolutions, 300 dpi is assumed, and the vertical follows the horizontal.
  dpiX_ = dest.DpiX > 0 ? dest.DpiX : 300;
  dpiY_ = dest.DpiY > 0 ? dest.DpiY : dpiX_;
  media_.clear();
  for (const print::TMedia& m : dest.Media) {
    const int paper = report::vuzFindPaperNumber(m.WidthMM, m.HeightMM);
    media_.push_back({m.Name, paper, m.WidthMM, m.HeightMM, m.LeftMM, m.TopMM, m.RightMM, m.BottomMM});
    // Media that match no table paper are kept for sizing and margins but are not offered by name.
    if (paper != report::DMPAPER_USER) papers_.Add(rtl::FromNativeText(m.DisplayName), paper);
  }
  trays_.clear();
  for (std::size_t i = 0; i < dest.Trays.size(); ++i) {
    const int bin = vuzBinOfTray(dest.Trays[i].Keyword, static_cast<int>(i));
    trays_.emplace_back(dest.Trays[i].Keyword, bin);
    // The automatic tray is left out of bins_, since entry 0 already stands for it.
    if (bin != DMBIN_AUTO) bins_.Add(rtl::FromNativeText(dest.Trays[i].DisplayName), bin);
  }
  canDuplex_ = dest.CanDuplex;
  defaultSides_ = dest.DefaultSides;
  settings_ = dest.Settings;
  port_ = rtl::FromNativeText(dest.Device);
  defDuplex_ = defaultSides_ == print::kTwoSidedLongEdge    ? DMDUP_VERTICAL
               : defaultSides_ == print::kTwoSidedShortEdge ? DMDUP_HORIZONTAL
                                                            : DMDUP_SIMPLEX;
  // The default tray keyword is first mapped by vuzBinOfTray, then replaced by the number already
  // given to a listed tray of that keyword.
  defBin_ = dest.DefaultTray.empty() ? DMBIN_AUTO : vuzBinOfTray(dest.DefaultTray, 0);
  for (const auto& [keyword, bin] : trays_)
    if (keyword == dest.DefaultTray) defBin_ = bin;

  const TfrxMediaEntry* def = nullptr;
  // The last media with the default keyword wins; failing that, the first media listed.
  for (const TfrxMediaEntry& m : media_)
    if (m.Keyword == dest.DefaultMedia) def = &m;
  if (!def && !media_.empty()) def = &media_.front();
  if (def) {
    ApplyMedia(*def, poPortrait);
    defPaper_ = def->Paper;
  } else {
    // A destination that names no media: A4 without margins.
    const TfrxMediaEntry a4{"iso_a4_210x297mm", report::DMPAPER_A4, 210, 297, 0, 0, 0, 0};
    ApplyMedia(a4, poPortrait);
    defPaper_ = report::DMPAPER_A4;
  }
  paper_ = defPaper_;
  // The defaults record the size the default media produced.
  defPaperWidth_ = paperWidth_;
  defPaperHeight_ = paperHeight_;
  defOrientation_ = poPortrait;
  orientation_ = poPortrait;
  bin_ = -1;
  duplex_ = -1;
  RecreateCanvas();
  initialized_ = true;
}

// First media entry carrying that paper number, or null.
const TfrxPrinter::TfrxMediaEntry* TfrxPrinter::MediaOfPaper(int paperNo) const {
  for (const TfrxMediaEntry& m : media_)
    if (m.Paper == paperNo) return &m;
  return nullptr;
}

void TfrxPrinter::ApplyMedia(const TfrxMediaEntry& m, TPrinterOrientation orientation) {
  // Sizes and margins are whole millimetres, as the device reports them,
  // except a paper of the table: it keeps its exact size (Letter is
  // 215.9 x 279.4 mm, 612 x 792 pt), turned the way the device has it.
  auto mm = [](long double v) { return static_cast<long double>(rtl::Round(static_cast<double>(v))); };
  paperWidth_ = mm(m.Width);
  paperHeight_ = mm(m.Height);
  long double w = 0, h = 0;
  if (m.Paper != report::DMPAPER_USER && report::vuzGetPaperDimensions(m.Paper, w, h)) {
    // The table size is turned to match the device's entry: a table Letter of 215.9 x 279.4
    // against a device 279 x 216 becomes 279.4 x 215.9.
    if ((w > h) != (m.Width > m.Height)) std::swap(w, h);
    paperWidth_ = w;
    paperHeight_ = h;
  }
  leftMargin_ = mm(m.Left);
  topMargin_ = mm(m.Top);
  rightMargin_ = mm(m.Right);
  bottomMargin_ = mm(m.Bottom);
  // Example: margins left 3, top 5, right 4, bottom 6 become left 5, top 4, right 6, bottom 3,
  // with width and height swapped.
  if (orientation == poLandscape) {
    // The paper turns a quarter anticlockwise: the left margin goes to the bottom.
    std::swap(paperWidth_, paperHeight_);
    const long double l = leftMargin_, t = topMargin_, r = rightMargin_, b = bottomMargin_;
    leftMargin_ = t;
    bottomMargin_ = l;
    rightMargin_ = b;
    topMargin_ = r;
  }
}

void TfrxPrinter::SetViewParams(int paperSize, long double paperWidth, long double paperHeight,
                                TPrinterOrientation orientation) {
  // A page's own size may be anything a file held: the sheet, its margins
  // and the custom paper asked of the queue are worked out from a size the
  // device can take.
  paperWidth = vuzUsablePaperSide(paperWidth, 210);
  paperHeight = vuzUsablePaperSide(paperHeight, 297);
  // The custom size first takes A4's sheet and margins through the recursive call (its 0 sizes
  // fall back to 210 x 297), then overrides the size.
  if (paperSize == report::DMPAPER_USER) {
    SetViewParams(report::DMPAPER_A4, 0, 0, orientation);
    paperWidth_ = paperWidth;
    paperHeight_ = paperHeight;
  } else if (const TfrxMediaEntry* m = MediaOfPaper(paperSize)) {
    ApplyMedia(*m, orientation);
  } else {
    long double w = 0, h = 0;
    // A number not in the table uses the page's own cleaned sizes.
    if (!report::vuzGetPaperDimensions(paperSize, w, h)) {
      w = paperWidth;
      h = paperHeight;
    }
    // A paper the device does not list keeps the margins of the current one.
    const TfrxMediaEntry table{"", paperSize, w, h, 0, 0, 0, 0};
    // Margins are saved and restored around ApplyMedia, which would otherwise zero them.
    const long double l = leftMargin_, t = topMargin_, r = rightMargin_, b = bottomMargin_;
    ApplyMedia(table, orientation);
    leftMargin_ = l;
    topMargin_ = t;
    rightMargin_ = r;
    bottomMargin_ = b;
  }
  paper_ = paperSize;
  orientation_ = orientation;
}

std::string TfrxPrinter::TrayOfBin(int binNo) const {
  // Automatic means no tray is named, leaving the choice to the queue.
  if (binNo == DMBIN_AUTO) return {};
  for (const auto& [keyword, bin] : trays_)
    if (bin == binNo) return keyword;
  return {};
}

std::string TfrxPrinter::SidesOfDuplex(int duplex) {
  switch (duplex) {
    case DMDUP_VERTICAL: return print::kTwoSidedLongEdge;
    case DMDUP_HORIZONTAL: return print::kTwoSidedShortEdge;
    default: return print::kOneSided;
  }
}

void TfrxPrinter::SetPrintParams(int paperSize, long double paperWidth, long double paperHeight,
                                 TPrinterOrientation orientation, int binNo, int duplex, int copies) {
  paperWidth = vuzUsablePaperSide(paperWidth, 210);
  paperHeight = vuzUsablePaperSide(paperHeight, 297);
  SetViewParams(paperSize, paperWidth, paperHeight, orientation);
  TfrxJobSettings s;
  if (paperSize == report::DMPAPER_USER) {
    // A self-describing custom size: what the sheet measures in portrait.
    const long double w = orientation == poLandscape ? paperHeight : paperWidth;
    const long double h = orientation == poLandscape ? paperWidth : paperHeight;
    const std::string size = rtl::FloatToStr(static_cast<double>(rtl::Round(static_cast<double>(w) * 10) / 10.0)) +
                             "x" + rtl::FloatToStr(static_cast<double>(rtl::Round(static_cast<double>(h) * 10) / 10.0));
    std::string dotted = size;
    std::replace(dotted.begin(), dotted.end(), ',', '.');
    s.Media = "custom_" + dotted + "mm_" + dotted + "mm";
  } else if (const TfrxMediaEntry* m = MediaOfPaper(paperSize)) {
    s.Media = m->Keyword;
  }
  // Automatic: the bin chosen in the properties dialog, else the default.
  const int bin = binNo == DMBIN_AUTO ? (bin_ != -1 ? bin_ : defBin_) : binNo;
  s.Tray = TrayOfBin(bin);
  // A page duplex setting is shifted by one into the DMDUP range; a dialog choice overrides it,
  // and a value of 4 is sent as simplex.
  int dup = duplex != dmNone ? duplex + 1 : defDuplex_;
  if (duplex_ != -1) dup = duplex_;
  if (dup == 4) dup = DMDUP_SIMPLEX;
  // A device that cannot duplex gets no sides setting at all.
  s.Sides = canDuplex_ ? SidesOfDuplex(dup) : std::string();
  s.Copies = std::max(1, copies);
  s.Collate = Collate;
  // The settings wait here and are bound to pages at the next BeginPage.
  pending_ = s;
}

void TfrxPrinter::PropertiesDlg() {
  // Without a per-printer callback, the shared handler runs, and whatever it does is left to it.
  if (!OnPropertiesDialog) {
    if (const TfrxPrinterPropertiesHandler& handler = vuzPrinterPropertiesHandler()) handler(*this);
    return;
  }
  int bin = bin_, duplex = duplex_;
  // The dialog edits copies; they are kept only when it returns true.
  if (OnPropertiesDialog(*this, bin, duplex)) {
    bin_ = bin;
    duplex_ = duplex;
  }
}

void TfrxPrinter::Choose(const std::string& keyword, const std::string& value) {
  if (keyword == "sides") {
    duplex_ = value == print::kTwoSidedLongEdge    ? DMDUP_VERTICAL
              : value == print::kTwoSidedShortEdge ? DMDUP_HORIZONTAL
                                                   : DMDUP_SIMPLEX;
  } else if (keyword == "media-source") {
    // A tray keyword not listed falls back to automatic.
    bin_ = DMBIN_AUTO;
    for (const auto& [tray, bin] : trays_)
      if (tray == value) bin_ = bin;
  } else if (keyword == "media") {
    chosenMedia_ = value;
    // Choosing a table paper also resizes the sheet, upright.
    for (const TfrxMediaEntry& m : media_)
      if (m.Keyword == value && m.Paper != report::DMPAPER_USER) SetViewParams(m.Paper, 0, 0, poPortrait);
  } else {
    // Other options are kept once per keyword; a repeat replaces the earlier value.
    auto at = std::find_if(chosen_.begin(), chosen_.end(), [&](const auto& c) { return c.first == keyword; });
    if (at != chosen_.end())
      at->second = value;
    else
      chosen_.emplace_back(keyword, value);
  }
}

std::string TfrxPrinter::Chosen(const std::string& keyword) const {
  // Sides and tray are reported only when a dialog choice is held.
  if (keyword == "sides") return duplex_ > 0 ? SidesOfDuplex(duplex_) : std::string();
  if (keyword == "media-source") return bin_ != -1 ? TrayOfBin(bin_) : std::string();
  if (keyword == "media") return chosenMedia_;
  for (const auto& [k, v] : chosen_)
    if (k == keyword) return v;
  return {};
}

void TfrxPrinter::BeginDoc() {
  // A new document forgets the previous one's job ids, error and runs.
  printing_ = true;
  lastJobs_.clear();
  lastError_.clear();
  runs_.clear();
  pagesBegun_ = 0;
  RecreateCanvas();
}

void TfrxPrinter::BeginPage() {
  TfrxJobSettings s = pending_;
  // A run starts at each change of settings: pages 1-3 on A4 and page 4 on Letter give runs
  // starting at 1 and 4.
  if (runs_.empty() || !(runs_.back().second == s)) runs_.emplace_back(pagesBegun_ + 1, s);
  ++pagesBegun_;
  // Millimetres become device dots: 210 mm at 600 dpi is 4960.6, rounded to 4961.
  auto dots = [](long double mm, int dpi) { return static_cast<int>(std::lround(mm / 25.4L * dpi)); };
  canvas_->BeginPage({dots(paperWidth_, dpiX_), dots(paperHeight_, dpiY_)});
  canvas_->UpdateFont();
}

void TfrxPrinter::EndPage() { canvas_->EndPage(); }

void TfrxPrinter::SendDocument(const std::string& bytes, bool raw) {
  // With a file name set, the bytes go to the file and no job is submitted.
  if (!FileName.empty()) {
    rtl::SaveFileAtomically(FileName, bytes);
    return;
  }
  const std::string destination = vuzQueueOfPrinterName(name_);
  const std::string title = rtl::NativeText(DocumentTitle());
  // A copy, so the raw case leaves runs_ untouched.
  std::vector<std::pair<int, TfrxJobSettings>> runs = runs_;
  if (raw) {
    // A raw document had no pages laid out: it carries only what the
    // properties dialog chose (the text export sends each copy itself).
    TfrxJobSettings s;
    s.Media = chosenMedia_;
    s.Tray = bin_ != -1 ? TrayOfBin(bin_) : std::string();
    s.Sides = canDuplex_ && duplex_ > 0 ? SidesOfDuplex(duplex_) : std::string();
    runs.assign(1, {1, s});
  } else if (runs.empty()) {
    // A document with no pages begun is sent with the pending settings.
    runs.assign(1, {1, pending_});
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    print::TJob job;
    job.Title = title;
    job.Raw = raw;
    job.Media = runs[i].second.Media;
    job.Tray = runs[i].second.Tray;
    job.Sides = runs[i].second.Sides;
    job.Copies = runs[i].second.Copies;
    job.Collate = runs[i].second.Collate;
    job.Options = chosen_;
    // Each run is sent as a job of the whole document limited to its pages: runs at 1 and 4 of 6
    // pages give "1-3" and "4-6"; a single run sends no range.
    if (runs.size() > 1) {
      const int last = i + 1 < runs.size() ? runs[i + 1].first - 1 : pagesBegun_;
      job.PageRanges = std::to_string(runs[i].first) + "-" + std::to_string(last);
    }
    std::string error;
    const int id = print::SubmitJob(destination, job, bytes, error);
    // A failed submission throws; ids of jobs already submitted stay in lastJobs_.
    if (id <= 0) throw rtl::EInOutError(vuzPrintMessageText(error));
    lastJobs_.push_back(id);
  }
}

void TfrxPrinter::EndDoc() {
  printing_ = false;
  try {
    canvas_->EndDocument();
    // A document with no pages is ended but not sent.
    if (pagesBegun_ > 0) SendDocument(docStream_.Bytes(), false);
  } catch (const rtl::Exception& e) {
    // Never raises: the caller learns of a failure through LastError.
    lastError_ = e.Message();
  }
  // The next document starts on a fresh canvas with no dialog choices of bin or duplex.
  RecreateCanvas();
  bin_ = -1;
  duplex_ = -1;
  runs_.clear();
  pagesBegun_ = 0;
}

// Unlike EndDoc, nothing is submitted and LastError is left as it was.
void TfrxPrinter::Abort() {
  printing_ = false;
  rawDoc_ = false;
  rawBuffer_.clear();
  runs_.clear();
  pagesBegun_ = 0;
  RecreateCanvas();  // the rendered pages are dropped, nothing is sent
  bin_ = -1;
  duplex_ = -1;
}

void TfrxPrinter::BeginRAWDoc() {
  rawDoc_ = true;
  rawBuffer_.clear();
  lastJobs_.clear();
  lastError_.clear();
}

void TfrxPrinter::WriteRAWDoc(const AnsiString& buffer) {
  // Text written outside a BeginRAWDoc/EndRAWDoc pair is dropped.
  if (rawDoc_) rawBuffer_ += buffer;
}

void TfrxPrinter::EndRAWDoc() {
  // A raw send failure is recorded in lastError_, as in EndDoc.
  if (!rawDoc_) return;
  rawDoc_ = false;
  try {
    SendDocument(rawBuffer_, true);
  } catch (const rtl::Exception& e) {
    lastError_ = e.Message();
  }
  rawBuffer_.clear();
}

// --- the list ------------------------------------------------------------------------------------

TfrxPrinters::TfrxPrinters() {
  FillPrinters();
  // The destination marked default is selected, else the first; with no destinations a single
  // virtual printer stands in.
  if (!printers_.empty()) {
    hasPhysicalPrinters_ = true;
    const int def = IndexOf(GetDefaultPrinter());
    SetPrinterIndex(def >= 0 ? def : 0);
  } else {
    printers_.push_back(std::make_unique<TfrxVirtualPrinter>(vuzResources().Get("prVirtual"), ""));
    hasPhysicalPrinters_ = false;
    SetPrinterIndex(0);
  }
}

TfrxPrinters::~TfrxPrinters() { Clear(); }

int TfrxPrinters::AddPrinter(std::unique_ptr<TfrxCustomPrinter> printer) {
  if (!hasPhysicalPrinters_) {
    printers_.clear();
    names_.clear();
    hasPhysicalPrinters_ = true;
  }
  names_.push_back(printer->Name());
  printers_.push_back(std::move(printer));
  return static_cast<int>(printers_.size()) - 1;
}

void TfrxPrinters::Clear() {
  printers_.clear();
  names_.clear();
}

void TfrxPrinters::FillPrinters() {
  Clear();
  std::string def;
  for (const std::string& name : print::DestinationNames(&def)) {
    const AnsiString ansi = vuzPrinterNameOfQueue(name);
    printers_.push_back(std::make_unique<TfrxPrinter>(ansi, ""));
    names_.push_back(ansi);
  }
  defaultName_ = vuzPrinterNameOfQueue(def);
}

TfrxCustomPrinter* TfrxPrinters::GetItem(int index) const {
  if (index < 0 || index >= static_cast<int>(printers_.size())) return nullptr;
  return printers_[static_cast<std::size_t>(index)].get();
}

int TfrxPrinters::IndexOf(const AnsiString& name) const {
  for (std::size_t i = 0; i < printers_.size(); ++i)
    if (rtl::AnsiSameText(printers_[i]->Name(), name)) return static_cast<int>(i);
  return -1;
}

void TfrxPrinters::SetPrinterIndex(int index) {
  // -1 selects the default printer; if its name is not found the index stays -1 and no printer is
  // initialized.
  if (index == -1) index = IndexOf(GetDefaultPrinter());
  printerIndex_ = index;
  if (TfrxCustomPrinter* p = GetItem(index)) p->Init();
}

AnsiString TfrxPrinters::GetDefaultPrinter() const { return defaultName_; }

namespace {
std::unique_ptr<TfrxPrinters>& PrinterList() {
  static std::unique_ptr<TfrxPrinters> list;
  return list;
}
}  // namespace

TfrxPrinters& vuzPrinters() {
  auto& list = PrinterList();
  // The list is built on first use; vuzResetPrinters drops it, so the next call enumerates the
  // destinations again.
  if (!list) list = std::make_unique<TfrxPrinters>();
  return *list;
}

void vuzResetPrinters() { PrinterList().reset(); }

TfrxPrinterPropertiesHandler& vuzPrinterPropertiesHandler() {
  // One handler shared by every printer, used when a printer has no OnPropertiesDialog.
  static TfrxPrinterPropertiesHandler handler;
  return handler;
}

}  // namespace preview
