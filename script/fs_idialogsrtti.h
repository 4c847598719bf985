// The common dialogs and message boxes for scripts: the dialog objects a
// script makes and sets, and the binding module that registers them with
// MessageDlg, InputBox and InputQuery. Showing a dialog is the GUI's: the
// handlers below are installed by the GUI at start-up (fsUseGuiDialogs).
// Without them nobody can answer, so Execute writes one line to the error
// output and answers False, MessageDlg answers mrNone, InputBox its default
// and InputQuery False, each after a line to the error output.
#pragma once
#include <functional>
#include <memory>

#include "platform/rtl/components.h"
#include "platform/rtl/stringlists.h"
#include "script/fs_iinterpreter.h"

namespace script {
namespace fs_idialogsrtti {

class TFunctions : public TfsRTTIModule {
 public:
  explicit TFunctions(TfsScript* script);
};

}  // namespace fs_idialogsrtti

// The option sets' bits, as scripts write them (member n is bit n).
enum : unsigned {
  kOfHideReadOnly = 1u << 2,
  kOfAllowMultiSelect = 1u << 6,
  kOfFileMustExist = 1u << 9,
  kOfEnableSizing = 1u << 19,
  kFdEffects = 1u << 2,
};

struct TfsDialogHandlers;

class TCommonDialog : public rtl::TComponent {
  RTL_CLASS_INFO
 public:
  using rtl::TComponent::TComponent;
  // Shows the dialog; true when the user confirmed it.
  virtual bool Execute();

 protected:
  using Handler = std::function<bool(TCommonDialog& dialog, bool& confirmed)>;
  // Asks the handler; without one, or when it declines, writes the line to
  // the error output and answers False.
  bool Ask(const Handler& handler);
};

class TOpenDialog : public TCommonDialog {
  RTL_CLASS_INFO
 public:
  using TCommonDialog::TCommonDialog;
  AnsiString FileName, Filter, DefaultExt, InitialDir, Title;
  int FilterIndex = 1;
  unsigned Options = kOfHideReadOnly | kOfEnableSizing;
  // Every chosen file (one unless ofAllowMultiSelect).
  rtl::TStringList Files;
};

class TSaveDialog : public TOpenDialog {
  RTL_CLASS_INFO
 public:
  using TOpenDialog::TOpenDialog;
};

class TColorDialog : public TCommonDialog {
  RTL_CLASS_INFO
 public:
  using TCommonDialog::TCommonDialog;
  std::int32_t Color = 0;  // clBlack
  unsigned Options = 0;
};

class TFontDialog : public TCommonDialog {
  RTL_CLASS_INFO
 public:
  explicit TFontDialog(rtl::TComponent* owner);
  ~TFontDialog() override;
  // The font the dialog starts with and gives back: the graphics binding's
  // font class (made through its factory); nil where no graphics binding is
  // registered.
  rtl::TPersistent* Font() const { return font_.get(); }
  unsigned Options = kFdEffects;
  int Device = 0;  // fdScreen
  int MinFontSize = 0, MaxFontSize = 0;

 private:
  std::unique_ptr<rtl::TPersistent> font_;
};

class TPrintDialog : public TCommonDialog {
  RTL_CLASS_INFO
 public:
  using TCommonDialog::TCommonDialog;
  bool Execute() override;
  int Copies = 0, FromPage = 0, ToPage = 0, MinPage = 0, MaxPage = 0;
  bool Collate = false, PrintToFile = false;
  unsigned Options = 0;
  int PrintRange = 0;  // prAllPages
};

class TPrinterSetupDialog : public TCommonDialog {
  RTL_CLASS_INFO
 public:
  using TCommonDialog::TCommonDialog;
  bool Execute() override;
};

// What the GUI installs. Each answers false when nobody can answer (no
// display); the caller then behaves as without a GUI.
struct TfsDialogHandlers {
  // Shows the dialog; confirmed tells whether the user confirmed it. The
  // file, colour and font dialogs go to Execute, the print and printer
  // set-up dialogs to Print (the printing layer's).
  std::function<bool(TCommonDialog& dialog, bool& confirmed)> Execute;
  std::function<bool(TCommonDialog& dialog, bool& confirmed)> Print;
  // A message dialog (type TMsgDlgType, buttons a TMsgDlgButtons mask);
  // result the modal result.
  std::function<bool(const AnsiString& message, int type, unsigned buttons, int& result)> MessageDlg;
  // Asks for a text starting at value; confirmed with OK, the text in value.
  std::function<bool(const AnsiString& caption, const AnsiString& prompt, AnsiString& value, bool& confirmed)>
      InputQuery;
};
TfsDialogHandlers& fsDialogHandlers();

void fsDialogsRTTIStartup();
void fsDialogsRTTIShutdown();

}  // namespace script
