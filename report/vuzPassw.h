// The password dialog a template with a password asks through. The window
// lives in the GUI companion (vuzPassw_gui.cpp), which installs it.
#pragma once
#include <memory>

#include "platform/rtl/strings.h"

namespace gui {
class TForm;
class TLabel;
class TEdit;
class TButton;
}  // namespace gui

namespace report {

using rtl::AnsiString;

class TfrxPasswordForm {
 public:
  TfrxPasswordForm();
  ~TfrxPasswordForm();
  TfrxPasswordForm(const TfrxPasswordForm&) = delete;
  TfrxPasswordForm& operator=(const TfrxPasswordForm&) = delete;

  // Shows the dialog modally; true when it was closed with OK.
  bool ShowModal();
  // The typed text in 1251 (a character 1251 lacks becomes "?") and whole.
  AnsiString Password() const;
  rtl::WideString WidePassword() const;

  gui::TForm* Form() const;
  gui::TLabel* PasswordL() const;
  gui::TEdit* PasswordE() const;
  gui::TButton* OkB() const;
  gui::TButton* CancelB() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Asks for a password through the handler the GUI installed (vuzGuiHooks);
// true with OK, the typed text in password, whole in UTF-16. Without a GUI
// it fails at once.
bool vuzAskPassword(rtl::WideString& password);

}  // namespace report
