// The colour and font property editors on a text object: on an X server
// (Xvfb, the property_editors_xvfb test) Edit opens the toolkit's dialog,
// and what is typed into it is stored in the object, while a cancelled
// dialog stores nothing; where nobody can answer, and without the GUI's
// handlers, Edit answers False at once.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/gui/answering.h"
#include "platform/gui/application.h"
#include "platform/gui/simulate.h"
#include "report/gui/vuzUtils_gui.h"
#include "report/vuzClass.h"
#include "report/vuzClassMemo.h"
#include "report/vuzGuiHooks.h"
#include "report/vuzPropertyEditors.h"
#include "tests/support/watchdog.h"

namespace report_test {
namespace {

using namespace report;
using rtl::operator""_cp;

class EditorDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    gui::Application->Initialize();
    ReportClassesStartup();
    vuzPropertyEditors();
    memo = std::make_unique<TfrxMemoView>(nullptr);
    memo->Font()->SetName("Liberation Sans");
    memo->Font()->SetSize(10);
    memo->Font()->SetColor(gfx::clBlack);
    list = std::make_unique<TfrxPropertyList>(nullptr);
    list->SetComponent(memo.get());
  }
  void TearDown() override {
    list.reset();
    memo.reset();
    vuzPropertyEditorsShutdown();
    ReportClassesShutdown();
  }
  TfrxPropertyEditor& FontEditor() const { return *list->Find("Font")->Editor; }
  TfrxPropertyEditor& ColorEditor() const { return *list->Find("Font")->SubProperty->Find("Color")->Editor; }

  std::unique_ptr<TfrxMemoView> memo;
  std::unique_ptr<TfrxPropertyList> list;
};

TEST_F(EditorDialogs, EditStoresWhatIsChosenInTheDialog) {
  if (!gui::UserCanAnswer()) GTEST_SKIP() << "needs a display (the property_editors_xvfb test runs it on Xvfb)";
  if (!gui::ToolkitSpeaksRussian()) GTEST_SKIP() << "the toolkit's Russian translations are not installed";
  support::Watchdog watchdog(std::chrono::seconds(60));

  auto font = gui::simulate::FillNextDialog({{"Шрифт"_cp, "Liberation Serif"}, {"Размер"_cp, "14"}}, gui::VK_RETURN);
  EXPECT_TRUE(FontEditor().Edit());
  EXPECT_EQ(font->Title, "Выбор шрифта"_cp);
  EXPECT_TRUE(font->NotFound.empty());
  EXPECT_EQ(memo->Font()->Name(), "Liberation Serif");
  EXPECT_EQ(memo->Font()->Size(), 14);
  EXPECT_EQ(memo->Font()->Color(), gfx::clBlack);  // the dialog does not choose colours

  auto color = gui::simulate::FillNextDialog({{"HTML", "#336699"}}, gui::VK_RETURN);
  EXPECT_TRUE(ColorEditor().Edit());
  EXPECT_EQ(color->Title, "Выбор цвета"_cp);
  EXPECT_EQ(memo->Font()->Color(), static_cast<gfx::TColor>(0x996633));

  // Esc cancels: nothing is stored.
  gui::simulate::FillNextDialog({{"HTML", "#000000"}}, gui::VK_ESCAPE);
  EXPECT_FALSE(ColorEditor().Edit());
  EXPECT_EQ(memo->Font()->Color(), static_cast<gfx::TColor>(0x996633));
  gui::simulate::FillNextDialog({{"Размер"_cp, "20"}}, gui::VK_ESCAPE);
  EXPECT_FALSE(FontEditor().Edit());
  EXPECT_EQ(memo->Font()->Size(), 14);
}

TEST_F(EditorDialogs, WithoutAnyoneToAnswerEditAnswersFalseAtOnce) {
  if (gui::UserCanAnswer()) GTEST_SKIP() << "a user could answer here";
  support::Watchdog watchdog(std::chrono::seconds(20));
  // The GUI's handlers are installed (as the program does), but there is
  // no display; then no handlers at all, as in a program without a GUI.
  // The test program's own hooks are back afterwards.
  const TfrxGuiHooks before = vuzGuiHooks();
  vuzUseGuiHandlers();
  EXPECT_FALSE(FontEditor().Edit());
  EXPECT_FALSE(ColorEditor().Edit());
  const TfrxGuiHooks saved = vuzGuiHooks();
  vuzGuiHooks() = TfrxGuiHooks{};
  EXPECT_FALSE(FontEditor().Edit());
  EXPECT_FALSE(ColorEditor().Edit());
  vuzGuiHooks() = before;
  EXPECT_EQ(memo->Font()->Name(), "Liberation Sans");
  EXPECT_EQ(memo->Font()->Color(), gfx::clBlack);
}

}  // namespace
}  // namespace report_test
