// The report tests run with the GUI's handlers installed, as the program
// does: windows, message boxes (answered through gui::DialogScript) and the
// progress window are what they check. Tests of the headless defaults take
// the handlers away for their own run (GuiHooksScope).
//
// An engine's error, note or question that no dialog script answers takes
// the headless way (the error output, the default answer), display or not:
// on a real display the box would wait for a person, and the test with it.
#include <gtest/gtest.h>

#include "platform/gui/dialogs.h"
#include "report/gui/vuzUtils_gui.h"
#include "report/vuzGuiHooks.h"

namespace {
class GuiHandlers : public ::testing::Environment {
 public:
  void SetUp() override {
    report::vuzUseGuiHandlers();
    report::TfrxGuiHooks& hooks = report::vuzGuiHooks();
    const report::TfrxGuiHooks gui = hooks;
    hooks.ErrorMessage = [gui](const rtl::AnsiString& text) {
      if (!gui::DialogScript::Current()) return report::vuzWriteErrorOutput(text);
      gui.ErrorMessage(text);
    };
    hooks.InfoMessage = [gui](const rtl::AnsiString& text) {
      if (!gui::DialogScript::Current()) return report::vuzWriteErrorOutput(text);
      gui.InfoMessage(text);
    };
    hooks.Confirm = [gui](const rtl::AnsiString& text, rtl::TMessageBoxFlags buttons) -> rtl::TModalResult {
      if (!gui::DialogScript::Current()) return rtl::MessageBoxDefault(buttons);
      return gui.Confirm(text, buttons);
    };
    hooks.AskInheritMode = [gui] { return gui::DialogScript::Current() ? gui.AskInheritMode() : -1; };
  }
};
[[maybe_unused]] ::testing::Environment* const kGuiHandlers = ::testing::AddGlobalTestEnvironment(new GuiHandlers);
}  // namespace
