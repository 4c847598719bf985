// The export dialogs and the print dialog as a user sees them: every page
// of the two tabbed dialogs (PDF, workbook) shows its own controls alone,
// and each dialog is grabbed and compared with its kept screenshot in
// data/screens (see the README there).
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "dialog_screens.h"
#include "export/automation/vuzExportXLS.h"
#include "export/automation/vuzExportXLS_gui.h"
#include "export/biff/vuzExportBIFF.h"
#include "export/biff/vuzExportBIFF_gui.h"
#include "export/core/vuzExportRes.h"
#include "export/image/vuzExportImage.h"
#include "export/image/vuzExportImage_gui.h"
#include "export/markup/vuzExportHTML.h"
#include "export/markup/vuzExportHTML_gui.h"
#include "export/markup/vuzExportODF.h"
#include "export/pdf/vuzExportPDF.h"
#include "export/pdf/vuzExportPDFDialogModel.h"
#include "export/pdf/vuzExportPDF_gui.h"
#include "export/rtf/vuzExportRTF.h"
#include "export/rtf/vuzExportRTF_gui.h"
#include "platform/gui/application.h"
#include "platform/gui/comctrls.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/stdctrls.h"
#include "preview/vuzPrintDialog_gui.h"
#include "preview/vuzPrinter.h"
#include "raw_printer.h"
#include "report/res/vuzRes.h"
#include "tests/support/watchdog.h"

namespace export_test {

namespace {

gui::TPageControl* FindPages(gui::TControl& c) {
  if (auto* pc = dynamic_cast<gui::TPageControl*>(&c)) return pc;
  for (int i = 0; i < c.ControlCount(); ++i)
    if (gui::TPageControl* pc = FindPages(*c.Controls(i))) return pc;
  return nullptr;
}

// The edits of a control tree in creation order.
void CollectEdits(gui::TControl& c, std::vector<gui::TEdit*>& edits) {
  if (auto* e = dynamic_cast<gui::TEdit*>(&c)) edits.push_back(e);
  for (int i = 0; i < c.ControlCount(); ++i) CollectEdits(*c.Controls(i), edits);
}

// Types into an edit as the toolkit receives a keyboard layout's keys, one
// character a key, whatever the code page.
void TypeInto(gui::TEdit& edit, const std::u16string& text) {
  edit.Clear();
  for (char16_t c : text) {
    const QString typed(QChar(static_cast<ushort>(c)));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, typed);
    QApplication::sendEvent(edit.Handle(), &press);
    QApplication::sendEvent(edit.Handle(), &release);
  }
}

class ExportDialogScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    gui::Application->Initialize();
    report::vuzLoadExportResources();
  }
  // Opens the dialog through show and grabs it as name (each page as
  // name_1, name_2... for a tabbed one), then cancels it.
  void Grab(const std::string& name, const std::function<void()>& show) {
    gui::DialogScript script;
    bool seen = false;
    script.OnModal([&](gui::TForm& form) {
      seen = true;
      if (gui::TPageControl* pages = FindPages(form)) {
        for (int i = 0; i < pages->PageCount(); ++i) {
          pages->SetActivePageIndex(i);
          // The active page alone shows.
          for (int j = 0; j < pages->PageCount(); ++j)
            EXPECT_EQ(pages->Pages(j)->Handle() != nullptr && IsShown(*pages->Pages(j)), i == j) << name << " " << j;
          Screenshot(form, name + "_" + std::to_string(i + 1), dir);
        }
      } else {
        Screenshot(form, name, dir);
      }
      form.SetModalResult(gui::mrCancel);
    });
    show();
    EXPECT_TRUE(seen) << name;
  }
  static bool IsShown(gui::TControl& c);
  support::ScratchFolder dir{"export-screens-"};
  support::Watchdog watchdog{std::chrono::seconds(60)};
};

bool ExportDialogScreens::IsShown(gui::TControl& c) { return gui::GrabImage(c).Width > 0 && c.Showing(); }

}  // namespace

TEST_F(ExportDialogScreens, TabbedDialogsShowOnePageAtATime) {
  report::vuzExportPDFGuiStartup();
  report::TfrxPDFExport pdf(nullptr);
  Grab("pdf_export_dialog", [&] { pdf.ShowModal(); });
  report::vuzExportBIFFGuiStartup();
  report::TfrxBIFFExport biff(nullptr);
  Grab("biff_export_dialog", [&] { biff.ShowModal(); });
  report::TfrxPDFExport::SetDialogHandler(nullptr);
  report::TfrxBIFFExport::SetDialogHandler(nullptr);
}

TEST_F(ExportDialogScreens, TheOtherExportDialogsAndThePrintDialog) {
  report::vuzExportRTFGuiStartup();
  report::vuzExportHTMLGuiStartup();
  report::vuzExportODFGuiStartup();
  report::vuzExportXLSGuiStartup();
  report::TfrxRTFExport rtf(nullptr);
  Grab("rtf_export_dialog", [&] { rtf.ShowModal(); });
  report::TfrxHTMLExport html(nullptr);
  Grab("html_export_dialog", [&] { html.ShowModal(); });
  report::TfrxODSExport ods(nullptr);
  Grab("ods_export_dialog", [&] { ods.ShowModal(); });
  report::TfrxODTExport odt(nullptr);
  Grab("odt_export_dialog", [&] { odt.ShowModal(); });
  report::TfrxXLSExport xls(nullptr);
  Grab("xls_export_dialog", [&] { xls.ShowModal(); });
  report::TfrxRTFExport::SetDialogHandler(nullptr);
  report::TfrxHTMLExport::SetDialogHandler(nullptr);
  report::TfrxODFExport::SetDialogHandler(nullptr);
  report::TfrxXLSExport::SetDialogHandler(nullptr);

  RawPrinterScope printers;
  preview::TfrxPrintSettings settings;
  Grab("print_dialog", [&] { preview::vuzShowPrintDialog(nullptr, settings); });
}

// The PDF dialog speaks Russian and hides passwords as its form says: a
// refused JPEG quality gets the dialogs' Russian message and the dialog stays
// open; each password edit is drawn exactly as an edit showing "***" for
// three characters.
TEST_F(ExportDialogScreens, PdfDialogQualityMessageAndPasswordEcho) {
  using namespace rtl::literals;
  report::vuzExportPDFGuiStartup();
  report::TfrxPDFExport pdf(nullptr);
  pdf.ExportToTemp = true;  // no save dialog after OK
  gui::DialogScript script;
  std::vector<bool> drawnAsStars;
  script.OnModal([&](gui::TForm& form) {
    auto edit = [&](const char* name) -> gui::TEdit& {
      auto* e = dynamic_cast<gui::TEdit*>(form.FindComponent(name));
      if (!e) throw std::runtime_error(std::string("no control ") + name);
      return *e;
    };
    edit("QualityE").SetText("0");
    FindPages(form)->SetActivePageIndex(2);
    for (const char* name : {"OwnPassE", "UserPassE"}) {
      gui::TEdit& password = edit(name);
      password.SetText("abc");
      // The same edit in the same place, showing the stars as plain text.
      auto* stars = new gui::TEdit(&form);
      stars->SetParent(password.Parent());
      stars->SetBounds(password.Left(), password.Top(), password.Width(), password.Height());
      stars->SetText("***");
      const gui::TGrabbedImage shown = gui::GrabImage(password), expected = gui::GrabImage(*stars);
      drawnAsStars.push_back(shown.Width > 0 && shown.Width == expected.Width && shown.Height == expected.Height &&
                             shown.Pixels == expected.Pixels);
      delete stars;
    }
    form.SetModalResult(gui::mrOk);
  });
  script.AnswerMessageBox(gui::IDOK);
  script.OnModal([&](gui::TForm& form) {
    dynamic_cast<gui::TEdit&>(*form.FindComponent("QualityE")).SetText("80");
    form.SetModalResult(gui::mrOk);
  });
  EXPECT_EQ(pdf.ShowModal(), gui::mrOk);
  report::TfrxPDFExport::SetDialogHandler(nullptr);
  EXPECT_EQ(drawnAsStars, (std::vector<bool>{true, true}));
  ASSERT_EQ(script.MessageBoxes().size(), 1u);
  EXPECT_EQ(script.MessageBoxes()[0].Text, "Качество JPEG должно быть целым числом от 1 до 100"_cp);
  EXPECT_EQ(pdf.Quality, 80);
  EXPECT_EQ(pdf.OwnerPassword, "abc");
}

// The PDF's document texts are UTF-16 all the way: a title beyond 1251 is
// shown whole and comes back whole after OK, and an author and keywords
// typed beyond 1251 reach the filter (they came back with "?" for "ü").
TEST_F(ExportDialogScreens, PdfDialogKeepsDocumentTextsBeyond1251) {
  report::vuzExportPDFGuiStartup();
  report::TfrxPDFExport pdf(nullptr);
  pdf.ExportToTemp = true;  // no save dialog after OK
  pdf.Title = u"M\u00FCller\u20AC\u0436";
  pdf.Producer = u"\U0001F600";
  gui::DialogScript script;
  rtl::WideString shownTitle;
  script.OnModal([&](gui::TForm& form) {
    FindPages(form)->SetActivePageIndex(1);
    std::vector<gui::TEdit*> edits;
    CollectEdits(form, edits);
    // Title, author, subject, keywords, creator, producer: the unnamed edits.
    std::vector<gui::TEdit*> info;
    for (gui::TEdit* e : edits)
      if (e->Name().empty()) info.push_back(e);
    if (info.size() != 6u) throw std::runtime_error("not six document edits");
    shownTitle = info[0]->WideText();
    TypeInto(*info[1], u"Stra\u00DFe \u0436");
    TypeInto(*info[3], u"\u00E9t\u00E9");
    form.SetModalResult(gui::mrOk);
  });
  EXPECT_EQ(pdf.ShowModal(), gui::mrOk);
  report::TfrxPDFExport::SetDialogHandler(nullptr);
  EXPECT_EQ(shownTitle, u"M\u00FCller\u20AC\u0436");
  EXPECT_EQ(pdf.Title, u"M\u00FCller\u20AC\u0436");
  EXPECT_EQ(pdf.Author, u"Stra\u00DFe \u0436");
  EXPECT_EQ(pdf.Keywords, u"\u00E9t\u00E9");
  EXPECT_EQ(pdf.Producer, u"\U0001F600");
}

// The two password edits give 8-bit passwords, and the file can only be
// opened with the bytes it was enciphered with. A typed "ß" came back
// from OK as "?", silently: the file then opened with "u?1" and refused the
// "uß1" the user typed. A password beyond 1251 must be refused with a
// message while the dialog stays open (as the report tool refuses it), never
// replaced by "?".
TEST_F(ExportDialogScreens, PdfDialogRefusesPasswordsBeyond1251) {
  report::vuzExportPDFGuiStartup();
  report::TfrxPDFExport pdf(nullptr);
  pdf.ExportToTemp = true;  // no save dialog after OK
  gui::DialogScript script;
  auto password = [](gui::TForm& form, const char* name) -> gui::TEdit& {
    auto* e = dynamic_cast<gui::TEdit*>(form.FindComponent(name));
    if (!e) throw std::runtime_error(std::string("no control ") + name);
    return *e;
  };
  int shown = 0;
  script.OnModal([&](gui::TForm& form) {
    ++shown;
    FindPages(form)->SetActivePageIndex(2);
    TypeInto(password(form, "OwnPassE"), u"o\u0436");
    TypeInto(password(form, "UserPassE"), u"u\u00DF1");
    form.SetModalResult(gui::mrOk);
  });
  // The refusal, then the question about the owner password's "ж" (kept).
  script.AnswerOtherMessageBoxes(gui::IDYES);
  script.OnModal([&](gui::TForm& form) {
    ++shown;
    TypeInto(password(form, "UserPassE"), u"u1");
    form.SetModalResult(gui::mrOk);
  });
  EXPECT_EQ(pdf.ShowModal(), gui::mrOk);
  report::TfrxPDFExport::SetDialogHandler(nullptr);
  EXPECT_EQ(pdf.UserPassword.find('?'), std::string::npos) << pdf.UserPassword;
  EXPECT_EQ(shown, 2) << "the dialog did not stay open for a correction";
  ASSERT_EQ(script.MessageBoxes().size(), 2u);
  EXPECT_FALSE(script.MessageBoxes()[0].Text.empty());
  EXPECT_EQ(script.MessageBoxes()[1].Text, report::vuzPDFPasswordQuestion());
  EXPECT_EQ(pdf.UserPassword, "u1");
  EXPECT_EQ(pdf.OwnerPassword, rtl::Utf8ToAnsi("o\u0436"));
}

// Every export window is built on the one dialog frame: it carries its
// form's name (tests and help find it by that) and F1 opens the help.
TEST_F(ExportDialogScreens, EveryExportWindowIsNamedAndOpensTheHelpOnF1) {
  report::vuzExportPDFGuiStartup();
  report::vuzExportRTFGuiStartup();
  report::vuzExportHTMLGuiStartup();
  report::vuzExportODFGuiStartup();
  report::vuzExportXLSGuiStartup();
  report::vuzExportBIFFGuiStartup();
  report::vuzExportImageGuiStartup();
  report::TfrxPDFExport pdf(nullptr);
  report::TfrxRTFExport rtf(nullptr);
  report::TfrxHTMLExport html(nullptr);
  report::TfrxODSExport ods(nullptr);
  report::TfrxXLSExport xls(nullptr);
  report::TfrxBIFFExport biff(nullptr);
  report::TfrxPNGExport png(nullptr);
  const struct {
    const char* name;
    report::TfrxCustomExportFilter* filter;
  } cases[] = {
      {"TfrxPDFExportDialog", &pdf}, {"TfrxRTFExportDialog", &rtf}, {"TfrxHTMLExportDialog", &html},
      {"TfrxODFExportDialog", &ods}, {"TfrxXLSExportDialog", &xls}, {"BIFFExportDialog", &biff},
      {"TfrxIMGExportDialog", &png},
  };
  std::vector<rtl::AnsiString> helpOpened;
  report::vuzSetHelpViewer([&](const rtl::AnsiString& path) { helpOpened.push_back(path); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    helpOpened.clear();
    gui::DialogScript script;
    rtl::AnsiString name;
    script.OnModal([&](gui::TForm& form) {
      name = form.Name();
      EXPECT_TRUE(form.KeyPreview());
      ASSERT_TRUE(form.OnKeyDown);
      gui::Word key = gui::VK_F1;
      form.OnKeyDown(&form, key, gui::TShiftState());
      form.SetModalResult(gui::mrCancel);
    });
    c.filter->ShowModal();
    EXPECT_EQ(name, c.name);
    ASSERT_EQ(helpOpened.size(), 1u);
    EXPECT_NE(helpOpened[0].find(report::vuzResources().HelpFile), std::string::npos) << helpOpened[0];
  }
  report::vuzSetHelpViewer(nullptr);
  report::TfrxPDFExport::SetDialogHandler(nullptr);
  report::TfrxRTFExport::SetDialogHandler(nullptr);
  report::TfrxHTMLExport::SetDialogHandler(nullptr);
  report::TfrxODFExport::SetDialogHandler(nullptr);
  report::TfrxXLSExport::SetDialogHandler(nullptr);
  report::TfrxBIFFExport::SetDialogHandler(nullptr);
  report::TfrxCustomImageExport::SetDialogHandler(nullptr);
}

}  // namespace export_test
