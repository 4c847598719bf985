/*
 * Builds the report export filters that the recorder's reports use, each as a component under the
 * given owner with the values a stored form would give it. Every filter goes through StoreCommon
 * for its name and the shared switches. The rest of its values are set either by name through
 * Stored, or through direct setters and fields where the class exposes them.
 * CreateRecorderExportFilters runs each format's startup before that format's first filter is
 * made, then creates the filters in export-menu order. Nothing here deletes a filter; each one
 * lives under the owner it was given.
 */
#include "app/RecorderExportFilters.h"

#include "export/automation/vuzExportXLS.h"
#include "export/biff/vuzExportBIFF.h"
#include "export/markup/vuzExportHTML.h"
#include "export/markup/vuzExportODF.h"
#include "export/pdf/vuzExportPDF.h"
#include "export/rtf/vuzExportRTF.h"
#include "export/text/vuzExportTXT.h"
#include "platform/rtl/components.h"
#include "platform/rtl/typinfo.h"

namespace app {

namespace {

using report::TfrxCustomExportFilter;

// One published property to set: its name as the property system knows it, and the value it gets.
struct TStoredValue {
  const char* name;
  rtl::Variant value;
};

// Every filter of the window carries its component name and is stored with
// the file cache and progress on, no overwrite prompt and the whole report
// (not data only).
void StoreCommon(TfrxCustomExportFilter& filter, const char* name) {
  filter.SetName(name);
  filter.UseFileCache = true;
  filter.ShowProgress = true;
  filter.OverwritePrompt = false;
  filter.DataOnly = false;
}

// A filter with its own stored values, set through the published properties
// as loading the form would.
template <class Filter>
Filter* Stored(rtl::TComponent* owner, const char* name, std::initializer_list<TStoredValue> values) {
  // Created under owner, which holds it. The pointer is returned for callers that want to set
  // more, though every caller here drops it.
  auto* filter = new Filter(owner);
  StoreCommon(*filter, name);
  // Values are applied in list order, each by its published name, so a filter can be stored
  // without naming its setters.
  for (const TStoredValue& v : values) rtl::SetPropValue(*filter, v.name, v.value);
  return filter;
}

// The text export: scales of 1, no borders, page breaks kept, no OEM code page, and the printer
// dialog with saved properties on.
void CreateTXT(rtl::TComponent* owner) {
  Stored<report::TfrxTXTExport>(owner, "vuzTXTExport1",
                                {{"ScaleWidth", rtl::Variant(1.0)},
                                 {"ScaleHeight", rtl::Variant(1.0)},
                                 {"Borders", rtl::Variant(false)},
                                 {"Pseudogrpahic", rtl::Variant(false)},
                                 {"PageBreaks", rtl::Variant(true)},
                                 {"OEMCodepage", rtl::Variant(false)},
                                 {"EmptyLines", rtl::Variant(false)},
                                 {"LeadSpaces", rtl::Variant(false)},
                                 {"PrintAfter", rtl::Variant(false)},
                                 {"PrinterDialog", rtl::Variant(true)},
                                 {"UseSavedProps", rtl::Variant(true)}});
}

// The spreadsheet and the text document are stored alike.
template <class Filter>
void CreateODF(rtl::TComponent* owner, const char* name) {
  // Both open-document filters get the same PNG picture type, background, creator, language and
  // page header values; only the class and the component name differ.
  Stored<Filter>(owner, name,
                 {{"PictureType", rtl::Variant(rtl::AnsiString("gpPNG"))},
                  {"Background", rtl::Variant(true)},
                  {"Creator", rtl::Variant(rtl::AnsiString("ReziZuzore"))},
                  {"Language", rtl::Variant(rtl::AnsiString("en"))},
                  {"SuppressPageHeadersFooters", rtl::Variant(false)}});
}

// Stored through its setters and fields rather than by property name.
void CreateBIFF(rtl::TComponent* owner) {
  auto* f = new report::TfrxBIFFExport(owner);
  StoreCommon(*f, "vuzBIFFExport1");
  f->SetRowHeightScale(1);
  f->SetChunkSize(0);
  f->Inaccuracy = 10;
  f->FitPages = false;
  f->Pictures = true;
  f->SetParallelPages(0);  // pages are converted on the calling thread
}

// The PDF filter: no print optimisation, outline or background, a quality of 95, and every viewer
// window option off.
void CreatePDF(rtl::TComponent* owner) {
  auto* f = new report::TfrxPDFExport(owner);
  StoreCommon(*f, "vuzPDFExport1");
  f->PrintOptimized = false;
  f->Outline = false;
  f->Background = false;
  f->HTMLTags = true;
  f->Quality = 95;
  f->Author = u"ReziZuzore";
  f->Subject = u"ReziZuzore PDF export";
  // Each flag's bit is 1 shifted by its position, so print, modify, copy and annotate are set and
  // no other flag is.
  f->SetProtectionFlags((1u << report::ePrint) | (1u << report::eModify) | (1u << report::eCopy) |
                        (1u << report::eAnnot));
  // Chained assignments: all three options on each line get false.
  f->HideToolbar = f->HideMenubar = f->HideWindowUI = false;
  f->FitWindow = f->CenterWindow = f->PrintScaling = false;
}

void CreateRTF(rtl::TComponent* owner) {
  Stored<report::TfrxRTFExport>(owner, "vuzRTFExport1",
                                {{"PictureType", rtl::Variant(rtl::AnsiString("gpPNG"))},
                                 {"Wysiwyg", rtl::Variant(true)},
                                 {"Creator", rtl::Variant(rtl::AnsiString("ReziZuzore"))},
                                 {"SuppressPageHeadersFooters", rtl::Variant(false)},
                                 {"HeaderFooterMode", rtl::Variant(rtl::AnsiString("hfText"))},
                                 {"AutoSize", rtl::Variant(false)}});
}

}  // namespace

// Each format's startup runs before any filter of that format is created; HTML's is placed just
// before the HTML filter.
void CreateRecorderExportFilters(rtl::TComponent* owner) {
  report::vuzExportODFStartup();
  report::vuzExportBIFFStartup();
  report::vuzExportXLSStartup();
  report::vuzExportRTFStartup();
  // In the export menu's order.
  Stored<report::TfrxXLSExport>(owner, "vuzXLSExport1",
                                {{"ExportEMF", rtl::Variant(true)},
                                 {"AsText", rtl::Variant(false)},
                                 {"Background", rtl::Variant(true)},
                                 {"FastExport", rtl::Variant(true)},
                                 {"PageBreaks", rtl::Variant(true)},
                                 {"EmptyLines", rtl::Variant(true)},
                                 {"SuppressPageHeadersFooters", rtl::Variant(false)}});
  CreateTXT(owner);
  CreateODF<report::TfrxODSExport>(owner, "vuzODSExport1");
  CreateODF<report::TfrxODTExport>(owner, "vuzODTExport1");
  CreateBIFF(owner);
  CreatePDF(owner);
  report::vuzExportHTMLStartup();
  Stored<report::TfrxHTMLExport>(owner, "vuzHTMLExport1",
                                 {{"FixedWidth", rtl::Variant(true)},
                                  {"Background", rtl::Variant(false)},
                                  {"Centered", rtl::Variant(false)},
                                  {"EmptyLines", rtl::Variant(true)},
                                  {"Print", rtl::Variant(false)},
                                  {"PictureType", rtl::Variant(rtl::AnsiString("gpPNG"))}});
  CreateRTF(owner);
}

}  // namespace app
