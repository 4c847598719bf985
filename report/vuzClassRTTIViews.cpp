// Script members of the views, pictures, bands, dialog pages and dialog
// controls (registered when those classes exist).
#include "report/text/vuzUnicodeUtils.h"
#include "report/vuzClassBands.h"
#include "report/vuzClassMemo.h"
#include "report/vuzClassPicture.h"
#include "report/vuzClassRTTI_p.h"
#include "report/vuzClassView.h"
#include "report/vuzDialogControl.h"
#include "report/vuzDialogPage.h"

namespace report::rtti {

// Binds the hand-written members of the view, memo, picture, band and dialog classes.
// AddReportClass yields null for a class this program lacks, and that block is then skipped.
void RegisterViewClasses(script::TfsScript& script, const MethodHandler& method, const GetHandler& getter,
                         const SetHandler& setter) {
  if (script::TfsClassVariable* c = AddReportClass(script, "TfrxView", "TfrxReportComponent"))
    c->AddProperty("TagStr", "String", getter, setter);
  if (script::TfsClassVariable* c = AddReportClass(script, "TfrxStretcheable", "TfrxView"))
    c->AddMethod("function CalcHeight: Extended", method);
  if (script::TfsClassVariable* c = AddReportClass(script, "TfrxCustomMemoView", "TfrxStretcheable")) {
    c->AddMethod("function CalcWidth: Extended", method);
    // Text, AnsiText and Lines get a getter and a setter; Value, registered below, gets a getter
    // only.
    c->AddProperty("Text", "String", getter, setter);
    c->AddProperty("AnsiText", "String", getter, setter);
    c->AddProperty("Lines", "TWideStrings", getter, setter);
    c->AddProperty("Value", "Variant", getter);
  }
  if (script::TfsClassVariable* c = AddReportClass(script, "TfrxPictureView", "TfrxView"))
    c->AddMethod("procedure LoadFromFile(filename: String)", method);
  if (script::TfsClassVariable* c = AddReportClass(script, "TfrxBand", "TfrxReportComponent"))
    c->AddProperty("Overflow", "Boolean", getter);
  if (script::TfsClassVariable* c = AddReportClass(script, "TfrxDialogControl", "TfrxReportComponent"))
    c->AddMethod("procedure SetFocus", method);
  if (script::TfsClassVariable* c = AddReportClass(script, "TfrxDialogPage", "TfrxPage")) {
    c->AddMethod("function ShowModal: Integer", method);
    c->AddProperty("ModalResult", "Integer", getter, setter);
  }
}

// The class checks run in a fixed order. Each branch returns true as soon as the member's
// registered class matches, even when the name is unknown, and leaves result unset. Only false
// lets the caller try another dispatcher.
bool CallViewMethod(rtl::TObject* instance, script::TClass classType, const rtl::AnsiString& name,
                    script::TfsMethodHelper* caller, rtl::Variant& result) {
  if (Is(classType, "TfrxStretcheable")) {
    // CalcHeight and CalcWidth return long double; Float turns them into a script Variant.
    if (name == "CALCHEIGHT") result = Float(Need<TfrxStretcheable>(instance, "TfrxStretcheable").CalcHeight());
    return true;
  }
  if (Is(classType, "TfrxCustomMemoView")) {
    if (name == "CALCWIDTH") result = Float(Need<TfrxCustomMemoView>(instance, "TfrxCustomMemoView").CalcWidth());
    return true;
  }
  if (Is(classType, "TfrxDialogControl")) {
    if (name == "SETFOCUS") Need<TfrxDialogControl>(instance, "TfrxDialogControl").SetFocus();
    return true;
  }
  if (Is(classType, "TfrxDialogPage")) {
    if (name == "SHOWMODAL") result = rtl::Variant(Need<TfrxDialogPage>(instance, "TfrxDialogPage").ShowModal());
    return true;
  }
  if (Is(classType, "TfrxPictureView")) {
    if (name == "LOADFROMFILE") {
      // The file is loaded into the view's picture object rather than through the view itself.
      // PictureChanged then tells the view that the picture is new.
      auto& picture = Need<TfrxPictureView>(instance, "TfrxPictureView");
      picture.Picture()->LoadFromFile(ArgText(caller, 0));
      picture.PictureChanged();
    }
    return true;
  }
  return false;
}

bool GetViewProp(rtl::TObject* instance, script::TClass classType, const rtl::AnsiString& name, rtl::Variant& result) {
  if (Is(classType, "TfrxView")) {
    if (name == "TAGSTR") result = rtl::Variant(Need<TfrxView>(instance, "TfrxView").TagStr());
    return true;
  }
  if (Is(classType, "TfrxCustomMemoView")) {
    // Need runs before the name is checked, so a wrong instance raises even for a name this branch
    // does not handle.
    auto& memo = Need<TfrxCustomMemoView>(instance, "TfrxCustomMemoView");
    if (name == "TEXT") result = rtl::Variant(memo.Text());
    if (name == "ANSITEXT") result = rtl::Variant(memo.AnsiText());
    // Lines hands out the memo's own TWideStrings object, not a copy. Changes a script makes
    // through it land in the memo.
    if (name == "LINES") result = Object(memo.Memo());
    // Value reads the memo's CurrentValue field as it stands at the moment of the call.
    if (name == "VALUE") result = memo.CurrentValue;
    return true;
  }
  if (Is(classType, "TfrxBand")) {
    if (name == "OVERFLOW") result = rtl::Variant(Need<TfrxBand>(instance, "TfrxBand").Overflow);
    return true;
  }
  if (Is(classType, "TfrxDialogPage")) {
    if (name == "MODALRESULT") result = rtl::Variant(Need<TfrxDialogPage>(instance, "TfrxDialogPage").GetModalResult());
    return true;
  }
  return false;
}

bool SetViewProp(rtl::TObject* instance, script::TClass classType, const rtl::AnsiString& name,
                 const rtl::Variant& value) {
  if (Is(classType, "TfrxCustomMemoView")) {
    // A Text value is converted with the font's charset only when two things hold: it arrives as
    // an 8-bit varString, and the memo converts charsets. Wide strings and all other variants go
    // through AsWideString.
    auto& memo = Need<TfrxCustomMemoView>(instance, "TfrxCustomMemoView");
    // 8-bit text is in the code page of the memo's character set.
    if (name == "TEXT")
      memo.SetText(rtl::VarType(value) == rtl::varString && memo.ConvertsCharset()
                       ? AnsiToUnicode(value.AsString(), memo.Font()->Charset())
                       : value.AsWideString());
    // AnsiText passes the 8-bit string to SetAnsiText unchanged.
    if (name == "ANSITEXT") memo.SetAnsiText(value.AsString());
    if (name == "LINES") {
      // The script hands the list over as a Variant holding an object, which fsVariantToObject
      // unwraps.
      rtl::TObject* list = script::fsVariantToObject(value);
      // A TWideStrings is copied with Assign. Any other TStrings is joined through Text and set as
      // 8-bit text. Anything that is not a TStrings raises through Need.
      if (auto* wide = dynamic_cast<TWideStrings*>(list))
        memo.Memo()->Assign(wide);
      else
        memo.SetAnsiText(Need<rtl::TStrings>(list, "TStrings").Text());
    }
    return true;
  }
  if (Is(classType, "TfrxView")) {
    // TagStr is set from AsString, so a numeric value arrives as its text.
    if (name == "TAGSTR") Need<TfrxView>(instance, "TfrxView").SetTagStr(value.AsString());
    return true;
  }
  if (Is(classType, "TfrxDialogPage")) {
    // ModalResult is set from AsInteger.
    if (name == "MODALRESULT") Need<TfrxDialogPage>(instance, "TfrxDialogPage").SetModalResult(value.AsInteger());
    return true;
  }
  return false;
}

}  // namespace report::rtti
