/*
 * Turns a system printer's settings into the rows of its properties dialog and back. The
 * constructor builds one row for each setting that has choices. It names the setting and its
 * choices from a translated queue text first, then the built-in Russian names here, then the
 * queue's text, then the bare keyword or value. It also records which item each row showed. LayOut
 * computes the control rectangles from the text widths it is given, and Accept passes only the
 * changed rows to TfrxPrinter::Choose.
 */
#include "preview/vuzPrinterPropertiesModel.h"

#include <algorithm>
#include <string_view>

#include "platform/rtl/files.h"

namespace preview {

namespace {

using rtl::literals::operator""_cp;

struct KnownSetting {
  const char* keyword;
  rtl::CpLiteral caption;
};
struct KnownChoice {
  const char* keyword;
  const char* value;
  rtl::CpLiteral name;
};

// The settings every printer may offer, with our own names for them: the
// Russian catalogue of CUPS leaves these untranslated. Papers and trays keep
// the queue's names, as the page settings and print dialogs show them.
const KnownSetting kSettings[] = {
    {"media", "Размер бумаги"_cp},   {"media-source", "Источник бумаги"_cp},  {"sides", "Двусторонняя печать"_cp},
    {"print-color-mode", "Цвет"_cp}, {"print-quality", "Качество печати"_cp}, {"printer-resolution", "Разрешение"_cp},
    {"media-type", "Тип бумаги"_cp}, {"output-bin", "Выходной лоток"_cp},
};

// Matched on keyword and value together; a value not listed falls through to the queue's own text.
const KnownChoice kChoices[] = {
    {"sides", "one-sided", "Нет (односторонняя)"_cp},
    {"sides", "two-sided-long-edge", "Переплёт по длинному краю"_cp},
    {"sides", "two-sided-short-edge", "Переплёт по короткому краю"_cp},
    {"print-color-mode", "auto", "Автоматически"_cp},
    {"print-color-mode", "color", "Цветная"_cp},
    {"print-color-mode", "monochrome", "Оттенки серого"_cp},
    {"print-color-mode", "bi-level", "Чёрно-белая"_cp},
    {"print-quality", "3", "Черновое"_cp},
    {"print-quality", "4", "Обычное"_cp},
    {"print-quality", "5", "Высокое"_cp},
    {"media-type", "auto", "Автоматически"_cp},
    {"media-type", "stationery", "Обычная бумага"_cp},
    {"media-type", "transparency", "Прозрачная плёнка"_cp},
    {"media-type", "envelope", "Конверт"_cp},
    {"media-type", "labels", "Наклейки"_cp},
    {"output-bin", "auto", "Автоматически"_cp},
    {"output-bin", "face-up", "Лицом вверх"_cp},
    {"output-bin", "face-down", "Лицом вниз"_cp},
};

// A text with a byte beyond ASCII was translated by whoever gave it.
bool Translated(std::string_view text) {
  // Any byte of 0x80 or above counts, so UTF-8 text in any non-ASCII script is taken as
  // translated, while a pure-ASCII name such as "Duplex" is not.
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// "300dpi" is "300 dpi", "600x300dpi" is "600x300 dpi".
std::string ResolutionName(const std::string& value) {
  for (const char* unit : {"dpi", "dpcm"}) {
    const std::string u = unit;
    // The value must be longer than the unit, so a bare "dpi" stays as it is; "300dpcm" becomes
    // "300 dpcm".
    if (value.size() > u.size() && value.compare(value.size() - u.size(), u.size(), u) == 0)
      return value.substr(0, value.size() - u.size()) + " " + u;
  }
  return value;
}

}  // namespace

AnsiString TfrxPrinterPropertiesModel::SettingCaption(const print::TSetting& setting) {
  // A translated text is checked before the table, so a translated PPD overrides the built-in
  // names.
  if (Translated(setting.DisplayName)) return rtl::FromNativeText(setting.DisplayName);
  for (const KnownSetting& k : kSettings)
    if (setting.Keyword == k.keyword) return AnsiString(k.caption);
  // A PPD option such as "TonerSaver" with no display name is captioned "TonerSaver".
  return rtl::FromNativeText(setting.DisplayName.empty() ? setting.Keyword : setting.DisplayName);
}

AnsiString TfrxPrinterPropertiesModel::ChoiceName(const print::TSetting& setting, const print::TChoice& choice) {
  if (Translated(choice.DisplayName)) return rtl::FromNativeText(choice.DisplayName);
  for (const KnownChoice& k : kChoices)
    if (setting.Keyword == k.keyword && choice.Value == k.value) return AnsiString(k.name);
  // The queue's own text is used before the resolution formatting, which applies only to a choice
  // without a name.
  if (!choice.DisplayName.empty()) return rtl::FromNativeText(choice.DisplayName);
  if (setting.Keyword == "printer-resolution") return ResolutionName(choice.Value);
  return rtl::FromNativeText(choice.Value);
}

TfrxPrinterPropertiesModel::TfrxPrinterPropertiesModel(TfrxPrinter& printer)
    : printer_(printer), caption_("Свойства принтера "_cp + printer.Name()) {
  for (const print::TSetting& setting : printer.Settings()) {
    TfrxPrinterProperty p;
    p.Keyword = setting.Keyword;
    p.Caption = SettingCaption(setting);
    for (const print::TChoice& c : setting.Choices) {
      p.Items.push_back(ChoiceName(setting, c));
      p.Values.push_back(c.Value);
    }
    // A setting without choices is skipped before anything is pushed, so shown_ and properties_
    // stay aligned index by index.
    if (p.Values.empty()) continue;
    const std::string chosen = printer.Chosen(setting.Keyword);
    // A value chosen earlier wins over the queue's default, and if neither is among the values the
    // row shows item 0. For example, with values {one-sided, two-sided-long-edge}, default
    // two-sided-long-edge and nothing chosen, ItemIndex is 1.
    auto at = std::find(p.Values.begin(), p.Values.end(), chosen.empty() ? setting.Default : chosen);
    p.ItemIndex = at != p.Values.end() ? static_cast<int>(at - p.Values.begin()) : 0;
    shown_.push_back(p.ItemIndex);
    properties_.push_back(std::move(p));
  }
}

AnsiString TfrxPrinterPropertiesModel::NoSettingsText() { return "Принтер не предлагает настроек."_cp; }

TfrxPrinterPropertiesLayout TfrxPrinterPropertiesModel::LayOut(const std::vector<TfrxPrinterProperty>& properties,
                                                               const TfrxTextWidth& textWidth) {
  // A list's own frame and arrow take kListExtra beside its text.
  constexpr int kMargin = 12, kRowHeight = 28, kGap = 12, kListExtra = 36, kMinListWidth = 160, kMaxListWidth = 420;
  constexpr int kListHeight = 21, kTextTop = 4, kTextHeight = 16, kButtonWidth = 75, kButtonHeight = 25, kButtonGap = 5;
  // Lists start at 160 pixels and widen to the widest item plus 36, capped at 420: a 200-pixel
  // item gives 236. Every list gets that one width.
  int captionWidth = 0, listWidth = kMinListWidth;
  for (const TfrxPrinterProperty& p : properties) {
    captionWidth = std::max(captionWidth, textWidth(p.Caption));
    for (const AnsiString& item : p.Items) listWidth = std::max(listWidth, textWidth(item) + kListExtra);
  }
  listWidth = std::min(listWidth, kMaxListWidth);
  TfrxPrinterPropertiesLayout at;
  // All lists share one left edge, just past the widest caption.
  const int listLeft = kMargin + captionWidth + kGap;
  int top = kMargin;
  for (const TfrxPrinterProperty& p : properties) {
    at.Captions.push_back({kMargin, top + kTextTop, kMargin + textWidth(p.Caption), top + kTextTop + kTextHeight});
    at.Lists.push_back({listLeft, top, listLeft + listWidth, top + kListHeight});
    top += kRowHeight;
  }
  int contentWidth = captionWidth + kGap + listWidth;
  if (properties.empty()) {
    const int width = textWidth(NoSettingsText());
    at.NoSettings = {kMargin, top + kTextTop, kMargin + width, top + kTextTop + kTextHeight};
    // With no rows, the content is at least as wide as one minimum list plus its gap (172 pixels).
    contentWidth = std::max(width, kGap + kMinListWidth);
    top += kRowHeight;
  }
  // The window is always wide enough for both buttons (12+75+5+75+12 = 179). With a 100-pixel
  // caption and 236-pixel lists it is 12+100+12+236+12 = 372.
  at.Width = std::max(kMargin + contentWidth + kMargin, kMargin + 2 * kButtonWidth + kButtonGap + kMargin);
  top += 4;
  // Cancel sits at the right margin and OK just to its left.
  const int cancelLeft = at.Width - kMargin - kButtonWidth;
  const int okLeft = cancelLeft - kButtonGap - kButtonWidth;
  at.Ok = {okLeft, top, okLeft + kButtonWidth, top + kButtonHeight};
  at.Cancel = {cancelLeft, top, cancelLeft + kButtonWidth, top + kButtonHeight};
  at.Height = top + kButtonHeight + kMargin;
  return at;
}

void TfrxPrinterPropertiesModel::Accept() {
  for (std::size_t i = 0; i < properties_.size(); ++i) {
    const TfrxPrinterProperty& p = properties_[i];
    // Rows the user left unchanged are skipped, so the printer records no choice for them. An
    // index below zero or past the values is ignored.
    if (p.ItemIndex == shown_[i] || p.ItemIndex < 0 || p.ItemIndex >= static_cast<int>(p.Values.size())) continue;
    printer_.Choose(p.Keyword, p.Values[static_cast<std::size_t>(p.ItemIndex)]);
  }
}

}  // namespace preview
