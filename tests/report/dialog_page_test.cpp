// Dialog pages: their defaults, the window's client size, templates, and the
// modal run.
#include <gtest/gtest.h>

#include <string>

#include "platform/gui/dialogs.h"
#include "platform/gui/forms.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/streams.h"
#include "report/res/vuzRes.h"
#include "report/vuzClassReport.h"
#include "report/vuzDialogPage.h"

namespace report_test {
namespace {

using namespace report;
using namespace rtl::literals;

class DialogPage : public ::testing::Test {
 protected:
  void SetUp() override { ReportClassesStartup(); }
  void TearDown() override { ReportClassesShutdown(); }
  // Its OnModal handler answers ShowModal in the modal test, so no dialog waits for a user.
  gui::DialogScript noBlockingDialogs;
};

// Saves the report and rewinds the stream to read all of its bytes back as a string.
std::string Save(TfrxReport& report) {
  rtl::TMemoryStream stream;
  report.SaveToStream(stream);
  stream.SetPosition(0);
  return stream.ReadRest();
}

// Writes the bytes into a stream and rewinds it before loading, so the load starts at the first
// byte.
void Load(TfrxReport& report, const std::string& bytes) {
  rtl::TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream.SetPosition(0);
  report.LoadFromStream(stream);
}

TEST_F(DialogPage, ANewPageIsASizeableWindowCentredOnTheScreenInButtonFace) {
  TfrxReport report;
  auto* page = new TfrxDialogPage(&report);
  // The window is sizeable and centred on the screen, in button-face color, with Tahoma 8.
  EXPECT_EQ(page->BorderStyle(), bsSizeable);
  EXPECT_EQ(page->Position(), poScreenCenter);
  EXPECT_EQ(page->WindowState(), wsNormal);
  EXPECT_EQ(page->Color(), gfx::clBtnFace);
  EXPECT_EQ(page->Font()->Name(), "Tahoma");
  EXPECT_EQ(page->Font()->Size(), 8);
  EXPECT_EQ(page->BaseName(), "DialogPage");
  // The description text comes from the resource "obDlgPage".
  EXPECT_EQ(page->GetDescription(), vuzResources().Get("obDlgPage"));
  EXPECT_FALSE(page->HasWindow());  // made only when needed
  // The template reader finds the class by its name.
  EXPECT_EQ(rtl::GetClassInfo("TfrxDialogPage"), &TfrxDialogPage::StaticClass());
}

// The client size is set on the page, while Width and Height report the window's outer size,
// borders included.
TEST_F(DialogPage, AClientSizeMakesThePageTheWindowsOuterSize) {
  TfrxReport report;
  auto* page = new TfrxDialogPage(&report);
  page->SetClientWidth(300);
  page->SetClientHeight(200);
  EXPECT_EQ(page->ClientWidth(), 300);
  EXPECT_EQ(page->ClientHeight(), 200);
  // Asking for Window() creates the window when it does not exist yet.
  EXPECT_EQ(page->Width(), page->Window().Width());
  EXPECT_EQ(page->Height(), page->Window().Height());
  EXPECT_GE(page->Width(), 300);
  EXPECT_GE(page->Height(), 200);
  // Objects on a dialog page are placed in the window, not on the report's
  // sheet: the page's own position does not move them.
  page->SetLeft(500);
  // A page nested in another page ignores the outer page's Left of 500, so its absolute left is
  // its own 7.
  auto* inner = new TfrxDialogPage(page);
  inner->SetLeft(7);
  EXPECT_EQ(inner->GetAbsLeft(), 7);
}

TEST_F(DialogPage, ATemplateKeepsThePageAndStoresOnlyWhatDiffers) {
  TfrxReport source;
  auto* page = new TfrxDialogPage(&source);
  page->SetName("Ask");
  page->SetCaption("Выбор периода"_cp);
  page->SetBorderStyle(bsDialog);
  page->SetClientWidth(320);
  page->SetClientHeight(140);
  page->SetLeft(10);
  page->OnShow = "AskShow";
  // Only the settings that differ from the defaults are written, so Position and Color are absent.
  const std::string bytes = Save(source);
  EXPECT_NE(bytes.find("BorderStyle=\"bsDialog\""), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("ClientWidth=\"320\""), std::string::npos) << bytes;
  EXPECT_EQ(bytes.find(" Position="), std::string::npos) << bytes;  // the default
  EXPECT_EQ(bytes.find(" Color="), std::string::npos) << bytes;

  TfrxReport target;
  Load(target, bytes);
  // A load without errors shows the reader found TfrxDialogPage by its class name.
  EXPECT_EQ(target.Errors().Count(), 0) << target.Errors().Text();
  auto* read = dynamic_cast<TfrxDialogPage*>(target.FindObject("Ask"));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Caption(), "Выбор периода"_cp);
  EXPECT_EQ(read->BorderStyle(), bsDialog);
  EXPECT_EQ(read->ClientWidth(), 320);
  EXPECT_EQ(read->ClientHeight(), 140);
  // The outer width comes back equal, because it is derived again from the loaded client size.
  EXPECT_EQ(read->Width(), page->Width());
  EXPECT_EQ(read->Left(), 10);
  EXPECT_EQ(read->OnShow, "AskShow");
}

TEST_F(DialogPage, ShowModalAnswersTheWindowsResultAndThePageFollowsTheWindow) {
  TfrxReport report;
  auto* page = new TfrxDialogPage(&report);
  page->SetCaption("Период"_cp);
  page->SetClientWidth(240);
  // Changed after the window exists: the window shows the page's settings,
  // not the ones it was made with (the window's own default is sizeable).
  page->Window();
  page->SetCaption("Период отчета"_cp);
  page->SetBorderStyle(bsDialog);
  // The handler stands in for a user: it checks what the form shows and then closes it with mrOk.
  noBlockingDialogs.OnModal([](gui::TForm& form) {
    EXPECT_EQ(form.Caption(), "Период отчета"_cp);
    EXPECT_EQ(form.BorderStyle(), gui::bsDialog);
    form.SetModalResult(gui::mrOk);
  });
  // ShowModal returns the form's modal result, and GetModalResult keeps it.
  EXPECT_EQ(page->ShowModal(), gui::mrOk);
  EXPECT_EQ(page->GetModalResult(), gui::mrOk);
  // DoModify takes the size back from the window, so the page's Width matches it again.
  page->DoModify();
  EXPECT_EQ(page->Width(), page->Window().Width());
}

TEST_F(DialogPage, KeysPassThroughWhenNoHandlerIsSet) {
  TfrxReport report;
  auto* page = new TfrxDialogPage(&report);
  std::uint16_t key = 13;
  // With no handler set, the key, the character and the close permission all come back unchanged.
  page->DoOnKeyDown(key, 0);
  EXPECT_EQ(key, 13);
  char c = 'a';
  page->DoOnKeyPress(c);
  EXPECT_EQ(c, 'a');
  bool canClose = true;
  page->DoOnCloseQuery(canClose);
  EXPECT_TRUE(canClose);
}

}  // namespace
}  // namespace report_test
