/*
 * Exports a report as HTML. Start resets the previous run, settles the file name and builds the
 * object matrix and the staging folder. For each page, StartPage, ExportObject and FinishPage
 * follow in that order. ExportObject feeds views into the matrix. FinishPage either leaves them
 * there for one document or writes them out as a numbered page file (Multipage). Finish then
 * prepares the matrix, writes the single document to the stream or a staged file, and commits the
 * staging. WriteDocument turns matrix rows and cells into table rows and saves each picture
 * through SavePicture. ClearRun drops everything one run shares between these calls.
 */
#include "export/markup/vuzExportHTML.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <exception>
#include <vector>

#include "export/core/vuzExportFileName.h"
#include "export/core/vuzExportMatrix.h"
#include "export/core/vuzExportRes.h"
#include "export/core/vuzExportStaging.h"
#include "export/core/vuzMatrixFilter.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/files.h"
#include "platform/rtl/scope_guard.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/system_errors.h"
#include "platform/rtl/textcase.h"
#include "report/res/vuzRes.h"
#include "report/vuzClassPage.h"
#include "report/vuzClassReport.h"
#include "report/vuzClassView.h"
#include "report/vuzGuiHooks.h"
#include "report/vuzProgress.h"

namespace report {

using namespace rtl::literals;

namespace {

// One handler for every instance, created on first use: SetDialogHandler replaces it and ShowModal
// calls it.
TfrxHTMLExport::DialogHandler& DialogSlot() {
  static TfrxHTMLExport::DialogHandler handler;
  return handler;
}

// Rounds through double with lrint, which under the default rounding mode sends halves to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4.
long Round(long double v) { return std::lrint(static_cast<double>(v)); }

// Used for the user-editable begin, body and end lines and for the picture extension, since the
// document declares charset utf-8.
std::string Utf8(const AnsiString& s) { return rtl::AnsiToUtf8(s); }
// A 8-bit text as UTF-8, kept bytes (a title from a file named beyond 1251)
// as the characters they keep.
std::string Attr(const AnsiString& s) { return HtmlEscape(rtl::WideToUtf8(rtl::Utf8ToWide(rtl::NativeText(s)))); }
// A link to a file the export wrote: the names as the file system has them,
// in the form a URL's path takes.
std::string Link(const AnsiString& path) { return HtmlEscape(UrlPath(rtl::NativeText(path))); }

// A long long needs at most 20 characters (19 digits and a sign), so 24 always fits; appends
// without a temporary string inside the row loop.
void AppendInt(std::string& out, long long value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// Takes a copy and turns every backslash into a slash, so folder prefixes and page names read as
// URL paths.
AnsiString ReverseSlash(AnsiString s) {
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

}  // namespace

// The document being written: lines collect in a buffer that goes to the
// stream in large pieces.
struct TfrxHTMLExport::Writer {
  // Holds the stream by reference and does not own it.
  explicit Writer(rtl::TStream& s) : stream(s) {}
  // The destructor does not flush: text still in the buffer is lost unless Flush is called, so
  // every caller here calls Flush after WriteDocument.
  ~Writer() = default;
  void Ln(std::string_view text) {
    buffer += text;
    EndLine();
  }
  // Ends the line written straight into the buffer.
  void EndLine() {
    // Lines end in CRLF; once the buffer holds 1 MiB (1 << 20 bytes) it is written out and
    // emptied.
    buffer += "\r\n";
    if (buffer.size() >= (1u << 20)) Flush();
  }
  void Flush() {
    if (!buffer.empty()) stream.WriteBuffer(buffer.data(), static_cast<std::int64_t>(buffer.size()));
    buffer.clear();
  }
  rtl::TStream& stream;
  // Public so WriteDocument can append a row's cells straight into it and then call EndLine.
  std::string buffer;
};

// ---------------------------------------------------------------- filter

TfrxHTMLExport::TfrxHTMLExport(rtl::TComponent* owner) : TfrxCustomExportFilter(owner) {
  vuzLoadExportResources();
  // Default head lines; HTMLDocumentBegin is a published list, so a user may replace them.
  // WriteDocument writes them before the title.
  HTMLDocumentBegin.Add("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">");
  HTMLDocumentBegin.Add("<html><head>");
  HTMLDocumentBegin.Add("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">");
  HTMLDocumentBegin.Add("<meta name=\"Generator\" content=\"Zarnik report engine\">");
  HTMLDocumentEnd.Add("</body></html>");
  ShowDialog = true;
  FileFilter = vuzGet(TfrxTextId::HtmlFilter);
  DefaultExt = vuzGet(TfrxTextId::HtmlExtension);
  CreatedFiles = std::make_unique<rtl::TStringList>();
}

TfrxHTMLExport::~TfrxHTMLExport() = default;

AnsiString TfrxHTMLExport::GetDescription() const {
  vuzLoadExportResources();
  return vuzResources().Get("HTMLexport");
}

void TfrxHTMLExport::SetDialogHandler(DialogHandler handler) { DialogSlot() = std::move(handler); }

// Writing to a stream, or with no handler installed, shows nothing and answers OK.
int TfrxHTMLExport::ShowModal() {
  if (Stream || !DialogSlot()) return rtl::mrOk;
  return DialogSlot()(*this);
}

AnsiString TfrxHTMLExport::ReportFileName() const {
  auto* report = dynamic_cast<TfrxReport*>(Report);
  return report ? report->FileName() : AnsiString();
}

// The report options' name when it is non-empty, otherwise the report file's name without folder
// and extension: "C:\rep\sales.fr3" gives "sales".
AnsiString TfrxHTMLExport::Title() const {
  auto* report = dynamic_cast<TfrxReport*>(Report);
  if (report && report->ReportOptions() && !report->ReportOptions()->Name.empty()) return report->ReportOptions()->Name;
  return rtl::ChangeFileExt(rtl::ExtractFileName(rtl::ToSlashes(ReportFileName())), "");
}

// Prefix of picture and page-file names. "page.html" gives "page.", so pictures sit beside the
// page as "page.img0.png", or "page.files/" for a subfolder.
AnsiString TfrxHTMLExport::PicsLeaf() const {
  const AnsiString base = rtl::ExtractFileName(rtl::ToSlashes(FileName));
  return PicsInSameFolder ? rtl::ChangeFileExt(base, ".") : rtl::ChangeFileExt(base, ".files") + "/";
}

// Prefix the document's links use. PicsInSameFolder wins first. Multipage and Navigator give an
// empty prefix because their documents are written inside the pictures folder. AbsLinks puts the
// document's own folder before the subfolder name.
AnsiString TfrxHTMLExport::PicsFolderRel() const {
  const AnsiString name = rtl::ToSlashes(FileName);
  const AnsiString base = rtl::ExtractFileName(name);
  if (PicsInSameFolder) return rtl::ChangeFileExt(base, ".");
  if (Multipage) return AnsiString();
  if (AbsLinks) return rtl::ExtractFilePath(name) + rtl::ChangeFileExt(base, ".files") + "/";
  if (Navigator) return AnsiString();
  return rtl::ChangeFileExt(base, ".files") + "/";
}

// Computed the same way as PicsLeaf.
AnsiString TfrxHTMLExport::FrameFolder() const {
  const AnsiString base = rtl::ExtractFileName(rtl::ToSlashes(FileName));
  return PicsInSameFolder ? rtl::ChangeFileExt(base, ".") : rtl::ChangeFileExt(base, ".files") + "/";
}

bool TfrxHTMLExport::Start() {
  vuzLoadExportResources();
  // Clears what a previous or unfinished run left before any setting of this run is applied.
  ClearRun();
  if (ExportToTemp) {
    OpenAfterExport = Navigator = Multipage = Background = false;
    // The pictures go into a folder of the run's own: beside the page in
    // the shared folder, under names of their own, they would write over
    // any file of those names there.
    ExportPictures = true;
    PicsInSameFolder = false;
  }
  vuzSettleExportFileName(*this, DefaultExt);
  // Runs after the name is settled, because the folder is named from FileName and claiming may
  // replace FileName.
  if (ExportToTemp && !FileName.empty()) ClaimTemporaryPicturesFolder();
  // Neither a file nor a stream: nothing to export, so the run is refused.
  if (FileName.empty() && !Stream) {
    CreatedFiles->Clear();
    return false;
  }
  // A stream receives one document alone; pictures, page files and a navigator would need files
  // beside it.
  if (Stream) Multipage = ExportPictures = Navigator = false;
  pageCount_ = pictureCount_ = 0;
  auto* report = dynamic_cast<TfrxReport*>(Report);
  matrix_ = std::make_unique<TfrxIEMatrix>(UseFileCache,
                                           report && report->EngineOptions() ? report->EngineOptions()->TempDir : "");
  TfrxIEMatrix& m = *matrix_;
  m.SourceReport = Report;
  // The matrix shows its own progress only for a single document; Finish drives a bar of its own.
  m.ShowProgress = ShowProgress && !Multipage;
  m.Inaccuracy = 0.5L;
  m.RotatedAsPicture = true;
  m.FrameOptimization = true;
  m.Background = Background;
  m.BackgroundAsPicture = false;
  m.ExportNotPrintable = ExportNotPrintable;
  m.KeepRichText = m.RichAsPlainText = true;
  m.EmptyLines = EmptyLines;
  // Pictures and page files need a folder to go to; a stream gets the
  // document alone.
  if (!Stream) {
    const AnsiString folder = rtl::ExtractFilePath(rtl::ToSlashes(FileName));
    staging_ = std::make_unique<TfrxExportStaging>(folder);
    // The folder is forced only when pictures, page files or the navigator go into a separate
    // subfolder.
    if (!PicsInSameFolder && (ExportPictures || Multipage || Navigator))
      rtl::ForceDirectories(staging_->Path(PicsLeaf()));
  }
  CreatedFiles->Clear();
  return true;
}

// Tries up to 101 folder names. After each failure FileName and ClaimedFile move to a fresh
// temporary name. The guard deletes every file name given up, whether the method returns or
// throws.
void TfrxHTMLExport::ClaimTemporaryPicturesFolder() {
  std::vector<AnsiString> passed;
  rtl::ScopeGuard dropPassed([&passed] {
    for (const AnsiString& name : passed) rtl::DeleteFile(name);
  });
  for (int tries = 0;; ++tries) {
    const AnsiString folder = rtl::ChangeFileExt(FileName, ".files");
    if (rtl::CreatePrivateDir(folder)) {
      claimedPictures_ = folder;
      return;
    }
    if (tries == 100) {
      // errno is saved first, because the calls that follow may change it.
      const int error = errno;
      passed.push_back(FileName);
      FileName.clear();
      ClaimedFile.clear();
      throw rtl::EFCreateError("Не удалось создать папку \""_cp + folder + "\": " + rtl::SystemErrorText(error));
    }
    passed.push_back(FileName);
    FileName = vuzTemporaryExportName(ReportFileName(), DefaultExt);
    ClaimedFile = FileName;
  }
}

// Resets in this order: matrix, staging (which drops uncommitted writes), then the claimed folder
// and the progress bar.
void TfrxHTMLExport::ClearRun() {
  matrix_.reset();
  staging_.reset();  // removes what an unfinished export wrote
  // Gone again when no picture went into it.
  if (!claimedPictures_.empty()) rtl::RemoveDir(claimedPictures_);
  claimedPictures_.clear();
  progress_.reset();
  pageHasBackground_ = false;
}

void TfrxHTMLExport::StartPage(TfrxComponent* /*page*/, int /*index*/) {
  // pageCount_ numbers the page files in Multipage mode and sizes the progress bar.
  ++pageCount_;
  pageHasBackground_ = false;
  background_.SetSize(0, 0);
}

void TfrxHTMLExport::ExportObject(TfrxComponent* object) {
  TfrxView* view = object->AsView();
  if (!view || !matrix_) return;
  if (!view->Printable() && !ExportNotPrintable) return;
  // Without pictures, only memos and lines enter the matrix; other views are left out.
  if (ExportPictures || object->IsKind(TfrxComponent::ckCustomMemoView) || object->IsA("TfrxLineView"))
    matrix_->AddObject(view);
  if (object->Name() == "_pagebackground" && ExportPictures && Background) {
    pageHasBackground_ = true;
    background_.SetSize(static_cast<int>(Round(view->Width())), static_cast<int>(Round(view->Height())));
    // Draws shifted by the view's absolute position, so its top-left corner lands at 0,0 of the
    // background bitmap.
    view->Draw(background_.Canvas(), 1, 1, -view->GetAbsLeft(), -view->GetAbsTop());
  }
}

void TfrxHTMLExport::FinishPage(TfrxComponent* page, int index, bool completed) {
  if (!matrix_) return;
  // The staging names are taken before the work; on an rtl::Exception they are applied to it and
  // the exception is rethrown.
  const TfrxExportStaging::TNames names = staging_ ? staging_->Names() : TfrxExportStaging::TNames{};
  try {
    FinishPageFiles(page, index, completed);
  } catch (rtl::Exception& e) {
    names.Apply(e);
    throw;
  }
}

void TfrxHTMLExport::FinishPageFiles(TfrxComponent* page, int index, bool completed) {
  // For one document the page's objects stay in the matrix and accumulate until Finish.
  if (!Multipage) {
    vuzMatrixFinishPage(matrix_.get(), page, index);
    return;
  }
  // The export driver finishes the page also when the export failed or was
  // stopped: then no page file is written.
  rtl::ScopeGuard clear([this] { matrix_->Clear(); });
  if (!completed) return;
  vuzMatrixFinishPage(matrix_.get(), page, index);
  matrix_->Prepare();
  WritePageFile(pageCount_);
}

void TfrxHTMLExport::WritePageFile(int pageNumber) {
  // Page 3 of "report.html" goes to "report.files/3.html". It is written at the staging path and
  // recorded under its final path.
  const AnsiString leaf = PicsLeaf() + AnsiString(std::to_string(pageNumber)) + ".html";
  rtl::TFileStream file(staging_->Path(leaf), rtl::fmCreate);
  Writer w(file);
  WriteDocument(w, true);
  w.Flush();
  CreatedFiles->Add(staging_->FinalPath(leaf));
}

void TfrxHTMLExport::Finish(bool completed) {
  // Same exception handling as FinishPage.
  const TfrxExportStaging::TNames names = staging_ ? staging_->Names() : TfrxExportStaging::TNames{};
  try {
    FinishFiles(completed);
  } catch (rtl::Exception& e) {
    names.Apply(e);
    throw;
  }
}

void TfrxHTMLExport::FinishFiles(bool completed) {
  // Finish runs also after a failed or stopped export: nothing is kept.
  if (!vuzFinishWrites(matrix_, completed)) {
    ClearRun();
    return;
  }
  // From here on ClearRun runs on every exit, including the early returns after a stop, which
  // leave the staging uncommitted so its files are removed.
  rtl::ScopeGuard release([this] { ClearRun(); });
  if (!Multipage) {
    if (ShowProgress) {
      progress_ = vuzCreateProgress();
      // The bar has pageCount_ - 1 steps: five pages give a maximum of 4, and each closed page
      // ticks once.
      if (progress_) progress_->Execute(std::max(0, pageCount_ - 1), vuzResources().Get("ProgressWait"), true, true);
    }
    matrix_->Prepare();
    if (progress_ && progress_->Terminated()) return;
    if (Stream) {
      Writer w(*Stream);
      WriteDocument(w, false);
      w.Flush();
    } else {
      // With the navigator, the main document goes into the pictures folder as "main.html".
      const AnsiString leaf = Navigator ? PicsLeaf() + "main.html" : rtl::ExtractFileName(rtl::ToSlashes(FileName));
      rtl::TFileStream file(staging_->Path(leaf), rtl::fmCreate);
      Writer w(file);
      WriteDocument(w, false);
      w.Flush();
      CreatedFiles->Add(staging_->FinalPath(leaf));
    }
    // Stopped while the rows were written: the document is incomplete.
    if (progress_ && progress_->Terminated()) return;
    progress_.reset();
  }
  if (Navigator && !Stream) WriteNavigatorAndFrameset();
  if (staging_) {
    // A pictures folder that nothing went into is not left behind.
    if (!PicsInSameFolder) rtl::RemoveDir(rtl::ExcludeTrailingPathDelimiter(staging_->Path(PicsLeaf())));
    staging_->Commit();
  }
  if (OpenAfterExport && !Stream)
    vuzOpenFileForUser(Multipage && !Navigator ? staging_->FinalPath(PicsLeaf() + "1.html") : FileName);
}

// Written into staging, recorded under the name it will have after Commit.
void TfrxHTMLExport::SavePicture(const gfx::TGraphic& graphic, const AnsiString& leafName) {
  SaveGraphicAs(graphic, staging_->Path(PicsLeaf() + leafName), PictureType);
  CreatedFiles->Add(staging_->FinalPath(PicsLeaf() + leafName));
}

void TfrxHTMLExport::WriteTableHead(Writer& w, bool pageBreak) {
  TfrxIEMatrix& m = *matrix_;
  std::string head = "<table";
  // The table's width is the content's extent in the matrix, rounded.
  if (FixedWidth) head += " width=\"" + std::to_string(Round(m.MaxRight - m.ContentLeft)) + "\"";
  if (Centered) head += " align=\"center\"";
  head += " border=\"0\" cellspacing=\"0\" cellpadding=\"0\"";
  head += pageBreak ? " class=\"page_break\">" : ">";
  w.Ln(head);
  std::string widths = "<tr style=\"height: 1px\">";
  // A first row of 1px cells fixes the column widths, one cell per gap between matrix positions:
  // positions 0, 50, 120 give widths 50 and 70.
  if (m.ColumnCount < 2)
    widths += "<td></td>";
  else
    for (int i = 0; i + 1 < m.ColumnCount; ++i)
      widths += "<td width=\"" + std::to_string(Round(m.GetXPosById(i + 1) - m.GetXPosById(i))) + "\"></td>";
  w.Ln(widths + "</tr>");
}

void TfrxHTMLExport::WriteDocument(Writer& w, bool multipageDocument) {
  TfrxIEMatrix& m = *matrix_;
  const AnsiString picsRel = ReverseSlash(PicsFolderRel());
  const std::string ext = Utf8(GetPicFileExtension(PictureType));
  for (int i = 0; i < HTMLDocumentBegin.Count(); ++i) w.Ln(Utf8(HTMLDocumentBegin[i]));
  w.Ln("");
  if (Print) w.Ln("<script language=\"javascript\" type=\"text/javascript\"> parent.focus(); parent.print();</script>");
  w.Ln("<title>" + Attr(Title()) + "</title>");
  if (ExportStyles) {
    w.Ln("<style type=\"text/css\"><!-- ");
    w.Ln(".page_break {page-break-before: always;}");
    for (int i = 0; i < m.GetStylesCount(); ++i)
      if (const TfrxIEMStyle* s = m.GetStyleById(i)) w.Ln(HtmlStyleBlock(*s, i));
    w.Ln("--></style>");
  }
  w.Ln("</head>");
  std::string body = "<body";
  if (pageHasBackground_ && ExportPictures && staging_ && !background_.Empty()) {
    const AnsiString leaf = "backgrnd." + GetPicFileExtension(PictureType);
    SavePicture(background_, leaf);
    body += " background=\"" + Link(picsRel + leaf) + "\"";
  }
  w.Ln(body + " bgcolor=\"#FFFFFF\" text=\"#000000\">");
  for (int i = 0; i < HTMLDocumentBody.Count(); ++i) w.Ln(Utf8(HTMLDocumentBody[i]));
  w.Ln("<a name=\"PageN1\"></a>");
  WriteTableHead(w, false);
  bool tableOpen = true;

  // Matrix rows are positions: row j spans positions j to j+1, so there are RowCount - 1 table
  // rows.
  const int pages = m.GetPagesCount();
  int page = 0;
  rtl::WideString text;  // a cell's text, its buffer kept from cell to cell
  for (int j = 0; j + 1 < m.RowCount; ++j) {
    if (!multipageDocument && progress_) {
      // Cancel and Esc are heard within a page of many rows too.
      progress_->HandleMessages();
      if (progress_->Terminated()) break;
    }
    bool closesPage = false;
    // A row whose bottom reaches the current page's break closes that page after it is written.
    if (page < pages && Round(m.GetYPosById(j + 1)) >= Round(m.GetPageBreak(page))) {
      ++page;
      // A page's rows are one step of the bar.
      if (progress_ && !multipageDocument) progress_->Tick();
      closesPage = true;
    }
    // Heights shrink by 1.03 (a step of 103 gives 100px), and a zero height becomes 1 so the row
    // still shows.
    long h = Round((m.GetYPosById(j + 1) - m.GetYPosById(j)) / 1.03L);
    if (h == 0) h = 1;
    // The row's cells go straight into the document's buffer.
    std::string& cells = w.buffer;
    cells += "<tr style=\"height:";
    AppendInt(cells, h);
    cells += "px\">";
    w.EndLine();
    for (int i = 0; i + 1 < m.ColumnCount; ++i) {
      const int id = m.GetCell(i, j);
      TfrxIEMObject* o = id >= 0 ? m.GetObjectById(id) : nullptr;
      if (!o) {
        cells += "<td></td>";
        continue;
      }
      // An object spanning several cells is written at its first cell and marked; its other cells
      // are skipped entirely, since colspan or rowspan covers them.
      if (o->ExportMark != 0) continue;
      o->ExportMark = 1;
      int c0, r0, sx, sy;
      m.GetObjectPos(id, c0, r0, sx, sy);
      cells += "<td";
      if (sx > 1) {
        cells += " colspan=\"";
        AppendInt(cells, sx);
        cells += '"';
      }
      if (sy > 1) {
        cells += " rowspan=\"";
        AppendInt(cells, sy);
        cells += '"';
      }
      if (ExportStyles) {
        cells += " class=\"s";
        AppendInt(cells, o->StyleId);
        cells += '"';
      }
      o->Memo.GetText(text);
      bool blank = true;
      for (char16_t c : text)
        if (c > u' ') {
          blank = false;
          break;
        }
      // A cell with only spaces or control characters gets a 1px font so the empty text does not
      // stretch its row.
      if (blank) cells += " style=\"font-size:1px\"";
      cells += ">";
      const AnsiString url(o->URL);
      if (!url.empty()) {
        // A page reference links to the page's file, or to its anchor.
        std::string href;
        // "@3" links to "#PageN3" in one document, or to "<folder>3.html" with Multipage; any
        // other URL is written as given.
        if (url[0] != '@')
          href = Attr(url);
        else if (Multipage)
          href = Link(picsRel) + Attr(ReverseSlash(rtl::Trim(url.substr(1)) + ".html"));
        else
          href = Attr("#PageN" + url.substr(1));
        cells += "<a href=\"" + href + "\"";
        if (!URLTarget.empty()) cells += " target=\"" + Attr(URLTarget) + "\"";
        cells += ">";
      }
      if (o->IsTextObject) {
        AppendHtmlCellText(cells, text, o->AllowHTMLTags);
      } else if (gfx::TBitmap* image = o->GetImage(); image && !image->Empty() && staging_) {
        // pictureCount_ is reset only in Start, so the names img0, img1... never repeat across the
        // page files of a run.
        const AnsiString leaf =
            "img" + AnsiString(std::to_string(pictureCount_)) + "." + GetPicFileExtension(PictureType);
        SavePicture(*image, leaf);
        cells += "<img src=\"" + Link(picsRel + leaf) + "\" width=\"" + std::to_string(image->Width()) +
                 "\" height=\"" + std::to_string(image->Height()) + "\" alt=\"\">";
        ++pictureCount_;
      }
      if (!url.empty()) cells += "</a>";
      cells += "</td>";
    }
    w.EndLine();
    w.Ln("</tr>");
    if (closesPage) {
      w.Ln("</table>");
      tableOpen = false;
      // A following row exists: the next page's anchor (page + 1, since PageN1 opens the document)
      // and a new table are written.
      if (j + 2 < m.RowCount) {
        w.Ln("<a name=\"PageN" + std::to_string(page + 1) + "\"></a>");
        WriteTableHead(w, true);
        tableOpen = true;
      }
    }
  }
  // Every table is closed once, also when the last row ends short of its
  // page's bottom.
  if (tableOpen) w.Ln("</table>");
  for (int i = 0; i < HTMLDocumentEnd.Count(); ++i) w.Ln(Utf8(HTMLDocumentEnd[i]));
}

// ---------------------------------------------------------------- published properties

const rtl::TClassInfo& TfrxHTMLExport::StaticClass() {
  using F = TfrxHTMLExport;
  // Built once on first call. Lists the published properties by name; the HTMLDocument* setters
  // copy into the filter's own lists through Assign.
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<F>("TfrxHTMLExport", &TfrxCustomExportFilter::StaticClass())
          .Creatable()
          .Property(
              "OpenAfterExport", [](const F& f) { return f.OpenAfterExport; },
              [](F& f, bool v) { f.OpenAfterExport = v; })
          .Property(
              "FixedWidth", [](const F& f) { return f.FixedWidth; }, [](F& f, bool v) { f.FixedWidth = v; })
          .Property(
              "ExportPictures", [](const F& f) { return f.ExportPictures; }, [](F& f, bool v) { f.ExportPictures = v; })
          .Property(
              "PicsInSameFolder", [](const F& f) { return f.PicsInSameFolder; },
              [](F& f, bool v) { f.PicsInSameFolder = v; })
          .Property(
              "ExportStyles", [](const F& f) { return f.ExportStyles; }, [](F& f, bool v) { f.ExportStyles = v; })
          .Property(
              "Navigator", [](const F& f) { return f.Navigator; }, [](F& f, bool v) { f.Navigator = v; })
          .Property(
              "Multipage", [](const F& f) { return f.Multipage; }, [](F& f, bool v) { f.Multipage = v; })
          .Property(
              "MozillaFrames", [](const F& f) { return f.MozillaFrames; }, [](F& f, bool v) { f.MozillaFrames = v; })
          .Property(
              "AbsLinks", [](const F& f) { return f.AbsLinks; }, [](F& f, bool v) { f.AbsLinks = v; })
          .Property(
              "Background", [](const F& f) { return f.Background; }, [](F& f, bool v) { f.Background = v; })
          .Property(
              "Centered", [](const F& f) { return f.Centered; }, [](F& f, bool v) { f.Centered = v; })
          .Property(
              "EmptyLines", [](const F& f) { return f.EmptyLines; }, [](F& f, bool v) { f.EmptyLines = v; })
          .Property(
              "HTMLDocumentBegin", [](const F& f) { return &f.HTMLDocumentBegin; },
              [](F& f, rtl::TStringList* v) { f.HTMLDocumentBegin.Assign(v); })
          .Property(
              "HTMLDocumentBody", [](const F& f) { return &f.HTMLDocumentBody; },
              [](F& f, rtl::TStringList* v) { f.HTMLDocumentBody.Assign(v); })
          .Property(
              "HTMLDocumentEnd", [](const F& f) { return &f.HTMLDocumentEnd; },
              [](F& f, rtl::TStringList* v) { f.HTMLDocumentEnd.Assign(v); })
          .Property(
              "URLTarget", [](const F& f) { return f.URLTarget; }, [](F& f, const AnsiString& v) { f.URLTarget = v; })
          .Property(
              "Print", [](const F& f) { return f.Print; }, [](F& f, bool v) { f.Print = v; })
          .Enum(
              "PictureType", vuzPictureTypeEnum(), [](const F& f) { return f.PictureType; },
              [](F& f, TfrxPictureType v) { f.PictureType = v; })
          .Build();
  return info;
}

// Makes the class creatable by its name.
void vuzExportHTMLStartup() { rtl::RegisterClass<TfrxHTMLExport>("TfrxHTMLExport"); }

}  // namespace report
