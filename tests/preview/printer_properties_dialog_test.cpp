// The printer's own properties dialog, offscreen, answered through the
// dialog script: the preview's GUI start-up installs it, "Свойства..." of
// the print dialog opens it on the tests' private print server's queue, it
// lists the queue's settings with their Russian names, and what is chosen
// there goes to the printer (the print dialog shows the duplex chosen).
// The dialog is grabbed into printer_properties.png beside the test program.
// As every dialog of the program, its controls fit and overlap nowhere, and
// F1 opens the help.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/gui/dialogs.h"
#include "platform/gui/forms.h"
#include "platform/gui/simulate.h"
#include "platform/gui/stdctrls.h"
#include "platform/gui/text_fits.h"
#include "platform/print/print_destinations.h"
#include "platform/rtl/files.h"
#include "preview/vuzPreviewForm_gui.h"
#include "preview/vuzPreviewStartup.h"
#include "preview/vuzPrintDialogModel.h"
#include "preview/vuzPrintDialog_gui.h"
#include "preview/vuzPrinter.h"
#include "report/res/vuzRes.h"
#include "report/vuzClassReport.h"
#include "tests/preview/print_server_suite.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/watchdog.h"

namespace preview_test {

namespace {

using rtl::operator""_cp;

template <class T>
T& Control(gui::TForm& form, const std::string& name) {
  auto* c = dynamic_cast<T*>(form.FindComponent(name));
  if (!c) throw std::runtime_error("no control " + name);
  return *c;
}

// The list beside the label with that caption.
gui::TComboBox& SettingList(gui::TForm& form, const rtl::AnsiString& caption) {
  for (int i = 0;; ++i) {
    auto* label = dynamic_cast<gui::TLabel*>(form.FindComponent("SettingL" + std::to_string(i)));
    if (!label) throw std::runtime_error("no setting " + caption);
    if (label->Caption() == caption) return Control<gui::TComboBox>(form, "SettingCB" + std::to_string(i));
  }
}

void ChooseItem(gui::TComboBox& box, const rtl::AnsiString& item) {
  const std::vector<rtl::AnsiString>& items = box.Items();
  const auto at = std::find(items.begin(), items.end(), item);
  ASSERT_NE(at, items.end()) << item;
  box.SetItemIndex(static_cast<int>(at - items.begin()));
}

class PrinterPropertiesWindow : public PrintServerSuite {
 protected:
  void SetUp() override {
    PrintServerSuite::SetUp();
    if (IsSkipped()) return;
    preview::vuzResetPrinters();
    preview::vuzPreviewGuiStartup();
  }
  void TearDown() override {
    report::vuzSetHelpViewer(nullptr);
    preview::vuzPrinterPropertiesHandler() = nullptr;
    preview::vuzPrintDialogHandler() = nullptr;
  }
  static preview::TfrxPrinter& Current() {
    auto* p = dynamic_cast<preview::TfrxPrinter*>(preview::vuzPrinters().GetCurrentPrinter());
    if (!p) throw std::runtime_error("no system printer");
    return *p;
  }
  gui::DialogScript script_;
};

}  // namespace

TEST_F(PrinterPropertiesWindow, ThePrintDialogsPropertiesButtonOpensIt) {
  preview::TfrxPrintSettings s;
  script_.OnModal([](gui::TForm& f) {
    EXPECT_EQ(Control<gui::TLabel>(f, "WhereL1").Caption(),
              preview::TfrxPrintDialogModel::WhereText("file://" + server_->OutputFile()));
    EXPECT_EQ(Control<gui::TComboBox>(f, "DuplexCB").ItemIndex(), 0);
    Control<gui::TButton>(f, "PropButton").Click();
    // The choice made there shows as the print dialog's duplex.
    EXPECT_EQ(Control<gui::TComboBox>(f, "DuplexCB").ItemIndex(), preview::dmHorizontal);
    f.SetModalResult(gui::mrOk);
  });
  support::ScratchFolder folder("printer-properties-");
  script_.OnModal([&folder](gui::TForm& f) {
    EXPECT_EQ(f.Name(), "PrinterPropertiesDialog");
    EXPECT_NE(f.Caption().find(PrivatePrintServer::kQueue), rtl::AnsiString::npos);
    gui::TComboBox& paper = SettingList(f, "Размер бумаги"_cp);
    EXPECT_EQ(paper.Caption(), "A4");
    gui::TComboBox& sides = SettingList(f, "Двусторонняя печать"_cp);
    EXPECT_EQ(sides.Caption(), "Нет (односторонняя)"_cp);
    EXPECT_EQ(SettingList(f, "Источник бумаги"_cp).Items().size(), 4u);
    ChooseItem(sides, "Переплёт по короткому краю"_cp);
    ChooseItem(SettingList(f, "Цвет"_cp), "Оттенки серого"_cp);
    EXPECT_EQ(Control<gui::TButton>(f, "OkB").Caption(), report::vuzGet(report::TfrxTextId::Ok));
    // A look at the window, in the test's scratch folder.
    EXPECT_TRUE(gui::GrabToPng(f, folder.File("printer_properties.png")));
    f.SetModalResult(gui::mrOk);
  });
  ASSERT_TRUE(preview::vuzShowPrintDialog(nullptr, s));
  EXPECT_EQ(script_.PendingAnswers(), 0);
  EXPECT_EQ(s.Duplex, preview::dmHorizontal);
  EXPECT_EQ(Current().Duplex(), preview::DMDUP_HORIZONTAL);
  EXPECT_EQ(Current().Chosen("print-color-mode"), "monochrome");
}

TEST_F(PrinterPropertiesWindow, CancelChangesNothing) {
  script_.OnModal([](gui::TForm& f) {
    ChooseItem(SettingList(f, "Двусторонняя печать"_cp), "Переплёт по длинному краю"_cp);
    ChooseItem(SettingList(f, "Размер бумаги"_cp), "A5");
    f.SetModalResult(gui::mrCancel);
  });
  Current().PropertiesDlg();
  EXPECT_EQ(script_.PendingAnswers(), 0);
  EXPECT_EQ(Current().Duplex(), -1);
  EXPECT_EQ(Current().Paper(), 9);
  EXPECT_EQ(Current().Chosen("media"), "");
}

// On the queue's settings and on a queue that offers none: every text fits
// its control, no two controls overlap, and F1 reaches the help.
TEST_F(PrinterPropertiesWindow, ItsControlsFitAndF1OpensTheHelp) {
  std::vector<rtl::AnsiString> helpOpened;
  report::vuzSetHelpViewer([&](const rtl::AnsiString& path) { helpOpened.push_back(path); });
  preview::TfrxPrinter queueless("ZarnikNoSuchQueue", "");
  for (preview::TfrxPrinter* printer : {&Current(), &queueless}) {
    SCOPED_TRACE(printer->Name());
    helpOpened.clear();
    std::size_t widgets = 0;
    script_.OnModal([&](gui::TForm& f) {
      const std::vector<gui::TWidgetFit> shown = gui::DescribeWindow(f);
      widgets = shown.size();
      for (const gui::TFitProblem& p : gui::FindFitProblems(shown)) ADD_FAILURE() << gui::DescribeFitProblem(shown, p);
      gui::simulate::PressKey(Control<gui::TButton>(f, "CancelB"), gui::VK_F1);
      f.SetModalResult(gui::mrCancel);
    });
    printer->PropertiesDlg();
    EXPECT_EQ(script_.PendingAnswers(), 0);
    // OK, Cancel and a caption with its list per setting, or the one line.
    EXPECT_GE(widgets, printer == &queueless ? 3u : 2u + 2 * 4);
    ASSERT_EQ(helpOpened.size(), 1u);
    EXPECT_NE(helpOpened[0].find(report::vuzResources().HelpFile), std::string::npos) << helpOpened[0];
  }
}

// A queue whose name 1251 cannot spell, and a PPD whose own texts hold such
// characters (written in Latin-1, as the PPD says): the window's caption and
// the printer's texts show them as they are, neither escaped nor as "?".
TEST_F(PrinterPropertiesWindow, NamesAndTextsBeyond1251ShowAsThemselves) {
  const std::string queue = "B\xC3\xBCro_\xC3\xA9\xF0\x9F\x98\x80";  // Büro_é😀
  std::string ppd = PrivatePrintServer::kPpd;
  const std::string slot = "*InputSlot Upper/Upper Tray: \"\"";
  ASSERT_NE(ppd.find(slot), std::string::npos);
  ppd.replace(ppd.find(slot), slot.size(), "*InputSlot Fach3/Fach oben (B\xFCro): \"\"");
  const std::string close = "*DefaultFont: Courier";
  ppd.insert(ppd.find(close),
             "*OpenUI *TonerSaver/Toner (B\xFCro): PickOne\n*DefaultTonerSaver: Off\n"
             "*TonerSaver Off/Aus: \"\"\n*TonerSaver On/Ein (B\xFCro): \"\"\n*CloseUI: *TonerSaver\n");
  ASSERT_TRUE(server_->AddPpdQueue(queue, ppd)) << server_->ErrorLog();
  preview::vuzResetPrinters();
  preview::TfrxPrinter printer(preview::vuzPrinterNameOfQueue(queue), "");
  printer.Init();
  ASSERT_TRUE(printer.Initialized());
  std::string caption;
  std::vector<std::string> labels, items;
  script_.OnModal([&](gui::TForm& f) {
    caption = f.Handle()->windowTitle().toStdString();
    for (auto* l : f.Handle()->findChildren<QLabel*>()) labels.push_back(l->text().toStdString());
    for (auto* c : f.Handle()->findChildren<QComboBox*>())
      for (int i = 0; i < c->count(); ++i) items.push_back(c->itemText(i).toStdString());
    f.SetModalResult(gui::mrCancel);
  });
  printer.PropertiesDlg();
  server_->RemoveQueue(queue);
  EXPECT_EQ(script_.PendingAnswers(), 0);
  EXPECT_EQ(caption,
            "\xD0\xA1\xD0\xB2\xD0\xBE\xD0\xB9\xD1\x81\xD1\x82\xD0\xB2\xD0\xB0 "
            "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBD\xD1\x82\xD0\xB5\xD1\x80\xD0\xB0 " +
                queue);
  const auto has = [](const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  };
  EXPECT_TRUE(has(labels, "Toner (B\xC3\xBCro)")) << testing::PrintToString(labels);
  EXPECT_TRUE(has(items, "Ein (B\xC3\xBCro)")) << testing::PrintToString(items);
  EXPECT_TRUE(has(items, "Fach oben (B\xC3\xBCro)")) << testing::PrintToString(items);
}

}  // namespace preview_test

namespace preview_test {

// A queue named beyond 1251 (é, CJK, emoji), as the system lists it: the
// print dialog's list shows it as itself and choosing it there makes it
// current; a report that names it, saved and loaded again, chooses it; and a
// job titled beyond 1251 reaches that very queue with its title whole.
TEST_F(PrinterPropertiesWindow, AQueueNamedBeyond1251IsListedChosenAndPrintedTo) {
  support::Watchdog watchdog(std::chrono::seconds(120));
  const std::string queue = "B\xC3\xBCro_\xE6\x97\xA5\xE6\x9C\xAC\xF0\x9F\x98\x80";  // Büro_日本😀
  ASSERT_TRUE(server_->AddPpdQueue(queue, PrivatePrintServer::kPpd)) << server_->ErrorLog();
  preview::vuzResetPrinters();
  const rtl::AnsiString name = preview::vuzPrinterNameOfQueue(queue);
  const int index = preview::vuzPrinters().IndexOf(name);
  ASSERT_GE(index, 0);
  ASSERT_NE(preview::vuzPrinters().PrinterIndex(), index);

  // The print dialog, on the list the server gave.
  std::vector<std::string> shown;
  script_.OnModal([&](gui::TForm& f) {
    auto& printers = Control<gui::TComboBox>(f, "PrintersCB");
    auto* box = static_cast<QComboBox*>(printers.Handle());
    for (int i = 0; i < box->count(); ++i) shown.push_back(box->itemText(i).toStdString());
    const auto at = std::find(shown.begin(), shown.end(), queue);
    ASSERT_NE(at, shown.end()) << testing::PrintToString(shown);
    printers.SetItemIndex(static_cast<int>(at - shown.begin()));
    if (printers.OnSelect) printers.OnSelect(&printers);
    f.SetModalResult(gui::mrOk);
  });
  preview::TfrxPrintSettings s;
  ASSERT_TRUE(preview::vuzShowPrintDialog(nullptr, s));
  EXPECT_EQ(preview::vuzPrinters().PrinterIndex(), index);
  for (const std::string& text : shown) EXPECT_EQ(text.find("\xC2\x98"), std::string::npos) << text;

  // A report naming the queue, through its file.
  preview::vuzPreviewStartup();
  support::ScratchFolder folder("named-queue-");
  {
    report::TfrxReport saved;
    saved.PrintOptions()->Printer = name;
    saved.SaveToFile(folder.File("r.fr3"));
  }
  report::TfrxReport loaded;
  ASSERT_TRUE(loaded.LoadFromFile(folder.File("r.fr3")));
  EXPECT_EQ(rtl::NativeText(loaded.PrintOptions()->Printer), queue);
  preview::vuzPrinters().SetPrinterIndex(0);
  loaded.SelectPrinter();
  EXPECT_EQ(preview::vuzPrinters().PrinterIndex(), index);
  preview::vuzPreviewShutdown();

  // A job there, titled beyond 1251.
  preview::TfrxPrinter& p = Current();
  ASSERT_EQ(preview::vuzQueueOfPrinterName(p.Name()), queue);
  const std::string title = "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x93\x81";
  p.Title = rtl::FromNativeText(title);
  p.BeginDoc();
  p.BeginPage();
  p.Canvas().TextOut(300, 300, "PAGE-1");
  p.EndPage();
  p.EndDoc();
  ASSERT_EQ(p.LastJobs().size(), 1u) << p.LastError();
  ASSERT_TRUE(server_->WaitForJobs(std::chrono::seconds(60), queue)) << server_->ErrorLog();
  const std::string attributes = server_->JobAttributes(p.LastJobs()[0]);
  server_->RemoveQueue(queue);
  preview::vuzResetPrinters();
  if (attributes.empty()) GTEST_SKIP() << "ipptool is missing";
  EXPECT_NE(attributes.find("job-name (nameWithoutLanguage) = " + title + "\n"), std::string::npos) << attributes;
  EXPECT_NE(attributes.find("/printers/B%C3%BCro_%E6%97%A5%E6%9C%AC%F0%9F%98%80\n"), std::string::npos) << attributes;
}

}  // namespace preview_test
