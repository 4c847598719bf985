#include "app/ShrinkBase.h"

#include <cfloat>
#include <cmath>

#include "app/FormMain.h"
#include "platform/rtl/format.h"

namespace app {

using namespace rtl::literals;
using namespace gui;

bool ParseShrinkBase(const AnsiString& text, double& millimetres) {
  AnsiString t = text;
  const char sep = rtl::CurrentFormatSettings().DecimalSeparator;
  for (char& c : t)
    if (c == '.') c = sep;
  double v = 0;
  if (!rtl::TryStrToFloat(t, v)) return false;
  // The base in force is micrometres in single precision: 1e40 mm made it
  // infinite and 1e-50 mm made it 0, and every per-cent cell read "NAN" or
  // "INF".
  if (!(v > 0) || !(v * 1000 <= FLT_MAX)) return false;
  const float micrometres = static_cast<float>(v * 1000);
  if (!std::isfinite(micrometres) || !(micrometres > 0)) return false;
  // What is stored must come back after a restart: the key is read 9
  // characters long, and a length that "0.###" shows as 0 is no base.
  const AnsiString stored = rtl::FormatFloat("0.###", v);
  double back = 0;
  if (stored.size() > kShrinkBaseStoredLength || !rtl::TryStrToFloat(stored, back) || !(back > 0)) return false;
  millimetres = v;
  return true;
}

namespace {
// Read longer than a stored base can be: a longer text is refused whole, not
// cut to its first 9 characters (20 digits became 123456789 mm).
AnsiString ReadStoredShrinkBase() { return TForm1::IniRead("Config", "ShrinkBase", "", 64); }
}  // namespace

float StoredShrinkBase() {
  double v = 150;
  if (!ParseShrinkBase(ReadStoredShrinkBase(), v)) v = 150;
  return static_cast<float>(v * 1000);
}

TfrmShrinkBase::TfrmShrinkBase(TComponent* owner, float& base) : TForm(owner), base_(base) {
  SetName("frmShrinkBase");
  SetCaption("База датчика усадки"_cp);
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetBounds(0, 0, 360, 150);
  SetKeyPreview(true);
  auto label = [this](int top, const AnsiString& text) {
    auto* l = new TLabel(this);
    l->SetParent(this);
    l->SetBounds(12, top, 336, 16);
    l->SetCaption(text);
  };
  label(10, "Введите значение расстояния между точками крепления прибора"_cp);
  label(28, "при полностью вдвинутом положении датчика усадки"_cp);
  EditShrinkBase = new TEdit(this);
  EditShrinkBase->SetName("EditShrinkBase");
  EditShrinkBase->SetParent(this);
  EditShrinkBase->SetBounds(120, 54, 90, 21);
  auto* unit = new TLabel(this);
  unit->SetParent(this);
  unit->SetBounds(216, 57, 30, 16);
  unit->SetCaption("мм"_cp);
  ButtonOK = new TButton(this);
  ButtonOK->SetName("ButtonOK");
  ButtonOK->SetParent(this);
  ButtonOK->SetBounds(140, 88, 75, 25);
  ButtonOK->SetCaption("ОК"_cp);
  ButtonOK->SetModalResult(mrOk);

  double v = 150;
  if (!ParseShrinkBase(ReadStoredShrinkBase(), v)) v = 150;
  base_ = static_cast<float>(v * 1000);
  EditShrinkBase->SetText(rtl::FloatToStr(v));
  EditShrinkBase->OnChange = [this](TObject*) { EditShrinkBaseChange(); };
  EditShrinkBase->OnKeyDown = [this](TObject*, Word& key, TShiftState) {
    if (key == VK_RETURN) SetModalResult(mrOk);
  };
  OnKeyUp = [this](TObject*, Word& key, TShiftState) {
    if (key == VK_RETURN) SetModalResult(mrOk);
    if (key == VK_ESCAPE) SetModalResult(mrCancel);
  };
}

void TfrmShrinkBase::EditShrinkBaseChange() {
  double v = 0;
  if (ParseShrinkBase(EditShrinkBase->Text(), v)) {
    base_ = static_cast<float>(v * 1000);
    TForm1::IniWrite("Config", "ShrinkBase", rtl::FormatFloat("0.###", v));
    EditShrinkBase->Font().SetColor(clBlack);
  } else {
    EditShrinkBase->Font().SetColor(clRed);
  }
}

}  // namespace app
