// The page settings and search dialogs without their windows: sizes and
// margins in the designer's unit, the paper list, orientation, and the
// change written to the page only when every field reads as a number; and
// the search text remembered for the process.
#pragma once
#include <vector>

#include "platform/rtl/strings.h"
#include "preview/vuzPrinter.h"
#include "report/vuzClass.h"

namespace preview {

using report::TfrxComponent;
using rtl::AnsiString;

enum TfrxDesignerUnits { duCM, duInches, duPixels, duChars };

// Millimetres to the display unit and back; an unknown unit counts as
// centimetres (it used to turn every size into 0).
long double vuzMmToUnits(int units, long double mm);
long double vuzUnitsToMm(int units, long double value);
// The unit labels' text: "in" for inches, "см" otherwise.
AnsiString vuzUnitName(int units);

struct TfrxPageSettingsState {
  std::vector<AnsiString> Papers;  // the current printer's papers as the list shows them
  int Paper = 0;                   // a position in that list, the printer's paper list
  AnsiString Width, Height;
  bool Portrait = true;
  AnsiString Left, Top, Right, Bottom;
  bool ApplyToAll = false;
  AnsiString UnitName;
};

class TfrxPageSettingsModel {
 public:
  TfrxPageSettingsModel(TfrxCustomPrinter& printer, int units);
  TfrxPageSettingsState& State() { return state_; }
  int Units() const { return units_; }

  // The page's paper, orientation and margins into the fields.
  void Show(TfrxComponent* page);
  // Another paper or orientation: the printer says the size of a standard
  // paper; a custom size stays as typed and turns with the orientation.
  void PaperChanged();
  void SetPortrait(bool portrait);
  // Typing a size chooses the custom paper.
  void SizeEdited();
  // OK: every field is read first; only when all are numbers is the page
  // changed (orientation, width, height, paper, margins) and true answered.
  // Otherwise error names the field and the page is untouched.
  bool Accept(TfrxComponent* page, AnsiString& error);

 private:
  AnsiString Show(long double mm) const;
  // The paper number of the list's chosen entry, found by its position: the
  // names may be empty or alike (the virtual printer's are all empty).
  int ChosenPaper() const;
  // A field is shown rounded to two decimals; while its text is still what
  // was shown, OK keeps the size behind it, so an untouched dialog changes
  // nothing (10 mm shown as "0,39" in would come back as 9.906 mm).
  struct TfrxShownSize {
    AnsiString Text;
    long double Mm = 0;
  };
  enum { kWidth, kHeight, kLeft, kTop, kRight, kBottom, kSizeCount };
  void ShowSize(int field, long double mm);
  AnsiString* FieldText(int field);
  TfrxShownSize shown_[kSizeCount];
  TfrxCustomPrinter& printer_;
  int units_;
  bool updating_ = false;
  TfrxPageSettingsState state_;
};

// The search text last confirmed, for the whole process.
rtl::WideString& vuzLastSearchText();

}  // namespace preview
