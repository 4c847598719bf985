/*
 * Moves the PDF export filter's settings to and from a plain value struct that the options dialog
 * edits. The expected order is load, then the user edits, then validate, then apply. Load copies
 * the filter's options, page range, passwords, permission bits and document texts into the values.
 * Validate rejects passwords that lost characters in their 8-bit form and any quality text that
 * does not parse. Apply writes everything back.
 */
#include "export/pdf/vuzExportPDFDialogModel.h"

#include <algorithm>
#include <utility>

#include "export/core/vuzExportDialogs.h"
#include "export/core/vuzExportRes.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"
#include "report/res/vuzRes.h"
#include "report/vuzClassReport.h"

namespace report {

TfrxPDFDialogValues vuzPDFDialogLoad(const TfrxPDFExport& f) {
  TfrxPDFDialogValues v;
  // When exporting to the temporary folder, the open-after option is hidden and reads as off.
  v.openAfterVisible = !f.ExportToTemp;
  v.openAfter = f.OpenAfterExport && !f.ExportToTemp;
  v.compressed = f.Compressed;
  v.embedded = f.EmbeddedFonts;
  v.printOptimized = f.PrintOptimized;
  v.outline = f.Outline;
  v.outlineEnabled = f.Outline;
  v.background = f.Background;
  vuzLoadPageRange(f, v.pages, v.pageNumbers);
  v.ownerPassword = f.OwnerPassword;
  v.userPassword = f.UserPassword;
  // Each permission is the bit at its enum position; for example, print is on when bit (1 <<
  // ePrint) is set.
  const TfrxPDFEncBits flags = f.ProtectionFlags();
  v.print = flags & (1u << ePrint);
  v.modify = flags & (1u << eModify);
  v.copy = flags & (1u << eCopy);
  v.annot = flags & (1u << eAnnot);
  v.title = f.Title;
  v.author = f.Author;
  v.subject = f.Subject;
  v.keywords = f.Keywords;
  v.creator = f.Creator;
  v.producer = f.Producer;
  v.hideToolbar = f.HideToolbar;
  v.hideMenubar = f.HideMenubar;
  v.hideWindowUI = f.HideWindowUI;
  v.fitWindow = f.FitWindow;
  v.centerWindow = f.CenterWindow;
  v.printScaling = f.PrintScaling;
  return v;
}

bool vuzPDFDialogValidate(const TfrxPDFDialogValues& v, AnsiString& error) {
  using namespace rtl::literals;
  // The file is enciphered with the 8-bit password: a '?' put in place of a
  // typed character would leave a file the typed password does not open.
  for (const auto& [fits, label] : {std::pair{v.ownerPasswordFits, TfrxTextId::PdfOwnerPassword},
                                    std::pair{v.userPasswordFits, TfrxTextId::PdfUserPassword}}) {
    // The owner password is checked before the user password, and only the first one that does not
    // fit is reported.
    if (fits) continue;
    // The resources are loaded before vuzGet looks up the field's label.
    vuzLoadExportResources();
    error = vuzGet(label) + " может содержать только символы кодировки Windows-1251"_cp;
    return false;
  }
  // The quality is parsed only to check it: the parsed number is discarded, and the parser fills
  // in the error text.
  int quality = 0;
  return vuzParseJPEGQuality(v.quality, quality, &error);
}

bool vuzPDFPasswordPlain(const AnsiString& password) {
  // An empty password passes, because all_of holds on an empty range. A byte such as 0xE9 fails
  // the 0x20–0x7E test.
  return std::all_of(password.begin(), password.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x20 && b <= 0x7E;
  });
}

AnsiString vuzPDFPasswordQuestion() {
  using namespace rtl::literals;
  return "Пароль содержит символы, отличные от латинских букв, цифр и знаков. Программы просмотра PDF "
         "могут не принять такой пароль, и документ не откроется.\n\nЭкспортировать с этим паролем?"_cp;
}

void vuzPDFDialogApply(const TfrxPDFDialogValues& v, TfrxPDFExport& f) {
  f.OwnerPassword = v.ownerPassword;
  f.UserPassword = v.userPassword;
  f.SetProtectionFlags((v.print ? 1u << ePrint : 0) | (v.modify ? 1u << eModify : 0) | (v.copy ? 1u << eCopy : 0) |
                       (v.annot ? 1u << eAnnot : 0));
  vuzApplyPageRange(v.pages, v.pageNumbers, f);
  // Open-after is cleared whenever the option was not shown, whatever its stored value.
  f.OpenAfterExport = v.openAfter && v.openAfterVisible;
  f.Compressed = v.compressed;
  f.EmbeddedFonts = v.embedded;
  f.PrintOptimized = v.printOptimized;
  f.Outline = v.outline;
  f.Background = v.background;
  // A quality text that does not parse leaves the filter's current Quality unchanged.
  if (int quality = 0; vuzParseJPEGQuality(v.quality, quality)) f.Quality = quality;
  f.Title = v.title;
  f.Author = v.author;
  f.Subject = v.subject;
  f.Keywords = v.keywords;
  f.Creator = v.creator;
  f.Producer = v.producer;
  f.HideToolbar = v.hideToolbar;
  f.HideMenubar = v.hideMenubar;
  f.HideWindowUI = v.hideWindowUI;
  f.FitWindow = v.fitWindow;
  f.CenterWindow = v.centerWindow;
  f.PrintScaling = v.printScaling;
}

AnsiString vuzPDFSaveName(const TfrxPDFExport& f) { return vuzExportSaveName(f); }

bool vuzPDFPageNumberKey(char key) { return vuzPageNumberKey(key); }

}  // namespace report
