/*
 * Shows a modal dialog that warns about a wrong choice and offers SHT15, SHT21 or "not known" as
 * radio buttons. Clicking a button stores its code (21, 33 or -1) and closes with mrOk. Esc and
 * Enter close without storing anything, so Result() keeps -1.
 */
#include "app/GetSHTType.h"

namespace app {

using namespace rtl::literals;
using namespace gui;

TGetSHT::TGetSHT(TComponent* owner) : TForm(owner) {
  SetName("GetSHT");
  SetCaption("Тип датчика влажности"_cp);
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetBounds(0, 0, 300, 210);
  Memo1 = new TMemo(this);
  Memo1->SetParent(this);
  Memo1->SetBounds(8, 8, 276, 84);
  Memo1->SetLines({"Неизвестен тип датчика "_cp, "температуры-влажности. "_cp, "При неверном выборе "_cp,
                   "показания будут отличаться от "_cp, "действительных"_cp});
  Memo1->SetReadOnly(true);
  auto radio = [this](const AnsiString& caption, int top, int result) {
    auto* r = new TRadioButton(this);
    r->SetParent(this);
    r->SetCaption(caption);
    r->SetBounds(16, top, 200, 20);
    // Each button's lambda captures its own code, so one Choose serves all three.
    r->OnClick = [this, result](TObject*) { Choose(result); };
    return r;
  };
  RadioButtonSHT15 = radio("SHT15", 100, 21);
  RadioButtonSHT21 = radio("SHT21", 124, 33);
  RadioButtonUnknown = radio("Не известно"_cp, 148, -1);
  // Esc and Enter close it as the close box does: the kind stays not
  // known, and the caller's vote over the archive decides.
  SetKeyPreview(true);
  OnKeyDown = [this](TObject*, Word& key, TShiftState) {
    if (key == VK_ESCAPE || key == VK_RETURN) {
      SetModalResult(key == VK_ESCAPE ? mrCancel : mrOk);
      // Clearing the key keeps Esc and Enter from reaching the focused control.
      key = 0;
    }
  };
}

void TGetSHT::Choose(int result) {
  result_ = result;
  SetModalResult(mrOk);
}

}  // namespace app
