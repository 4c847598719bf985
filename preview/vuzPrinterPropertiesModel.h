// The printer's own properties dialog without its window: each setting the
// queue offers a job (paper, tray, sides, colour, quality, resolution, its
// PPD's own options) with a caption, its choices named for people, the
// choice shown, and the choices the user changed handed to the printer for
// the jobs that follow; and where the window puts its controls. The window
// (a *_gui companion) only mirrors this.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/types.h"
#include "platform/rtl/strings.h"
#include "preview/vuzPrinter.h"

namespace preview {

using rtl::AnsiString;

struct TfrxPrinterProperty {
  std::string Keyword;  // the job option: "sides", "print-color-mode", "TonerSaver"
  AnsiString Caption;
  std::vector<AnsiString> Items;    // the choices' names, in the queue's order
  std::vector<std::string> Values;  // what a job sends for each item
  int ItemIndex = 0;
};

// Where the window's controls go, in its client area: the captions in a
// column at the left, each list beside its caption, a row per setting; the
// one line NoSettingsText() when there is none; OK and Cancel at the bottom
// right.
struct TfrxPrinterPropertiesLayout {
  std::vector<gfx::TRect> Captions, Lists;  // one of each per property
  gfx::TRect NoSettings;                    // empty unless there is no property
  gfx::TRect Ok, Cancel;
  int Width = 0, Height = 0;
};

// The width in pixels the window's font gives a text.
using TfrxTextWidth = std::function<int(const AnsiString& text)>;

class TfrxPrinterPropertiesModel {
 public:
  // Reads the printer's settings; each shows the value chosen before, else
  // the queue's default, else its first choice.
  explicit TfrxPrinterPropertiesModel(TfrxPrinter& printer);

  const AnsiString& Caption() const { return caption_; }
  std::vector<TfrxPrinterProperty>& Properties() { return properties_; }
  // OK: every setting whose choice changed goes to the printer.
  void Accept();

  // The caption of a setting and the name of one of its choices: the
  // queue's or CUPS's text when it is already in another language than
  // English (a translated PPD), else ours for the settings every printer
  // knows, else the queue's or CUPS's text, else the keyword.
  static AnsiString SettingCaption(const print::TSetting& setting);
  static AnsiString ChoiceName(const print::TSetting& setting, const print::TChoice& choice);

  // What the window says for a queue that offers no choice (a raw queue).
  static AnsiString NoSettingsText();
  // The places of the controls for these properties: a list is as wide as
  // its widest choice asks, within limits, and all lists are alike.
  static TfrxPrinterPropertiesLayout LayOut(const std::vector<TfrxPrinterProperty>& properties,
                                            const TfrxTextWidth& textWidth);

 private:
  TfrxPrinter& printer_;
  AnsiString caption_;
  std::vector<TfrxPrinterProperty> properties_;
  std::vector<int> shown_;  // the item each property showed at first
};

}  // namespace preview
