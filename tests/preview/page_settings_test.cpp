// The page settings dialog's units (numbers shown with the locale's decimal
// comma), paper and orientation, and its all-or-nothing change of the page.
#include <gtest/gtest.h>

#include "preview/vuzPageSettingsModel.h"
#include "recording_printer.h"
#include "report/res/vuzRes.h"
#include "store_fixture.h"

namespace preview_test {

using preview::TfrxPageSettingsModel;

TEST(PageSettings, Units) {
  struct Case {
    int units;
    long double mm;
    const char* shown;
  } cases[] = {{preview::duInches, 25.4L, "1"}, {preview::duInches, 210, "8,27"}, {preview::duCM, 210, "21"},
               {preview::duPixels, 15, "1,50"}, {preview::duChars, 100, "10"},    {7, 210, "21"}};
  RecordingPrinter printer;
  printer.Init();
  for (const Case& c : cases) {
    TestPage page;
    page.SetPaperWidth(c.mm);
    TfrxPageSettingsModel dialog(printer, c.units);
    dialog.Show(&page);
    EXPECT_EQ(dialog.State().Width, c.shown) << c.units;
  }
  // An unknown unit is taken as centimetres, labels included.
  EXPECT_EQ(TfrxPageSettingsModel(printer, 7).State().UnitName, report::vuzResources().Get("uCm"));
  EXPECT_EQ(TfrxPageSettingsModel(printer, preview::duInches).State().UnitName, report::vuzResources().Get("uInch"));
}

TEST(PageSettings, OrientationAndPaper) {
  RecordingPrinter printer;
  printer.Init();
  TestPage page;
  page.PaperSize = 256;
  page.SetPaperWidth(100);
  page.SetPaperHeight(200);
  TfrxPageSettingsModel dialog(printer, preview::duCM);
  auto& st = dialog.State();
  dialog.Show(&page);
  EXPECT_EQ(st.Papers[static_cast<std::size_t>(st.Paper)], "Custom");
  dialog.SetPortrait(false);
  EXPECT_EQ(st.Width + "x" + st.Height, "20x10");
  dialog.SetPortrait(true);
  EXPECT_EQ(st.Width + "x" + st.Height, "10x20");
  // A standard paper takes the printer's size, turned with the page.
  st.Paper = printer.PaperIndex(11);
  dialog.PaperChanged();
  EXPECT_EQ(st.Width + "x" + st.Height, "14,80x21");
  dialog.SetPortrait(false);
  EXPECT_EQ(st.Width + "x" + st.Height, "21x14,80");
  // Typing a size picks the custom paper; filling the fields on opening did not.
  dialog.SizeEdited();
  EXPECT_EQ(st.Paper, 0);
}

TEST(PageSettings, AllFieldsOrNothing) {
  RecordingPrinter printer;
  printer.Init();
  TestPage page;
  TfrxPageSettingsModel dialog(printer, preview::duCM);
  auto& st = dialog.State();
  dialog.Show(&page);
  st.Width = "15";
  st.Portrait = false;
  st.Bottom = "a lot";
  AnsiString error;
  EXPECT_FALSE(dialog.Accept(&page, error));
  EXPECT_NE(error.find("a lot"), AnsiString::npos) << error;
  EXPECT_EQ(page.PaperWidth(), 210);  // nothing applied
  EXPECT_EQ(page.Orientation, 0);

  st.Bottom = "2,5";  // either decimal separator
  st.Paper = printer.PaperIndex(256);
  ASSERT_TRUE(dialog.Accept(&page, error));
  EXPECT_EQ(page.PaperWidth(), 150);
  EXPECT_EQ(page.BottomMargin, 25);
  EXPECT_EQ(page.Orientation, 1);
  EXPECT_EQ(page.PaperSize, 256);
}

// OK on a dialog nobody touched leaves the page's sizes as they were, in
// every unit: a 10 mm margin shown as "0,39" in must not come back as
// 9.906 mm, nor a 12.345 mm one shown as "1,23" cm as 12.3 mm.
TEST(PageSettings, AnUntouchedDialogKeepsTheSizesInEveryUnit) {
  RecordingPrinter printer;
  printer.Init();
  for (int units : {preview::duCM, preview::duInches, preview::duPixels, preview::duChars}) {
    SCOPED_TRACE(units);
    TestPage page;
    page.PaperSize = 256;
    page.SetPaperWidth(100);
    page.SetPaperHeight(200);
    page.LeftMargin = 10;
    page.TopMargin = 12.345L;
    page.RightMargin = 7.5L;
    page.BottomMargin = 25.4L;
    TfrxPageSettingsModel dialog(printer, units);
    dialog.Show(&page);
    AnsiString error;
    ASSERT_TRUE(dialog.Accept(&page, error)) << error;
    EXPECT_EQ(page.PaperSize, 256);
    EXPECT_NEAR(static_cast<double>(page.PaperWidth()), 100, 1e-9);
    EXPECT_NEAR(static_cast<double>(page.PaperHeight()), 200, 1e-9);
    EXPECT_NEAR(static_cast<double>(page.LeftMargin), 10, 1e-9);
    EXPECT_NEAR(static_cast<double>(page.TopMargin), 12.345, 1e-9);
    EXPECT_NEAR(static_cast<double>(page.RightMargin), 7.5, 1e-9);
    EXPECT_NEAR(static_cast<double>(page.BottomMargin), 25.4, 1e-9);
  }
}

// A field that is not a number is named, with what was typed and what is
// wrong with it.
TEST(PageSettings, AFieldThatIsNotANumberIsSaidSo) {
  RecordingPrinter printer;
  printer.Init();
  TestPage page;
  TfrxPageSettingsModel dialog(printer, preview::duCM);
  auto& st = dialog.State();
  const struct {
    AnsiString preview::TfrxPageSettingsState::*field;
    const char* typed;
    report::TfrxTextId name;
  } cases[] = {
      {&preview::TfrxPageSettingsState::Left, "abc", report::TfrxTextId::MarginLeft},
      {&preview::TfrxPageSettingsState::Bottom, "a lot", report::TfrxTextId::MarginBottom},
      {&preview::TfrxPageSettingsState::Width, "", report::TfrxTextId::PageWidth},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    dialog.Show(&page);
    st.*c.field = c.typed;
    AnsiString error;
    EXPECT_FALSE(dialog.Accept(&page, error));
    EXPECT_EQ(error, report::vuzGet(c.name) + rtl::Utf8ToAnsi(": \"") + c.typed + rtl::Utf8ToAnsi("\" — не число"));
  }
  // The left margin's label, as the user reads it.
  dialog.Show(&page);
  st.Left = "abc";
  AnsiString error;
  EXPECT_FALSE(dialog.Accept(&page, error));
  EXPECT_EQ(rtl::AnsiToUtf8(error), "Левое: \"abc\" — не число");
}

}  // namespace preview_test
