// The spreadsheet export's options dialog window: installed as the filter's
// dialog, Escape cancels and changes nothing, Enter takes the values shown;
// driven by clicks and typing, the window and then the save dialog reach
// the filter.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "export/automation/vuzExportXLS.h"
#include "export/automation/vuzExportXLS_gui.h"
#include "export/core/vuzExportRes.h"
#include "platform/gui/application.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/forms.h"
#include "platform/gui/simulate.h"
#include "platform/gui/stdctrls.h"
#include "report/res/vuzRes.h"
#include "tests/support/watchdog.h"

namespace {

TEST(XlsExportDialogGui, EscapeCancelsAndEnterKeepsTheValuesShown) {
  gui::Application->Initialize();
  report::vuzLoadExportResources();
  report::vuzExportXLSGuiStartup();
  report::TfrxXLSExport f(nullptr);
  // Into the temporary folder: no save dialog follows.
  f.ExportToTemp = true;
  f.EmptyLines = false;
  f.PageNumbers = "2-3";
  f.AsText = true;
  // Someone answers: the keys below are pressed in the window, which the
  // program opens only where a user can answer.
  gui::DialogScript answering;
  gui::simulate::PressKeyInNextDialog(gui::VK_ESCAPE);
  EXPECT_EQ(f.ShowModal(), gui::mrCancel);
  EXPECT_EQ(f.PageNumbers, "2-3");
  gui::simulate::PressKeyInNextDialog(gui::VK_RETURN);
  EXPECT_EQ(f.ShowModal(), gui::mrOk);
  EXPECT_EQ(f.PageNumbers, "2-3");
  EXPECT_FALSE(f.EmptyLines);
  EXPECT_TRUE(f.SuppressPageHeadersFooters);  // "continuous" was shown checked
  EXPECT_TRUE(f.AsText);
  EXPECT_FALSE(f.OpenExcelAfterExport);
  report::TfrxXLSExport::SetDialogHandler({});
  EXPECT_EQ(f.ShowModal(), gui::mrOk);  // without the window the settings hold
}

template <class T>
T& Find(gui::TForm& form, const char* name) {
  auto* c = dynamic_cast<T*>(form.FindComponent(name));
  if (!c) throw std::runtime_error(std::string("no control ") + name);
  return *c;
}

void ClickOn(gui::TControl& c) { gui::simulate::Click(c, 5, c.Height() / 2); }

// "Continuous" shown from EmptyLines and given back as EmptyLines and the
// headers' suppression; the page edit takes page-number keys only and picks
// its button; "open Excel" shows outside the temporary folder; the save
// dialog asks with the filter's texts, starts in DefaultPath, prompts before
// overwriting when asked to, and its cancel cancels the export.
TEST(XlsExportDialogGui, ClicksAndTypingReachTheFilterThroughTheSaveDialog) {
  support::Watchdog watchdog{std::chrono::seconds(60)};
  gui::Application->Initialize();
  report::vuzLoadExportResources();
  report::vuzExportXLSGuiStartup();
  report::TfrxXLSExport f(nullptr);
  f.DefaultPath = "/tmp";
  f.OverwritePrompt = true;
  f.FileName = "drying.xls";
  gui::DialogScript script;
  bool continuousShown = true, openShown = false, numbersPicked = false;
  rtl::AnsiString typed;
  script.OnModal([&](gui::TForm& form) {
    continuousShown = Find<gui::TCheckBox>(form, "ContinuousCB").Checked();
    openShown = Find<gui::TCheckBox>(form, "OpenExcelCB").Visible();
    auto& pages = Find<gui::TEdit>(form, "PageNumbersE");
    gui::simulate::TypeText(pages, "1a-2;");
    typed = pages.Text();
    numbersPicked = Find<gui::TRadioButton>(form, "PageNumbersRB").Checked();
    ClickOn(Find<gui::TCheckBox>(form, "ContinuousCB"));
    ClickOn(Find<gui::TCheckBox>(form, "cbGrid"));
    ClickOn(Find<gui::TCheckBox>(form, "OpenExcelCB"));
    gui::simulate::PressKey(form, gui::VK_RETURN);
  });
  script.ChooseFile("/tmp/out.xls");
  EXPECT_EQ(f.ShowModal(), gui::mrOk);
  EXPECT_FALSE(continuousShown);
  EXPECT_TRUE(openShown);
  EXPECT_EQ(typed, "1-2");
  EXPECT_TRUE(numbersPicked);
  EXPECT_EQ(f.PageNumbers, "1-2");
  EXPECT_FALSE(f.EmptyLines);
  EXPECT_TRUE(f.SuppressPageHeadersFooters);
  EXPECT_FALSE(f.GridLines);
  EXPECT_TRUE(f.OpenExcelAfterExport);
  EXPECT_EQ(f.FileName, "/tmp/out.xls");
  ASSERT_EQ(script.FileDialogs().size(), 1u);
  const gui::FileDialogRecord& save = script.FileDialogs()[0];
  EXPECT_TRUE(save.Save);
  EXPECT_EQ(save.Filter, report::vuzGet(report::TfrxTextId::XlsFilter));
  EXPECT_EQ(save.DefaultExt, report::vuzGet(report::TfrxTextId::XlsExtension));
  EXPECT_EQ(save.InitialDir, "/tmp");
  EXPECT_EQ(save.FileName, "drying.xls");  // the filter's own name first
  EXPECT_NE(save.Options & gui::ofOverwritePrompt, 0u);

  script.OnModal([](gui::TForm& form) { gui::simulate::PressKey(form, gui::VK_RETURN); });
  script.CancelFileDialog();
  EXPECT_EQ(f.ShowModal(), gui::mrCancel);
  report::TfrxXLSExport::SetDialogHandler({});
}

}  // namespace
