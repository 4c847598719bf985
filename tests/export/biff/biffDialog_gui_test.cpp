// The workbook export's options dialog, scripted offscreen: a password whose
// confirmation differs is said and asked again (the export never runs with
// the old settings), Cancel then leaves the filter as it was; the chosen
// grouping and the save dialog's name reach the filter. On a real window
// (biff_dialog_xvfb, Xvfb with a window manager) a password typed through
// the X server, characters beyond 1251 included, locks the workbook.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "export/biff/vuzExportBIFF.h"
#include "export/biff/vuzExportBIFF_gui.h"
#include "export/core/vuzExportRes.h"
#include "export/pdf/pdf_fixture.h"
#include "platform/gui/application.h"
#include "platform/gui/comctrls.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/forms.h"
#include "platform/gui/simulate.h"
#include "platform/gui/stdctrls.h"
#include "platform/rtl/files.h"
#include "platform/rtl/shell.h"
#include "report/res/vuzRes.h"
#include "tests/export/biff/biff_test_util.h"
#include "tests/export/biff/xls_dump.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/watchdog.h"
#include "tests/support/x_input.h"

namespace {

using namespace report;
using namespace rtl::literals;

template <class T>
T& Control(gui::TForm& form, const char* name) {
  auto* c = dynamic_cast<T*>(form.FindComponent(name));
  if (!c) throw std::runtime_error(std::string("no control ") + name);
  return *c;
}

TEST(BiffDialogGui, PasswordMismatchAsksAgainAndCancelKeepsTheSettings) {
  export_test::PdfScope scope;
  vuzExportBIFFGuiStartup();
  vuzLoadExportResources();
  TfrxBIFFExport f;
  f.SetPassword(u"old");
  f.FileName = "/tmp/kept.xls";
  {
    gui::DialogScript script;
    script.OnModal([](gui::TForm& form) {
      Control<gui::TEdit>(form, "edPass1").SetText("one");
      Control<gui::TEdit>(form, "edPass2").SetText("two");
      form.SetModalResult(gui::mrOk);
    });
    script.OnModal([](gui::TForm& form) { form.SetModalResult(gui::mrCancel); });
    EXPECT_EQ(f.ShowModal(), gui::mrCancel);
    ASSERT_EQ(script.MessageBoxes().size(), 1u);
    EXPECT_EQ(script.MessageBoxes()[0].Text, vuzGet(TfrxTextId::BiffPasswordMismatch));
    EXPECT_EQ(script.FileDialogs().size(), 0u);
  }
  EXPECT_EQ(f.Password(), u"old");
  EXPECT_EQ(f.FileName, "/tmp/kept.xls");

  f.FileName.clear();
  gui::DialogScript script;
  script.OnModal([](gui::TForm& form) {
    EXPECT_EQ(Control<gui::TEdit>(form, "edChunk").Text(), "50");
    EXPECT_TRUE(Control<gui::TRadioButton>(form, "rbOriginal").Checked());
    EXPECT_EQ(Control<gui::TEdit>(form, "edPass1").Text(), "");  // never shown again
    Control<gui::TEdit>(form, "edPass1").SetText("one");
    Control<gui::TEdit>(form, "edPass2").SetText("two");
    form.SetModalResult(gui::mrOk);
  });
  script.OnModal([](gui::TForm& form) {
    Control<gui::TEdit>(form, "edPass2").SetText("one");
    Control<gui::TRadioButton>(form, "rbChunks").SetChecked(true);
    Control<gui::TEdit>(form, "edChunk").SetText("25");
    Control<gui::TCheckBox>(form, "cbPreciseQuality").SetChecked(true);
    form.SetModalResult(gui::mrOk);
  });
  script.ChooseFile("/tmp/chosen.xls");
  EXPECT_EQ(f.ShowModal(), gui::mrOk);
  EXPECT_EQ(script.MessageBoxes().size(), 1u);
  EXPECT_EQ(f.Password(), u"one");
  EXPECT_EQ(f.ChunkSize(), 25);
  EXPECT_EQ(f.Inaccuracy, 2);
  EXPECT_EQ(f.FileName, "/tmp/chosen.xls");
  ASSERT_EQ(script.FileDialogs().size(), 1u);
  EXPECT_EQ(script.FileDialogs()[0].DefaultExt, ".xls");
  EXPECT_NE(script.FileDialogs()[0].Filter.find("*.xls"), std::string::npos);
}

// The information page's texts are written in UTF-16: what is typed there
// beyond 1251 ("Титул ü😀") reaches the filter and the file whole, not as "?".
TEST(BiffDialogGui, InformationTypedBeyond1251ReachesTheWorkbookWhole) {
  export_test::PdfScope scope;
  vuzExportBIFFGuiStartup();
  vuzLoadExportResources();
  export_test::PdfReport report;
  ASSERT_TRUE(report.Report().PrepareReport(true));
  support::ScratchFolder folder;
  const std::string typed = "\xD0\xA2\xD0\xB8\xD1\x82\xD1\x83\xD0\xBB \xC3\xBC\xF0\x9F\x98\x80";  // Титул ü😀
  const WideString wide = rtl::Utf8ToWide(typed);
  const char* const edits[] = {"edTitle", "edAuthor", "edCompany", "edComment"};
  TfrxBIFFExport f;
  f.ShowProgress = false;
  gui::DialogScript script;
  script.OnModal([&](gui::TForm& form) {
    for (const char* name : edits) {
      auto& edit = Control<gui::TControl>(form, name);
      edit.SetFocus();
      gui::simulate::TypeText(edit, rtl::FromNativeText(typed));
    }
    form.SetModalResult(gui::mrOk);
  });
  const std::string xls = folder.File("info.xls");
  script.ChooseFile(xls);
  ASSERT_TRUE(report.Report().Export(&f));
  EXPECT_EQ(f.Title, wide);
  EXPECT_EQ(f.Author, wide);
  EXPECT_EQ(f.Company, wide);
  EXPECT_EQ(f.Comment, wide);

  if (!bifftest::HavePythonModule("olefile")) GTEST_SKIP() << "olefile (Debian python3-olefile) missing";
  const std::string check = std::string(bifftest::kCodePageStringsPy) + R"PY(
import sys, olefile
ole = olefile.OleFileIO(sys.argv[1])
si = code_page_strings(ole, "\x05SummaryInformation")[1]
dsi = code_page_strings(ole, "\x05DocumentSummaryInformation")[1]
for t in (si.get(2), si.get(4), si.get(6), dsi.get(15)):
    print((t or "").encode("utf-8").hex())
)PY";
  std::string hex;
  for (unsigned char c : typed) hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
  EXPECT_EQ(bifftest::RunPython(folder, check, xls), hex + "\n" + hex + "\n" + hex + "\n" + hex + "\n");
}

// "Создать файл автоматически" writes into the shared temporary folder: the
// workbook goes into a file the export claimed there, the user's alone; a
// run that writes nothing (a page list of no page) removes that file and
// leaves the folder as it was.
TEST(BiffDialogGui, TheAutomaticFileIsOfTheUsersAloneAndGoesWhenNothingIsWritten) {
  export_test::PdfScope scope;
  vuzExportBIFFGuiStartup();
  vuzLoadExportResources();
  export_test::PdfReport report;
  ASSERT_TRUE(report.Report().PrepareReport(true));
  report.Report().EngineOptions()->NewSilentMode = simSilent;
  support::ScratchFolder runtime;
  std::filesystem::permissions(runtime.Folder(), std::filesystem::perms::owner_all);
  support::ScratchFolder tmp;
  const char* before = std::getenv("TMPDIR");
  const std::string saved = before ? before : "";
  ::setenv("TMPDIR", tmp.Path().c_str(), 1);
  struct Restore {
    const char* before;
    std::string saved;
    ~Restore() {
      if (before)
        ::setenv("TMPDIR", saved.c_str(), 1);
      else
        ::unsetenv("TMPDIR");
    }
  } restore{before, saved};
  // The toolkit makes its runtime folder in TMPDIR when XDG_RUNTIME_DIR is
  // unset (as under ctest): give it one of its own, outside the folder checked.
  const char* runtimeBefore = std::getenv("XDG_RUNTIME_DIR");
  const std::string runtimeSaved = runtimeBefore ? runtimeBefore : "";
  ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
  struct RestoreRuntime {
    const char* before;
    std::string saved;
    ~RestoreRuntime() {
      if (before)
        ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
      else
        ::unsetenv("XDG_RUNTIME_DIR");
    }
  } restoreRuntime{runtimeBefore, runtimeSaved};
  // The automatic file is opened after the export: no real viewer may start
  // here (it would also leave its own files in the folder being checked).
  rtl::SetShellOpenProgram("true");
  struct RestoreOpener {
    ~RestoreOpener() { rtl::SetShellOpenProgram(""); }
  } restoreOpener;
  for (const char* pages : {"", "7"}) {
    SCOPED_TRACE(std::string("pages ") + pages);
    TfrxBIFFExport f;
    f.ShowProgress = false;
    f.PageNumbers = pages;
    gui::DialogScript script;
    script.OnModal([](gui::TForm& form) {
      Control<gui::TCheckBox>(form, "cbAutoCreateFile").SetChecked(true);
      form.SetModalResult(gui::mrOk);
    });
    const bool exported = report.Report().Export(&f);
    EXPECT_EQ(script.FileDialogs().size(), 0u);
    std::vector<std::filesystem::path> left;
    for (const auto& e : std::filesystem::directory_iterator(tmp.Folder())) left.push_back(e.path());
    if (*pages) {
      EXPECT_FALSE(exported);
      EXPECT_TRUE(left.empty()) << left.front();
      continue;
    }
    ASSERT_TRUE(exported);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0], std::filesystem::path(rtl::NativePath(f.FileName)));
    EXPECT_EQ(left[0].extension(), ".xls");
    EXPECT_GT(std::filesystem::file_size(left[0]), 0u);
    EXPECT_EQ(std::filesystem::status(left[0]).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::remove(left[0]);
  }
}

// Runs the toolkit's events for a while: what the keys and clicks just sent
// through the X server do is done.
void Settle(int ms = 300) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    gui::Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool WaitUntilActive(gui::TForm& form) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!form.Active()) {
    if (std::chrono::steady_clock::now() > end) return false;
    gui::Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// What a user does on the protection tab: opens it, clicks into the
// password edit and types, clicks into the confirmation and types, and
// presses Enter (OK is the default button). The edits' texts are read
// back before Enter.
struct TypedPasswords {
  bool active = false, typed = false;
  WideString password, confirmation;
};
TypedPasswords TypePasswords(gui::TForm& form, support::XInput& input, const std::u32string& password,
                             const std::u32string& confirmation) {
  TypedPasswords t;
  t.active = WaitUntilActive(form);
  auto& pass1 = Control<gui::TEdit>(form, "edPass1");
  auto& pass2 = Control<gui::TEdit>(form, "edPass2");
  auto* tab = dynamic_cast<gui::TTabSheet*>(pass1.Parent());
  if (!tab) throw std::runtime_error("the password edit is not on a tab");
  tab->PageControl()->SetActivePage(tab);
  Settle();
  auto clickInto = [&](gui::TEdit& edit) {
    const QWidget& w = *edit.Handle();
    const QPoint at = w.mapToGlobal(QPoint(w.width() / 2, w.height() / 2));
    input.Click(at.x(), at.y());
    Settle();
  };
  const auto settle = [] { Settle(500); };
  clickInto(pass1);
  t.typed = input.TypeText(password, settle);
  Settle();
  clickInto(pass2);
  t.typed = input.TypeText(confirmation, settle) && t.typed;
  Settle();
  t.password = pass1.WideText();
  t.confirmation = pass2.WideText();
  input.Key("Return");
  return t;
}

class BiffDialogOnScreen : public ::testing::Test {
 protected:
  void SetUp() override { gui::Application->Initialize(); }
  // LibreOffice's first start on a loaded machine is the longest step.
  support::Watchdog watchdog{std::chrono::seconds(400)};
};

// "Müller€ж" typed into both password edits locks the workbook with
// exactly that password: the file opens with it and not with "M?ller€ж"
// (the password read as 1251, which has no "ü"), by the published scheme
// in Python and in LibreOffice. The confirmation "ö" of the password "ü"
// is refused, as every character counts.
TEST_F(BiffDialogOnScreen, APasswordTypedBeyond1251LocksTheWorkbookWithItWhole) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X server's windows";
  support::XInput input;
  if (!input.Available()) GTEST_SKIP() << input.Reason();
  if (!bifftest::HavePythonModule("olefile")) GTEST_SKIP() << "olefile (Debian python3-olefile) missing";
  export_test::PdfScope scope;
  vuzExportBIFFGuiStartup();
  vuzLoadExportResources();
  export_test::PdfReportOptions options;
  options.rows = 5;
  export_test::PdfReport report(options);
  ASSERT_TRUE(report.Report().PrepareReport(true));
  support::ScratchFolder folder;

  // The confirmation differs in a character beyond 1251: said, asked again,
  // cancelled; nothing is written.
  {
    TfrxBIFFExport f;
    f.ShowProgress = false;
    gui::DialogScript script;
    TypedPasswords t;
    script.OnModal([&](gui::TForm& form) { t = TypePasswords(form, input, U"\u00FC", U"\u00F6"); });
    script.OnModal([&](gui::TForm& form) {
      WaitUntilActive(form);
      input.Key("Escape");
    });
    EXPECT_FALSE(report.Report().Export(&f));
    ASSERT_TRUE(t.active) << "the window manager did not activate the dialog";
    ASSERT_TRUE(t.typed) << "no spare key codes to bind the characters to";
    EXPECT_EQ(t.password, u"\u00FC");
    EXPECT_EQ(t.confirmation, u"\u00F6");
    ASSERT_EQ(script.MessageBoxes().size(), 1u);
    EXPECT_EQ(script.MessageBoxes()[0].Text, vuzGet(TfrxTextId::BiffPasswordMismatch));
    EXPECT_TRUE(script.FileDialogs().empty());
    EXPECT_TRUE(f.Password().empty());
  }

  const std::string locked = folder.File("locked.xls");
  const WideString password = u"M\u00FCller\u20AC\u0436";
  TfrxBIFFExport f;
  f.ShowProgress = false;
  gui::DialogScript script;
  TypedPasswords t;
  script.OnModal([&](gui::TForm& form) {
    t = TypePasswords(form, input, U"M\u00FCller\u20AC\u0436", U"M\u00FCller\u20AC\u0436");
  });
  script.ChooseFile(locked);
  ASSERT_TRUE(report.Report().Export(&f));
  ASSERT_TRUE(t.active) << "the window manager did not activate the dialog";
  ASSERT_TRUE(t.typed) << "no spare key codes to bind the characters to";
  EXPECT_EQ(t.password, password);
  EXPECT_EQ(t.confirmation, password);
  EXPECT_TRUE(script.MessageBoxes().empty());
  EXPECT_EQ(f.Password(), password);
  ASSERT_TRUE(std::filesystem::exists(locked));

  const std::string script1 = std::string(bifftest::kPythonRc4) + bifftest::kPythonOpensWith + R"PY(
import sys
print([opens_with(sys.argv[1], p) for p in ("M\u00fcller\u20ac\u0436", "M?ller\u20ac\u0436", "")])
)PY";
  EXPECT_EQ(bifftest::RunPython(folder, script1, locked), "[True, False, False]\n");
  if (!bifftest::HaveCalc() || !bifftest::HavePythonModule("uno")) {
    GTEST_SKIP() << "LibreOffice Calc or its Python bridge (Debian python3-uno) missing";
  }
  const std::string body = R"PY(
    def opens(password):
        doc = load(password)
        if doc == "refused": return False
        doc.close(True)
        return True
    print(opens("M\u00fcller\u20ac\u0436"), opens("M?ller\u20ac\u0436"))
)PY";
  EXPECT_EQ(bifftest::CalcUno(folder, locked, body), "True False\n");
}

// The window as the user meets it and the choices made on it with the
// mouse and keys reach the workbook: the client area is 302 x 367 pixels
// under the window manager, the caption the filter's; a page number typed
// with a letter among it keeps the number and picks "Numbers"; the chunk
// edit offers 50 and takes 20 typed; the frame is centred on the screen
// and the four tabs carry their texts; grid lines are clicked off; a title is
// typed in Russian. xlrd and olefile read the same workbook as from the
// same settings set by code.
TEST_F(BiffDialogOnScreen, ChoicesMadeOnTheWindowReachTheWorkbookAsSetByCode) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X server's windows";
  support::XInput input;
  if (!input.Available()) GTEST_SKIP() << input.Reason();
  if (!bifftest::HavePythonModule("olefile") || !bifftest::HavePythonModule("xlrd"))
    GTEST_SKIP() << "xlrd or olefile (Debian python3-xlrd, python3-olefile) missing";
  export_test::PdfScope scope;
  vuzExportBIFFGuiStartup();
  vuzLoadExportResources();
  export_test::PdfReportOptions options;
  options.rows = 150;
  export_test::PdfReport report(options);
  ASSERT_TRUE(report.Report().PrepareReport(true));
  ASSERT_GE(report.PageCount(), 3);
  support::ScratchFolder folder;

  struct Seen {
    bool active = false, typed = false;
    int clientWidth = 0, clientHeight = 0, offCentre = -1;
    AnsiString caption, chunkOffered, pageNumbers;
    std::vector<AnsiString> tabs;
    bool numbersChecked = false, gridLines = true;
  } seen;
  auto clickAt = [&](gui::TControl& c, int x, int y) {
    const QPoint at = c.Handle()->mapToGlobal(QPoint(x, y));
    input.Click(at.x(), at.y());
    Settle();
  };
  auto showTab = [&](gui::TControl& onIt) {
    auto* tab = dynamic_cast<gui::TTabSheet*>(onIt.Parent());
    if (!tab) throw std::runtime_error("not on a tab");
    tab->PageControl()->SetActivePage(tab);
    Settle();
  };
  TfrxBIFFExport f;
  f.ShowProgress = false;
  gui::DialogScript script;
  script.OnModal([&](gui::TForm& form) {
    seen.active = WaitUntilActive(form);
    seen.clientWidth = form.Handle()->width();
    seen.clientHeight = form.Handle()->height();
    seen.caption = form.Caption();
    // With no window shown before it, the first window knows no frame when
    // it is placed, so it may stand half a title bar low.
    const QRect frame = form.Handle()->frameGeometry(), screen = form.Handle()->screen()->geometry();
    const int titleBar = form.Handle()->geometry().top() - frame.top();
    seen.offCentre = std::max(std::abs(frame.center().x() - screen.center().x()),
                              std::max(0, std::abs(frame.center().y() - screen.center().y()) - (titleBar + 1) / 2));
    auto& pageNumbers = Control<gui::TEdit>(form, "PageNumbersE");
    clickAt(pageNumbers, pageNumbers.Width() / 2, pageNumbers.Height() / 2);
    input.Keys({"2", "a", "minus", "3"});
    Settle();
    seen.pageNumbers = pageNumbers.Text();
    seen.numbersChecked = Control<gui::TRadioButton>(form, "rbNumbers").Checked();
    auto& chunks = Control<gui::TRadioButton>(form, "rbChunks");
    clickAt(chunks, 6, chunks.Height() / 2);
    auto& chunk = Control<gui::TEdit>(form, "edChunk");
    seen.chunkOffered = chunk.Text();
    clickAt(chunk, chunk.Width() / 2, chunk.Height() / 2);
    input.Keys({"End", "BackSpace", "BackSpace", "2", "0"});
    Settle();
    auto& title = Control<gui::TEdit>(form, "edTitle");
    gui::TPageControl* pages = dynamic_cast<gui::TTabSheet&>(*title.Parent()).PageControl();
    for (int i = 0; i < pages->PageCount(); ++i) seen.tabs.push_back(pages->Pages(i)->Caption());
    showTab(title);
    clickAt(title, title.Width() / 2, title.Height() / 2);
    seen.typed = input.TypeText(U"\u041E\u0442\u0447\u0451\u0442 \u21165", [] { Settle(500); });
    Settle();
    auto& grid = Control<gui::TCheckBox>(form, "cbGridLines");
    showTab(grid);
    clickAt(grid, 6, grid.Height() / 2);
    seen.gridLines = grid.Checked();
    input.Key("Return");
  });
  const std::string typed = folder.File("typed.xls"), coded = folder.File("coded.xls");
  script.ChooseFile(typed);
  ASSERT_TRUE(report.Report().Export(&f));
  ASSERT_TRUE(seen.active) << "the window manager did not activate the dialog";
  ASSERT_TRUE(seen.typed) << "no spare key codes to bind the characters to";
  EXPECT_EQ(seen.clientWidth, 302);
  EXPECT_EQ(seen.clientHeight, 367);
  EXPECT_EQ(seen.caption, vuzGet(TfrxTextId::BiffCaption));
  EXPECT_LE(seen.offCentre, 2) << "the frame's centre from the screen's";
  EXPECT_EQ(seen.tabs,
            (std::vector<AnsiString>{vuzGet(TfrxTextId::BiffGeneralTab), vuzGet(TfrxTextId::BiffInfoTab),
                                     vuzGet(TfrxTextId::BiffProtectionTab), vuzGet(TfrxTextId::BiffOptionsTab)}));
  EXPECT_EQ(seen.pageNumbers, "2-3");
  EXPECT_TRUE(seen.numbersChecked);
  EXPECT_EQ(seen.chunkOffered, "50");
  EXPECT_FALSE(seen.gridLines);

  TfrxBIFFExport byCode;
  byCode.ShowDialog = false;
  byCode.ShowProgress = false;
  byCode.FileName = coded;
  byCode.PageNumbers = "2-3";
  byCode.SetChunkSize(20);
  byCode.GridLines = false;
  byCode.Title = u"Отчёт №5";
  ASSERT_TRUE(report.Report().Export(&byCode));
  auto dumps = bifftest::XlsDump(folder, {typed, coded});
  EXPECT_GT(bifftest::SheetLines(dumps["typed.xls"]).size(), 1u) << dumps["typed.xls"];
  EXPECT_EQ(dumps["typed.xls"], dumps["coded.xls"]);
  const std::string check = std::string(bifftest::kCodePageStringsPy) + R"PY(
import sys, olefile, xlrd
for path in sys.argv[1:]:
    b = xlrd.open_workbook(path, formatting_info=True)
    texts = code_page_strings(olefile.OleFileIO(path), "\x05SummaryInformation")[1]
    print(len(b.sheets()), set(s.show_grid_lines for s in b.sheets()), texts.get(2))
)PY";
  const std::string both = bifftest::RunPython(folder, check, typed + " " + coded);
  const std::size_t line = both.find('\n');
  ASSERT_NE(line, std::string::npos) << both;
  EXPECT_EQ(both.substr(0, line + 1), both.substr(line + 1)) << both;
  EXPECT_NE(both.find("{0} \u041E\u0442\u0447\u0451\u0442 \u21165"), std::string::npos) << both;
}

}  // namespace
