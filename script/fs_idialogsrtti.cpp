/*
 * Makes the common dialogs scriptable: open, save, colour, font, print and printer setup. Each
 * class gets class info whose properties read and write its fields, and TFunctions declares the
 * matching enum and set types, classes and global functions to a script. Showing a dialog,
 * MessageDlg, InputBox and InputQuery all go to host callbacks kept in the process-wide
 * fsDialogHandlers. When a callback is missing or declines, one line goes to stderr and a default
 * result is returned. fsDialogsRTTIStartup registers a factory for each dialog class and the
 * binding module, and fsDialogsRTTIShutdown removes the module.
 */
#include "script/fs_idialogsrtti.h"

#include <algorithm>
#include <cstdio>

#include "platform/rtl/typinfo.h"
#include "script/fs_ibindings.h"
#include "script/fs_itools.h"

namespace script {

using namespace rtl::literals;

namespace {

// One line (1251 text) to the error output, as UTF-8.
void ErrorLine(const AnsiString& text) {
  // Text and newline are written by one fwrite and flushed at once, so the line shows even when
  // stderr is buffered.
  const std::string line = rtl::AnsiToUtf8(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

const rtl::TSetType& OpenOptionsType() {
  // Built once on first call; the set type keeps the address of element, which is static too. The
  // twenty names are listed in the same order as the TOpenOptions set that TFunctions declares.
  static const rtl::TEnumType element{
      "TOpenOption",
      {"ofReadOnly",     "ofOverwritePrompt",  "ofHideReadOnly",       "ofNoChangeDir",         "ofShowHelp",
       "ofNoValidate",   "ofAllowMultiSelect", "ofExtensionDifferent", "ofPathMustExist",       "ofFileMustExist",
       "ofCreatePrompt", "ofShareAware",       "ofNoReadOnlyReturn",   "ofNoTestFileCreate",    "ofNoNetworkButton",
       "ofNoLongNames",  "ofOldStyleDialog",   "ofNoDereferenceLinks", "ofEnableIncludeNotify", "ofEnableSizing"}};
  static const rtl::TSetType type{"TOpenOptions", &element};
  return type;
}

const rtl::TSetType& ColorOptionsType() {
  // Same pattern as the open options: five names, in the order of the script's
  // TColorDialogOptions.
  static const rtl::TEnumType element{"TColorDialogOption",
                                      {"cdFullOpen", "cdPreventFullOpen", "cdShowHelp", "cdSolidColor", "cdAnyColor"}};
  static const rtl::TSetType type{"TColorDialogOptions", &element};
  return type;
}

const rtl::TSetType& FontOptionsType() {
  // Sixteen names, in the same order as the script's TFontDialogOptions.
  static const rtl::TEnumType element{
      "TFontDialogOption",
      {"fdAnsiOnly", "fdTrueTypeOnly", "fdEffects", "fdFixedPitchOnly", "fdForceFontExist", "fdNoFaceSel",
       "fdNoOEMFonts", "fdNoSimulations", "fdNoSizeSel", "fdNoStyleSel", "fdNoVectorFonts", "fdShowHelp", "fdWysiwyg",
       "fdLimitSize", "fdScalableOnly", "fdApplyButton"}};
  static const rtl::TSetType type{"TFontDialogOptions", &element};
  return type;
}

const rtl::TSetType& PrintOptionsType() {
  static const rtl::TEnumType element{
      "TPrintDialogOption",
      {"poPrintToFile", "poPageNums", "poSelection", "poWarning", "poHelp", "poDisablePrintToFile"}};
  static const rtl::TSetType type{"TPrintDialogOptions", &element};
  return type;
}

const rtl::TEnumType& FontDeviceType() {
  static const rtl::TEnumType type{"TFontDialogDevice", {"fdScreen", "fdPrinter", "fdBoth"}};
  return type;
}

const rtl::TEnumType& PrintRangeType() {
  static const rtl::TEnumType type{"TPrintRange", {"prAllPages", "prSelection", "prPageNums"}};
  return type;
}

// Script calls arrive with upper-case method names. Only EXECUTE is handled; any other name yields
// 0.
Variant DialogMethod(rtl::TObject* instance, TClass, const AnsiString& name, TfsMethodHelper*) {
  if (name == "EXECUTE") return Variant(fsNeed<TCommonDialog>(instance).Execute());
  return Variant(0);
}

Variant FontGet(rtl::TObject* instance, TClass, const AnsiString& name) {
  if (name == "FONT") return fsObjectToVariant(fsNeed<TFontDialog>(instance).Font());
  return Variant(0);
}

// Another font's settings become the dialog's (a property set copies).
void FontSet(rtl::TObject* instance, TClass, const AnsiString& name, const Variant& value) {
  // When the dialog has no font (see the constructor), the write is dropped.
  auto& d = fsNeed<TFontDialog>(instance);
  if (name == "FONT" && d.Font()) d.Font()->Assign(fsAs<rtl::TPersistent>(value));
}

Variant GlobalFunction(rtl::TObject*, TClass, const AnsiString& name, TfsMethodHelper* caller) {
  const TfsDialogHandlers& handlers = fsDialogHandlers();
  // DlgType is clamped to the five TMsgDlgType values, so 7 becomes 4 (mtCustom) and -1 becomes 0
  // (mtWarning). The Buttons set is passed on as a bit mask. The handler returns true when it
  // showed the box and then sets result.
  if (name == "MESSAGEDLG") {
    const AnsiString message = fsArgText(caller, 0);
    int result = 0;
    if (handlers.MessageDlg && handlers.MessageDlg(message, std::clamp(fsArgInt(caller, 1), 0, 4),
                                                   static_cast<unsigned>(fsSetToMask(fsArg(caller, 2))), result))
      return Variant(result);
    ErrorLine(message);
    return Variant(0);  // mrNone: nobody pressed a button
  }
  // Argument 2 serves as InputBox's default and as InputQuery's var Value. Either way it seeds the
  // text the handler may edit.
  if (name == "INPUTBOX" || name == "INPUTQUERY") {
    AnsiString value = fsArgText(caller, 2);
    bool confirmed = false;
    // With no handler, or one that declines, the prompt goes to stderr and the input counts as not
    // confirmed.
    if (!handlers.InputQuery || !handlers.InputQuery(fsArgText(caller, 0), fsArgText(caller, 1), value, confirmed)) {
      ErrorLine(fsArgText(caller, 1));
      confirmed = false;
    }
    // If the input is not confirmed, argument 2 is read again rather than using value, because a
    // declining handler may have changed value.
    if (name == "INPUTBOX") return Variant(confirmed ? value : fsArgText(caller, 2));
    // The var parameter is written only on confirmation, so a cancelled InputQuery leaves the
    // script's variable untouched.
    if (confirmed) caller->SetVParam(2, Variant(value));
    return Variant(confirmed);
  }
  return Variant(0);
}

}  // namespace

// One handler set for the whole process; a host fills it in before any script shows a dialog.
TfsDialogHandlers& fsDialogHandlers() {
  static TfsDialogHandlers handlers;
  return handlers;
}

bool TCommonDialog::Execute() { return Ask(fsDialogHandlers().Execute); }
// The print and printer-setup dialogs share the Print callback; every other dialog uses Execute.
bool TPrintDialog::Execute() { return Ask(fsDialogHandlers().Print); }
bool TPrinterSetupDialog::Execute() { return Ask(fsDialogHandlers().Print); }

bool TCommonDialog::Ask(const Handler& handler) {
  bool confirmed = false;
  // The handler returns true when it showed the dialog, and confirmed then carries the user's
  // answer. Otherwise the dialog's class name goes to stderr and the result is false.
  if (handler && handler(*this, confirmed)) return confirmed;
  ErrorLine("Нет экрана: диалог "_cp + ClassName() + " не открыт"_cp);
  return false;
}

TFontDialog::TFontDialog(rtl::TComponent* owner) : TCommonDialog(owner) {
  // The font comes from the class factory for "TFont". If the object made is not a TPersistent it
  // is deleted, and a null result casts to null, leaving the dialog without a font.
  rtl::TObject* made = fsCreateByFactory("TFont", nullptr);
  if (auto* font = dynamic_cast<rtl::TPersistent*>(made))
    font_.reset(font);
  else
    delete made;
}

TFontDialog::~TFontDialog() = default;

const rtl::TClassInfo& TCommonDialog::StaticClass() {
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TCommonDialog>("TCommonDialog", &rtl::TComponent::StaticClass()).Build();
  return info;
}

const rtl::TClassInfo& TOpenDialog::StaticClass() {
  using D = TOpenDialog;
  // Turns a string member pointer into a getter and setter pair, so the loop below registers the
  // five text properties the same way.
  auto text = [](AnsiString D::*field) {
    return std::make_pair([field](const D& d) { return d.*field; },
                          [field](D& d, const AnsiString& v) { d.*field = v; });
  };
  // The builder runs once, inside the initialisation of the static info.
  static const rtl::TClassInfo info = [&] {
    rtl::TClassBuilder<D> b("TOpenDialog", &TCommonDialog::StaticClass());
    const std::pair<const char*, AnsiString D::*> texts[] = {{"DefaultExt", &D::DefaultExt},
                                                             {"FileName", &D::FileName},
                                                             {"Filter", &D::Filter},
                                                             {"InitialDir", &D::InitialDir},
                                                             {"Title", &D::Title}};
    for (const auto& [name, field] : texts) {
      auto [get, set] = text(field);
      b.Property(name, get, set);
    }
    b.Property(
        "FilterIndex", [](const D& d) { return d.FilterIndex; }, [](D& d, int v) { d.FilterIndex = v; });
    // Options is stored as an unsigned mask and shown to scripts as a TOpenOptions set through the
    // int casts.
    b.Set(
        "Options", OpenOptionsType(), [](const D& d) { return static_cast<int>(d.Options); },
        [](D& d, int v) { d.Options = static_cast<unsigned>(v); });
    // Files has a getter only, which makes it read-only to scripts; it hands out the address of
    // the dialog's own list.
    b.Property("Files", [](const D& d) { return &d.Files; });
    return b.Build();
  }();
  return info;
}

const rtl::TClassInfo& TSaveDialog::StaticClass() {
  // Adds no properties of its own; TSaveDialog sees TOpenDialog's through the parent info.
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TSaveDialog>("TSaveDialog", &TOpenDialog::StaticClass()).Build();
  return info;
}

const rtl::TClassInfo& TColorDialog::StaticClass() {
  using D = TColorDialog;
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<D>("TColorDialog", &TCommonDialog::StaticClass())
          .Property(
              "Color", [](const D& d) { return d.Color; }, [](D& d, std::int32_t v) { d.Color = v; })
          .Set(
              "Options", ColorOptionsType(), [](const D& d) { return static_cast<int>(d.Options); },
              [](D& d, int v) { d.Options = static_cast<unsigned>(v); })
          .Build();
  return info;
}

const rtl::TClassInfo& TFontDialog::StaticClass() {
  using D = TFontDialog;
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<D>("TFontDialog", &TCommonDialog::StaticClass())
          .Set(
              "Options", FontOptionsType(), [](const D& d) { return static_cast<int>(d.Options); },
              [](D& d, int v) { d.Options = static_cast<unsigned>(v); })
          .Enum(
              "Device", FontDeviceType(), [](const D& d) { return d.Device; }, [](D& d, int v) { d.Device = v; })
          .Property(
              "MinFontSize", [](const D& d) { return d.MinFontSize; }, [](D& d, int v) { d.MinFontSize = v; })
          .Property(
              "MaxFontSize", [](const D& d) { return d.MaxFontSize; }, [](D& d, int v) { d.MaxFontSize = v; })
          .Build();
  return info;
}

const rtl::TClassInfo& TPrintDialog::StaticClass() {
  using D = TPrintDialog;
  // The integer version of the text helper above, used for the five page and copy counts.
  auto number = [](int D::*field) {
    return std::make_pair([field](const D& d) { return d.*field; }, [field](D& d, int v) { d.*field = v; });
  };
  static const rtl::TClassInfo info = [&] {
    rtl::TClassBuilder<D> b("TPrintDialog", &TCommonDialog::StaticClass());
    const std::pair<const char*, int D::*> numbers[] = {{"Copies", &D::Copies},
                                                        {"FromPage", &D::FromPage},
                                                        {"MaxPage", &D::MaxPage},
                                                        {"MinPage", &D::MinPage},
                                                        {"ToPage", &D::ToPage}};
    for (const auto& [name, field] : numbers) {
      auto [get, set] = number(field);
      b.Property(name, get, set);
    }
    b.Property(
        "Collate", [](const D& d) { return d.Collate; }, [](D& d, bool v) { d.Collate = v; });
    b.Property(
        "PrintToFile", [](const D& d) { return d.PrintToFile; }, [](D& d, bool v) { d.PrintToFile = v; });
    b.Set(
        "Options", PrintOptionsType(), [](const D& d) { return static_cast<int>(d.Options); },
        [](D& d, int v) { d.Options = static_cast<unsigned>(v); });
    // PrintRange is held as an int and shown as TPrintRange, prAllPages to prPageNums.
    b.Enum(
        "PrintRange", PrintRangeType(), [](const D& d) { return d.PrintRange; }, [](D& d, int v) { d.PrintRange = v; });
    return b.Build();
  }();
  return info;
}

const rtl::TClassInfo& TPrinterSetupDialog::StaticClass() {
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TPrinterSetupDialog>("TPrinterSetupDialog", &TCommonDialog::StaticClass()).Build();
  return info;
}

namespace fs_idialogsrtti {

TFunctions::TFunctions(TfsScript* script) : TfsRTTIModule(script) {
  TfsScript& s = *script;
  // Script-side enum and set names; they match the type names the class info uses, so property
  // values read the same from either side.
  s.AddEnumSet("TOpenOptions",
               "ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate, "
               "ofAllowMultiSelect, ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, "
               "ofShareAware, ofNoReadOnlyReturn, ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, "
               "ofOldStyleDialog, ofNoDereferenceLinks, ofEnableIncludeNotify, ofEnableSizing");
  s.AddEnumSet("TColorDialogOptions", "cdFullOpen, cdPreventFullOpen, cdShowHelp, cdSolidColor, cdAnyColor");
  s.AddEnumSet("TFontDialogOptions",
               "fdAnsiOnly, fdTrueTypeOnly, fdEffects, fdFixedPitchOnly, fdForceFontExist, fdNoFaceSel, "
               "fdNoOEMFonts, fdNoSimulations, fdNoSizeSel, fdNoStyleSel, fdNoVectorFonts, fdShowHelp, "
               "fdWysiwyg, fdLimitSize, fdScalableOnly, fdApplyButton");
  s.AddEnumSet("TPrintDialogOptions",
               "poPrintToFile, poPageNums, poSelection, poWarning, poHelp, poDisablePrintToFile");
  s.AddEnumSet("TMsgDlgButtons",
               "mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp");
  s.AddEnum("TFileEditStyle", "fsEdit, fsComboBox");
  s.AddEnum("TFontDialogDevice", "fdScreen, fdPrinter, fdBoth");
  s.AddEnum("TPrintRange", "prAllPages, prSelection, prPageNums");
  s.AddEnum("TMsgDlgType", "mtWarning, mtError, mtInformation, mtConfirmation, mtCustom");

  // AddClass may return null. Execute and, below, Font are attached only to a class that was
  // actually added.
  if (TfsClassVariable* c = s.AddClass(&TCommonDialog::StaticClass(), "TComponent"))
    c->AddMethod("function Execute: Boolean", DialogMethod);
  // Each class names its parent as text, and parents are added before their children.
  s.AddClass(&TOpenDialog::StaticClass(), "TCommonDialog");
  s.AddClass(&TSaveDialog::StaticClass(), "TOpenDialog");
  s.AddClass(&TColorDialog::StaticClass(), "TCommonDialog");
  if (TfsClassVariable* c = s.AddClass(&TFontDialog::StaticClass(), "TCommonDialog"))
    c->AddProperty("Font", "TFont", FontGet, FontSet);
  s.AddClass(&TPrintDialog::StaticClass(), "TCommonDialog");
  s.AddClass(&TPrinterSetupDialog::StaticClass(), "TCommonDialog");

  // All three global functions share the GlobalFunction dispatcher, which tells them apart by
  // their upper-case names.
  s.AddMethod(
      "function MessageDlg(Msg: string; DlgType: TMsgDlgType; Buttons: TMsgDlgButtons; HelpCtx: Longint): Integer",
      GlobalFunction, "ctOther");
  s.AddMethod("function InputBox(ACaption, APrompt, ADefault: string): string", GlobalFunction, "ctOther");
  s.AddMethod("function InputQuery(ACaption, APrompt: string; var Value: string): Boolean", GlobalFunction, "ctOther");
}

}  // namespace fs_idialogsrtti

namespace {
// Each script that takes the binding modules gets its own TFunctions, built for that script.
TfsRTTIModule* MakeDialogsRTTI(TfsScript* script) { return new fs_idialogsrtti::TFunctions(script); }

template <class D>
TfsClassFactory Maker() {
  // A lambda with no captures, so it converts to the TfsClassFactory type; each call makes a new
  // dialog of type D with the given owner.
  return [](rtl::TComponent* owner) -> rtl::TObject* { return new D(owner); };
}
}  // namespace

void fsDialogsRTTIStartup() {
  fsRegisterClassFactory("TCommonDialog", Maker<TCommonDialog>());
  fsRegisterClassFactory("TOpenDialog", Maker<TOpenDialog>());
  fsRegisterClassFactory("TSaveDialog", Maker<TSaveDialog>());
  fsRegisterClassFactory("TColorDialog", Maker<TColorDialog>());
  fsRegisterClassFactory("TFontDialog", Maker<TFontDialog>());
  fsRegisterClassFactory("TPrintDialog", Maker<TPrintDialog>());
  fsRegisterClassFactory("TPrinterSetupDialog", Maker<TPrinterSetupDialog>());
  // The factories are registered first, so TFontDialog's constructor and script code can create by
  // name once the module is in.
  fsAddBindingModule(&MakeDialogsRTTI);
}

// Only the binding module is removed here; nothing in this function touches the class factories.
void fsDialogsRTTIShutdown() { fsRemoveBindingModule(&MakeDialogsRTTI); }

}  // namespace script
