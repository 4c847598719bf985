/*
 * Works out the preview window's state as plain values, with no window: which toolbar tools show
 * for the report's preview-button bits, which are enabled for the build state, the export menu
 * from the filter registry, what text typed in the zoom and page boxes asks for, and the status
 * text. The functions share no state; they read only the resources and the export-filter registry.
 * The TfrxToolbarState from vuzToolbarVisibility is what vuzToolbarEnabling narrows and what
 * vuzRightMenuTools reads.
 */
#include "preview/vuzPreviewFormModel.h"

#include <cmath>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "preview/vuzPreviewModel.h"
#include "report/res/vuzRes.h"
#include "report/vuzDsgnIntf.h"
#include "report/vuzUtils.h"

namespace preview {

namespace {
// Tests bit `which` of the set, e.g. which 3 shifts the set right by three and keeps the low bit.
bool Has(report::TfrxPreviewButtons b, report::TfrxPreviewButton which) { return (b >> which) & 1u; }
}  // namespace

// Any tool not listed here has no picture and gets -1.
int vuzToolImage(TfrxPreviewTool tool) {
  switch (tool) {
    case tbOpen: return 0;
    case tbSave: return 1;
    case tbPrint: return 2;
    case tbExport: return 3;
    case tbFind: return 4;
    case tbThumbnails: return 5;
    case tbPageSettings: return 7;
    case tbFirst: return 8;
    case tbPrior: return 9;
    case tbNext: return 10;
    case tbLast: return 11;
    case tbOutline: return 12;
    case tbZoomPlus: return 15;
    case tbZoomMinus: return 16;
    case tbDesigner: return 21;
    case tbFullScreen: return 22;
    case tbEmail: return 23;
    case tbPdf: return 24;
    default: return -1;
  }
}

TfrxToolbarState vuzToolbarVisibility(report::TfrxPreviewButtons b, bool hasExportFilters, bool hasPdf, bool hasEmail) {
  using namespace report;
  TfrxToolbarState s;
  bool* v = s.Visible;
  v[tbPrint] = Has(b, pbPrint);
  v[tbOpen] = Has(b, pbLoad);
  v[tbSave] = Has(b, pbSave);
  v[tbExport] = Has(b, pbExport) && hasExportFilters;
  v[tbFind] = Has(b, pbFind);
  v[tbZoomPlus] = v[tbZoomMinus] = v[tbZoomBox] = v[tbSep1] = Has(b, pbZoom);
  v[tbFullScreen] = Has(b, pbZoom) && !Has(b, pbNoFullScreen);
  v[tbOutline] = v[tbThumbnails] = Has(b, pbOutline);
  v[tbPageSettings] = Has(b, pbPageSetup);
  v[tbDesigner] = Has(b, pbEdit);
  // The second separator shows only when a tool right of it in its group shows.
  v[tbSep2] = v[tbPageSettings] || v[tbDesigner];
  v[tbFirst] = v[tbPrior] = v[tbNext] = v[tbLast] = v[tbPageBox] = v[tbSep5] = Has(b, pbNavigator);
  v[tbClose] = !Has(b, pbNoClose);
  v[tbPdf] = Has(b, pbExportQuick) && hasPdf;
  v[tbEmail] = Has(b, pbExportQuick) && hasEmail && !Has(b, pbNoEmail);
  // Every tool starts enabled; vuzToolbarEnabling then turns off only the ones it names.
  for (bool& e : s.Enabled) e = true;
  return s;
}

void vuzToolbarEnabling(TfrxToolbarState& s, bool building, int pageCount, bool allowEdit) {
  // Page-bound tools need a finished build with at least one page, so a count of 0 disables them;
  // navigation and zoom tools keep their state.
  const bool pages = !building && pageCount > 0;
  for (TfrxPreviewTool t : {tbPrint, tbOpen, tbSave, tbExport, tbPdf, tbEmail, tbFind, tbPageSettings})
    s.Enabled[t] = pages;
  s.Enabled[tbDesigner] = !building && allowEdit;
}

std::vector<TfrxExportMenuItem> vuzExportMenu(const report::TfrxCustomExportFilter* dotMatrix) {
  std::vector<TfrxExportMenuItem> items;
  report::TfrxExportFilterCollection& filters = report::vuzExportFilters();
  for (int i = 0; i < filters.Count(); ++i) {
    const report::TfrxCustomExportFilter* f = filters.GetExportFilterItem(i)->Filter;
    // Skipped filters leave gaps in Index, which stays the registry position, not the menu
    // position.
    if (!f || f == dotMatrix) continue;
    items.push_back({f->GetDescription() + "...", i});
  }
  return items;
}

std::vector<AnsiString> vuzZoomItems() {
  return {"25%",
          "50%",
          "75%",
          "100%",
          "150%",
          "200%",
          report::vuzResources().Get("zmPageWidth"),
          report::vuzResources().Get("zmWholePage")};
}

AnsiString vuzZoomText(long double zoom) { return std::to_string(rtl::Round(zoom * 100)) + "%"; }

std::optional<TfrxZoomChoice> vuzZoomBoxChoice(int itemIndex, const AnsiString& text) {
  // Items 6 and 7 are the two mode entries at the end of vuzZoomItems; any other index, including
  // -1 for typed text, is parsed.
  if (itemIndex == 6) return TfrxZoomChoice{true, report::zmPageWidth, 1};
  if (itemIndex == 7) return TfrxZoomChoice{true, report::zmWholePage, 1};
  AnsiString s = text;
  // Only the first '%' is blanked, and every space is then dropped, so "1 50 %" becomes "150";
  // what is left is up to vuzStrToFloat, and its rtl::Exception means no choice.
  if (const auto pct = s.find('%'); pct != AnsiString::npos) s[pct] = ' ';
  AnsiString digits;
  for (char c : s)
    if (c != ' ') digits += c;
  if (digits.empty()) return std::nullopt;
  try {
    const long double value = report::vuzStrToFloat(digits);
    // The percent becomes a fraction, e.g. 150 gives 1.5; zero, negatives and values above
    // kLargestZoom times 100 are refused.
    if (!std::isfinite(static_cast<double>(value)) || value <= 0 || value > kLargestZoom * 100) return std::nullopt;
    return TfrxZoomChoice{false, report::zmDefault, value / 100};
  } catch (const rtl::Exception&) {
    return std::nullopt;
  }
}

std::optional<int> vuzPageBoxNumber(const AnsiString& text) {
  // Nine digits at most keep std::stoi within int; leading zeros pass, so "007" gives 7.
  if (text.empty() || text.size() > 9) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  return std::stoi(text);
}

AnsiString vuzPageStatusText(int pageNo, int pageCount, bool firstPassBuilding) {
  if (firstPassBuilding) return report::vuzResources().Get("clFirstPass") + " " + std::to_string(pageCount);
  AnsiString format = report::vuzResources().Get("clPageOf");
  // "%d" twice: the page number, then the count.
  AnsiString out;
  // The first "%d" takes pageNo and every later one pageCount; all other characters are copied as
  // they are.
  int arg = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'd') {
      out += std::to_string(arg++ == 0 ? pageNo : pageCount);
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

std::vector<int> vuzRightMenuTools(const TfrxToolbarState& visible) {
  std::vector<int> out;
  int separators = 0;
  for (int t = 0; t < tbToolCount; ++t) {
    if (t == tbSep1 || t == tbSep2 || t == tbSep5) {
      // The first separator is always added; the loop ends at the second, so only tools before
      // tbSep2 can appear.
      if (++separators == 2) break;
      out.push_back(kMenuSeparator);
      continue;
    }
    // Boxes are no buttons, the thumbnail and outline buttons are check
    // buttons, and the close button has no hint.
    const bool button = t != tbZoomBox && t != tbPageBox && t != tbOutline && t != tbThumbnails && t != tbClose;
    if (button && visible.Visible[t]) out.push_back(t);
  }
  return out;
}

}  // namespace preview
