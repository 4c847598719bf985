/*
 * Moves the workbook export's settings between the filter and the plain values record used by its
 * options dialog. Load reads the filter into the record, validate checks password and chunk size,
 * and apply writes the record back. Apply should follow a successful validate: the filter's
 * password setter throws on long input, and chunk text that is not a number becomes 0, which turns
 * chunking off. The remaining functions suggest a save name, claim a temporary file name and
 * filter page-number keys.
 */
#include "export/biff/vuzExportBIFFDialogModel.h"

#include "export/core/vuzExportRes.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "report/codec/vuzTempFiles.h"
#include "report/res/vuzRes.h"
#include "report/vuzClassReport.h"
#include "report/vuzUtils.h"

namespace report {

using namespace rtl::literals;

TfrxBIFFDialogValues vuzBIFFDialogLoad(const TfrxBIFFExport& f) {
  TfrxBIFFDialogValues v;
  v.openAfterEnabled = !f.ExportToTemp;
  v.openAfter = f.OpenAfterExport && !f.ExportToTemp;
  vuzLoadPageRange(f, v.pages, v.pageNumbers);
  v.gridLines = f.GridLines;
  // 2 or less shows as precise; apply writes back only 2 or 10, so e.g. 5 becomes 10.
  v.preciseQuality = f.Inaccuracy <= 2;
  // SingleSheet wins over a positive chunk size.
  v.grouping = f.SingleSheet       ? TfrxBIFFDialogValues::grSingle
               : f.ChunkSize() > 0 ? TfrxBIFFDialogValues::grChunks
                                   : TfrxBIFFDialogValues::grOriginal;
  v.fitPages = f.FitPages;
  v.pictures = f.Pictures;
  v.deleteEmptyRows = f.DeleteEmptyRows;
  v.formulas = f.ExportFormulas;
  v.title = f.Title;
  v.author = f.Author;
  v.keywords = f.Keywords;
  v.revision = f.Revision;
  v.appName = f.AppName;
  v.subject = f.Subject;
  v.category = f.Category;
  v.company = f.Company;
  v.manager = f.Manager;
  v.comment = f.Comment;
  return v;
}

bool vuzBIFFDialogValidate(const TfrxBIFFDialogValues& v, AnsiString& error) {
  vuzLoadExportResources();
  // Mismatch is checked first, so the length message only appears for matching entries.
  if (v.password != v.confirmation) {
    error = vuzGet(TfrxTextId::BiffPasswordMismatch);
    return false;
  }
  if (v.password.size() >= 256) {
    error = vuzBIFFPasswordTooLongText(static_cast<int>(v.password.size()));
    return false;
  }
  // The chunk text matters only in chunks mode.
  if (!vuzBIFFChunkValid(v)) {
    // A fixed text, not a resource like the messages above.
    error = "Число строк на листе должно быть целым числом от 1 до 65536"_cp;
    return false;
  }
  return true;
}

bool vuzBIFFChunkValid(const TfrxBIFFDialogValues& v) {
  if (v.grouping != TfrxBIFFDialogValues::grChunks) return true;
  const int rows = vuzBIFFChunkRows(v.chunk);
  return rows >= 1 && rows <= kBIFFChunkRowsMax;
}

int vuzBIFFChunkRows(const AnsiString& text) {
  std::int32_t rows = 0;
  // Non-numbers and negatives give 0, which fails the range check: "abc" and "-5" give 0, "100"
  // gives 100.
  if (!rtl::TryStrToInt(text, rows) || rows < 0) return 0;
  return rows;
}

void vuzBIFFDialogApply(const TfrxBIFFDialogValues& v, TfrxBIFFExport& f) {
  vuzApplyPageRange(v.pages, v.pageNumbers, f);
  // Stays off when ExportToTemp disabled the box.
  f.OpenAfterExport = v.openAfter && v.openAfterEnabled;
  f.GridLines = v.gridLines;
  f.SingleSheet = v.grouping == TfrxBIFFDialogValues::grSingle;
  f.FitPages = v.fitPages;
  f.Pictures = v.pictures;
  f.DeleteEmptyRows = v.deleteEmptyRows;
  f.ExportFormulas = v.formulas;
  f.Title = v.title;
  f.Author = v.author;
  f.Keywords = v.keywords;
  f.Revision = v.revision;
  f.AppName = v.appName;
  f.Subject = v.subject;
  f.Category = v.category;
  f.Company = v.company;
  f.Manager = v.manager;
  f.Comment = v.comment;
  f.SetPassword(v.password);
  // Outside chunks mode the chunk size is reset to 0, so it cannot clash with SingleSheet in
  // Start.
  f.SetChunkSize(v.grouping == TfrxBIFFDialogValues::grChunks ? vuzBIFFChunkRows(v.chunk) : 0);
  f.Inaccuracy = v.preciseQuality ? 2 : 10;
}

AnsiString vuzBIFFSaveName(const TfrxBIFFExport& f) {
  // A set file name, or a temp export, returns FileName unchanged, which may be empty.
  if (!f.FileName.empty() || f.ExportToTemp) return f.FileName;
  auto* report = dynamic_cast<TfrxReport*>(f.Report);
  const AnsiString name = report ? rtl::ExtractFileName(report->FileName()) : AnsiString();
  // E.g. "Report.dat" becomes "Report.xls"; empty when there is no report or it has no file name.
  return name.empty() ? name : rtl::ChangeFileExt(name, f.DefaultExt);
}

AnsiString vuzBIFFAutoFileName(const TfrxBIFFExport& f) { return vuzClaimTempFile(AnsiString(), f.DefaultExt); }

bool vuzBIFFPageNumberKey(char key) { return vuzPageNumberKey(key); }

}  // namespace report
