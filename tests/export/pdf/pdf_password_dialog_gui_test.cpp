// The passwords typed into the PDF dialog's Защита page, as a user types
// them, through the dialog the program installs, the save dialog and the
// export; the written file is opened by qpdf with what was typed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "export/core/vuzExportRes.h"
#include "export/pdf/vuzExportPDF.h"
#include "export/pdf/vuzExportPDFDialogModel.h"
#include "export/pdf/vuzExportPDF_gui.h"
#include "pdf_fixture.h"
#include "platform/gui/application.h"
#include "platform/gui/comctrls.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"
#include "report/res/vuzRes.h"
#include "tests/support/external_tools.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/watchdog.h"

namespace export_test {

namespace {

using namespace rtl::literals;

gui::TEdit& EditNamed(gui::TForm& form, const char* name) {
  auto* e = dynamic_cast<gui::TEdit*>(form.FindComponent(name));
  if (!e) throw std::runtime_error(std::string("no control ") + name);
  return *e;
}

// One key a character, as a keyboard layout gives them, whatever the code
// page; a character beyond 16 bits is one key giving its two halves.
void TypeInto(gui::TEdit& edit, const std::u16string& text) {
  edit.Clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t units = QChar::isHighSurrogate(text[i]) && i + 1 < text.size() ? 2 : 1;
    const QString typed = QString::fromUtf16(text.data() + i, static_cast<qsizetype>(units));
    i += units - 1;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, typed);
    QApplication::sendEvent(edit.Handle(), &press);
    QApplication::sendEvent(edit.Handle(), &release);
  }
}

// What a password's characters lead to.
enum class Outcome {
  Written,   // no question, the file is written
  Refused,   // characters beyond 1251: refused, the dialog stays open
  Question,  // 1251 letters beyond ASCII: the user is asked first
};

// qpdf's verdict on the file given these password bytes.
CommandResult Qpdf(const std::string& args, const std::string& password, const std::string& path) {
  // The bytes as they are (1251 for a Cyrillic password), not re-encoded.
  return RunCommand("qpdf --password-mode=bytes '--password=" + password + "' " + args + " '" + path + "'");
}

TEST(PdfPasswordDialog, EveryPasswordIsWrittenAsTypedOrTheUserIsToldFirst) {
  support::Watchdog watchdog(std::chrono::seconds(60));
  gui::Application->Initialize();
  report::vuzLoadExportResources();
  PdfScope started;
  report::vuzExportPDFGuiStartup();
  PdfReport report({.rows = 5, .picture = false});
  report.Report().PrepareReport(true);
  support::ScratchFolder dir("pdf-passwords-");
  const bool haveQpdf = !support::FindTool("qpdf").empty();
  if (!haveQpdf) std::cerr << support::Missing("qpdf", "qpdf") << "\n";

  const struct Password {
    const char* what;
    std::u16string typed;
    Outcome outcome;
  } passwords[] = {
      {"ASCII", u"Pass-1 ~x", Outcome::Written},
      {"M\u00FCller", u"M\u00FCller", Outcome::Refused},
      {"Cyrillic", u"\u041A\u0438\u0440\u043F\u0438\u0447\u20AC", Outcome::Question},
      {"emoji", u"a\U0001F600", Outcome::Refused},
      {"empty", u"", Outcome::Written},
  };
  int run = 0;
  for (const Password& p : passwords)
    for (const char* field : {"OwnPassE", "UserPassE"})
      for (const int answer : {gui::IDYES, gui::IDNO}) {
        SCOPED_TRACE(std::string(p.what) + " in " + field + (answer == gui::IDYES ? ", Да" : ", Нет"));
        const std::string path = dir.Path() + "/p" + std::to_string(++run) + ".pdf";
        report::TfrxPDFExport filter;
        FixFilter(filter);
        filter.ShowDialog = true;
        filter.OpenAfterExport = false;
        filter.OverwritePrompt = false;
        filter.FileName = path;

        gui::DialogScript script;
        int shown = 0;
        script.OnModal([&](gui::TForm& form) {
          ++shown;
          TypeInto(EditNamed(form, field), p.typed);
          form.SetModalResult(gui::mrOk);
        });
        script.AnswerMessageBox(answer);
        // A dialog that stays open is seen once more, its focus in the
        // field to mend, then closed as a user gives up. After a refusal
        // with no further script the dialog stays open unanswered: the
        // script cancels it as it cancels any form nobody answers (it waited
        // for ever there).
        const bool reshown = p.outcome == Outcome::Refused || (p.outcome == Outcome::Question && answer == gui::IDNO);
        const bool answered = reshown && !(p.outcome == Outcome::Refused && answer == gui::IDNO);
        bool focusInField = false;
        if (answered)
          script.OnModal([&](gui::TForm& form) {
            ++shown;
            focusInField = form.ActiveControl() == &EditNamed(form, field);
            form.SetModalResult(gui::mrCancel);
          });
        script.ChooseFile(rtl::FromNativePath(path));
        const bool exported = report.Report().Export(&filter);

        const bool written = p.outcome == Outcome::Written || (p.outcome == Outcome::Question && answer == gui::IDYES);
        EXPECT_EQ(exported, written);
        EXPECT_EQ(std::filesystem::exists(path), written);
        EXPECT_EQ(shown, answered ? 2 : 1);
        if (answered) {
          EXPECT_TRUE(focusInField);
        }
        const auto& boxes = script.MessageBoxes();
        if (p.outcome == Outcome::Written) {
          EXPECT_TRUE(boxes.empty());
        } else {
          ASSERT_EQ(boxes.size(), 1u);
          if (p.outcome == Outcome::Question) {
            EXPECT_EQ(boxes[0].Text, report::vuzPDFPasswordQuestion());
            EXPECT_EQ(boxes[0].Buttons(), unsigned(gui::MB_YESNO));
            EXPECT_EQ(boxes[0].DefaultButton(), unsigned(gui::MB_DEFBUTTON2));
          } else {
            EXPECT_NE(boxes[0].Text.find("Windows-1251"), rtl::AnsiString::npos) << boxes[0].Text;
          }
        }
        if (!written || !haveQpdf) continue;

        // The password in the program's code page: what the user typed.
        const std::string typed = rtl::WideToAnsi(rtl::WideString(p.typed.begin(), p.typed.end()));
        const bool owner = std::string(field) == "OwnPassE";
        const CommandResult encryption = Qpdf("--show-encryption", typed, path);
        if (typed.empty()) {
          EXPECT_NE(encryption.output.find("not encrypted"), std::string::npos) << encryption.output;
          continue;
        }
        EXPECT_NE(encryption.output.find("R = 3"), std::string::npos) << encryption.output;
        // An owner password alone leaves the file open to anyone; the user
        // password takes the owner's place when that is empty, so either way
        // the typed password is the owner's.
        EXPECT_NE(encryption.output.find("Supplied password is owner password"), std::string::npos)
            << encryption.output;
        EXPECT_EQ(Qpdf("--check", typed, path).status, 0);
        const CommandResult none = Qpdf("--check", "", path);
        if (owner)
          EXPECT_EQ(none.status, 0) << "no user password: anyone opens it. " << none.output;
        else
          EXPECT_NE(none.output.find("invalid password"), std::string::npos) << none.output;
      }
  report::TfrxPDFExport::SetDialogHandler(nullptr);
}

}  // namespace

}  // namespace export_test
