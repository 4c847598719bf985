/*
 * Defines the report's page classes. TfrxPage is the common base. TfrxReportPage keeps paper size,
 * orientation, margins and columns, and turns them into its own Width and Height through
 * UpdateDimensions. It also owns a background picture view, holds a data set binding and lays out
 * its bands. TfrxDataPage is a fixed 1000 by 1000 area. Printer defaults come from one replaceable
 * provider, and the StaticClass tables publish each class's properties to reflection.
 */
#include "report/vuzClassPage.h"

#include <cmath>
#include <utility>

#include "platform/rtl/format.h"
#include "platform/rtl/strings.h"
#include "report/res/vuzRes.h"
#include "report/vuzClassBands.h"
#include "report/vuzClassPicture.h"
#include "report/vuzClassSubreport.h"
#include "report/vuzDataSet.h"
#include "report/vuzFastCast.h"
#include "report/vuzPaperSizes.h"

namespace report {

using rtl::operator""_cp;

// Built once on the first call and shared afterwards; the names are listed in ordinal order, so
// poPortrait is 0 and poLandscape is 1.
const rtl::TEnumType& PrinterOrientationType() {
  static const rtl::TEnumType type{"TPrinterOrientation", {"poPortrait", "poLandscape"}};
  return type;
}

const rtl::TEnumType& DuplexModeType() {
  static const rtl::TEnumType type{"TfrxDuplexMode", {"dmNone", "dmVertical", "dmHorizontal", "dmSimplex"}};
  return type;
}

// ---------------------------------------------------------------- printer defaults

namespace {
// The one provider of the process, empty until vuzSetPrinterDefaultsProvider installs one.
TfrxPrinterDefaultsProvider& Provider() {
  static TfrxPrinterDefaultsProvider provider;
  return provider;
}
}  // namespace

// Installing an empty provider makes vuzPrinterDefaults fall back to a default-constructed
// TfrxPrinterDefaults again.
void vuzSetPrinterDefaultsProvider(TfrxPrinterDefaultsProvider provider) { Provider() = std::move(provider); }

TfrxPrinterDefaults vuzPrinterDefaults() { return Provider() ? Provider()() : TfrxPrinterDefaults{}; }

// ---------------------------------------------------------------- TfrxPage

TfrxPage::TfrxPage(rtl::TComponent* owner) : TfrxComponent(owner) {}
TfrxPage::TfrxPage(rtl::TComponent* owner, std::uint16_t flags) : TfrxComponent(owner, flags) {}

// ---------------------------------------------------------------- TfrxReportPage

TfrxReportPage::TfrxReportPage(rtl::TComponent* owner) : TfrxPage(owner) { Init(); }
TfrxReportPage::TfrxReportPage(rtl::TComponent* owner, std::uint16_t flags) : TfrxPage(owner, flags) { Init(); }

// The three string lists are created first, because SetColumns, SetColumnPositions and ClearGuides
// dereference them without checking. Paper starts as A4; if the size table lookup fails, it leaves
// the dimensions it was given in place.
void TfrxReportPage::Init() {
  columnPositions_ = std::make_unique<rtl::TStringList>();
  hGuides_ = std::make_unique<rtl::TStringList>();
  vGuides_ = std::make_unique<rtl::TStringList>();
  SetBaseName("Page");
  // The background: a picture object of no report, transparent, stretched
  // over the printable area without keeping its aspect.
  auto background = std::make_unique<TfrxPictureView>(nullptr);
  background->SetColor(clTransparent);
  background->SetKeepAspectRatio(false);
  background_ = std::move(background);
  paperSize_ = DMPAPER_A4;
  vuzGetPaperDimensions(paperSize_, paperWidth_, paperHeight_);
  UpdateDimensions();
}

TfrxReportPage::~TfrxReportPage() {
  // A subreport among this page's own objects would otherwise reach back
  // into the page after its part of the object is gone.
  if (subReport_)
    if (TfrxSubreport* sub = subReport_->AsSubreport()) sub->SetPage(nullptr);
}

AnsiString TfrxReportPage::GetDescription() const { return vuzResources().Get("obRepPage"); }

// The static_cast relies on background_ always holding the TfrxPictureView created in Init.
TfrxPictureView* TfrxReportPage::BackgroundView() const { return static_cast<TfrxPictureView*>(background_.get()); }

// ---- paper

void TfrxReportPage::UpdateDimensions() {
  // Rounds to whole units with nearbyint, so it uses the current rounding mode, which normally
  // takes a half to the even neighbour.
  SetWidth(std::nearbyint(paperWidth_ * fr01cm));
  SetHeight(std::nearbyint(paperHeight_ * fr01cm));
}

// Any explicit width turns the paper into a user size, so a named size no longer describes it.
void TfrxReportPage::SetPaperWidth(long double value) {
  paperWidth_ = vuzRound8(value);
  paperSize_ = DMPAPER_USER;
  UpdateDimensions();
}

void TfrxReportPage::SetPaperHeight(long double value) {
  paperHeight_ = vuzRound8(value);
  paperSize_ = DMPAPER_USER;
  UpdateDimensions();
}

// Only sizes below DMPAPER_USER are looked up in the table, and the table pair is swapped for
// landscape. An unknown size, or DMPAPER_USER and above, is still stored but keeps the current
// width and height.
void TfrxReportPage::SetPaperSize(int value) {
  paperSize_ = value;
  if (value < DMPAPER_USER) {
    long double w = 0, h = 0;
    if (vuzGetPaperDimensions(value, w, h)) {
      if (orientation_ == poLandscape) std::swap(w, h);
      paperWidth_ = w;
      paperHeight_ = h;
    }
  }
  UpdateDimensions();
}

// Unlike the single setters, this stores the size as given, without a table lookup and without
// forcing DMPAPER_USER.
void TfrxReportPage::SetSizeAndDimensions(int paperSize, long double width, long double height) {
  paperSize_ = paperSize;
  paperWidth_ = vuzRound8(width);
  paperHeight_ = vuzRound8(height);
  UpdateDimensions();
}

// Rotates the margins along with the paper. For l=10, r=15, t=20, b=25, going to landscape gives
// l=20, r=25, t=15, b=10, and going back to portrait restores l=10, r=15, t=20, b=25. Setting the
// current orientation changes nothing.
void TfrxReportPage::SetOrientation(TPrinterOrientation value) {
  if (orientation_ != value) {
    std::swap(paperWidth_, paperHeight_);
    const long double l = leftMargin_, r = rightMargin_, t = topMargin_, b = bottomMargin_;
    if (value == poLandscape) {
      leftMargin_ = t;
      rightMargin_ = b;
      topMargin_ = r;
      bottomMargin_ = l;
    } else {
      leftMargin_ = b;
      rightMargin_ = t;
      topMargin_ = l;
      bottomMargin_ = r;
    }
    UpdateDimensions();
  }
  orientation_ = value;
}

// The provider's width and height are taken as they are, without the landscape swap that
// SetPaperSize does.
void TfrxReportPage::SetDefaults() {
  leftMargin_ = rightMargin_ = topMargin_ = bottomMargin_ = 10;
  const TfrxPrinterDefaults d = vuzPrinterDefaults();
  paperSize_ = d.PaperSize;
  paperWidth_ = d.PaperWidth;
  paperHeight_ = d.PaperHeight;
  orientation_ = d.Orientation;
  UpdateDimensions();
}

// ---- columns and other setters

int TfrxReportPage::MaxColumns() const {
  // Allows one column per whole unit of scaled printable width; for example, a scaled width of 3.7
  // allows 3 columns.
  const long double pixels = std::floor((paperWidth_ - leftMargin_ - rightMargin_) * fr01cm);
  if (!(pixels >= 1)) return 1;  // also for a width that is not a number
  return pixels >= kMaxColumns ? kMaxColumns : static_cast<int>(pixels);
}

// Has no effect without an object or report services. Otherwise it adds a message naming the
// object, the asked count and the kept count to the report's error list.
void vuzReportColumnsCut(TfrxComponent* object, int asked, int kept) {
  TfrxReportServices* services = object ? object->GetReportServices() : nullptr;
  if (!services) return;
  services->Errors().Add(object->Name() + ": число колонок "_cp + rtl::IntToStr(asked) +
                         " не помещается на странице, оставлено "_cp + rtl::IntToStr(kept));
}

// For n of zero or less, the positions are cleared and columnWidth_ keeps its previous value.
// Otherwise, a printable width of 190 with n=2 gives columnWidth_ 95 and the positions "0" and
// "95".
void TfrxReportPage::SetColumns(int n) {
  // Each column keeps a text of its position: a count from a damaged or
  // hostile template would fill memory before anything could be printed.
  if (n > MaxColumns()) {
    vuzReportColumnsCut(this, n, MaxColumns());
    n = MaxColumns();
  }
  columns_ = n;
  columnPositions_->Clear();
  if (n <= 0) return;
  columnWidth_ = (paperWidth_ - leftMargin_ - rightMargin_) / n;
  for (int i = 0; i < n; ++i) columnPositions_->Add(rtl::FloatToStr(i * columnWidth_));
}

// Replaces the positions only; columns_ and columnWidth_ stay as they were.
void TfrxReportPage::SetColumnPositions(const rtl::TStrings* value) { columnPositions_->Assign(value); }

// A count of zero or less is ignored, keeping the previous count.
void TfrxReportPage::SetPageCount(int value) {
  if (value > 0) pageCount_ = value;
}

void TfrxReportPage::ClearGuides() {
  hGuides_->Clear();
  vGuides_->Clear();
}

// ---- background

gfx::TPicture* TfrxReportPage::BackPicture() const { return BackgroundView()->Picture(); }
void TfrxReportPage::SetBackPicture(const gfx::TPicture* value) { BackgroundView()->SetPicture(value); }
gfx::TColor TfrxReportPage::Color() const { return BackgroundView()->Color(); }
void TfrxReportPage::SetColor(gfx::TColor value) { BackgroundView()->SetColor(value); }
TfrxFrame* TfrxReportPage::Frame() const { return BackgroundView()->Frame(); }
void TfrxReportPage::SetFrame(const TfrxFrame* value) { BackgroundView()->SetFrame(value); }

// Sizes the background to the printable area, unrounded, unlike UpdateDimensions, which sets the
// page's own size from the whole paper.
void TfrxReportPage::SizeBackground() {
  BackgroundView()->SetWidth((paperWidth_ - leftMargin_ - rightMargin_) * fr01cm);
  BackgroundView()->SetHeight((paperHeight_ - topMargin_ - bottomMargin_) * fr01cm);
}

// The background is resized on every draw so that margin changes take effect. Drawing stops there
// when the picture is hidden, or when printing and the picture is not printable.
void TfrxReportPage::Draw(gfx::TCanvas& canvas, long double scaleX, long double scaleY, long double offsetX,
                          long double offsetY) {
  SizeBackground();
  if (!backPictureVisible_ || (IsPrinting() && !backPicturePrintable_)) return;
  TfrxPictureView* background = BackgroundView();
  background->SetIsPrinting(IsPrinting());
  // Shifts the picture by the scaled left and top margins so that it starts at the printable
  // area's corner.
  background->Draw(canvas, scaleX, scaleY, offsetX + leftMargin_ * fr01cm * scaleX,
                   offsetY + topMargin_ * fr01cm * scaleY);
}

// ---- data

void TfrxReportPage::SetDataSet(TfrxDataSet* dataSet) {
  // The user name is cached so that GetDataSetName still answers after Notification has dropped
  // the pointer.
  BindDataSet(dataSet_, dataSet);
  dataSetName_ = dataSet_ ? dataSet_->UserName() : AnsiString();
}

AnsiString TfrxReportPage::GetDataSetName() const { return dataSet_ ? dataSet_->UserName() : dataSetName_; }

void TfrxReportPage::SetDataSetName(const AnsiString& name) {
  dataSetName_ = name;
  BindDataSet(dataSet_, FindDataSet(dataSet_, name));
}

// Drops pointers to components that are being removed, so that dataSet_ and subReport_ never point
// at freed objects.
void TfrxReportPage::Notification(rtl::TComponent* component, rtl::TOperation operation) {
  TfrxPage::Notification(component, operation);
  if (operation != rtl::opRemove || !component) return;
  if (component == dataSet_) dataSet_ = nullptr;
  if (component == subReport_) subReport_ = nullptr;
}

// ---- layout

namespace {

// Whether a band of a page with columns is as wide as one column: all but
// those that span the page. The answer depends on the class alone; every
// row of a table asks it of the same class.
bool FitsAColumn(const TfrxBand& band) {
  // One cache per thread keyed on class identity, so threads never share or overwrite each other's
  // last answer.
  thread_local const rtl::TClassInfo* lastClass = nullptr;
  thread_local bool lastAnswer = false;
  if (&band.ClassType() != lastClass) {
    lastAnswer = !band.IsA("TfrxNullBand") && !band.IsA("TfrxReportSummary") && !band.IsA("TfrxPageHeader") &&
                 !band.IsA("TfrxPageFooter") && !band.IsA("TfrxReportTitle") && !band.IsA("TfrxOverlay");
    lastClass = &band.ClassType();
  }
  return lastAnswer;
}

}  // namespace

// The page shrinks to its printable area while the base class and the bands are aligned. Vertical
// bands reach from their top to the bottom of that area. Bands that fit a column get the column
// width when there are at least two columns. Other bands reach to the right edge. The final
// UpdateDimensions restores the full paper size.
void TfrxReportPage::AlignChildren() {
  SetWidth((paperWidth_ - leftMargin_ - rightMargin_) * fr01cm);
  SetHeight((paperHeight_ - topMargin_ - bottomMargin_) * fr01cm);
  TfrxPage::AlignChildren();
  for (TfrxComponent* c : Objects()) {
    auto* band = vuzFastCast<TfrxBand>(c);
    if (!band) continue;
    if (band->Vertical()) {
      band->SetHeight((paperHeight_ - topMargin_ - bottomMargin_) * fr01cm - band->Top());
    } else if (columns_ > 1 && FitsAColumn(*band)) {
      band->SetWidth(columnWidth_ * fr01cm);
    } else {
      band->SetWidth(Width() - band->Left());
    }
    band->AlignChildren();
  }
  UpdateDimensions();
}

// Results, including a null result, are cached per band class until ChildrenVersion changes. A
// miss scans Objects in order, keeps the first object whose class inherits the asked class, and
// counts the scan in bandScans_.
TfrxComponent* TfrxReportPage::FindBand(const rtl::TClassInfo& bandClass) const {
  if (foundBandsVersion_ != ChildrenVersion()) {
    foundBands_.clear();
    foundBandsVersion_ = ChildrenVersion();
  }
  for (const auto& [cls, band] : foundBands_)
    if (cls == &bandClass) return band;
  ++bandScans_;
  TfrxComponent* found = nullptr;
  for (TfrxComponent* c : Objects())
    if (c->ClassType().InheritsFrom(bandClass)) {
      found = c;
      break;
    }
  foundBands_.emplace_back(&bandClass, found);
  return found;
}

// ---------------------------------------------------------------- TfrxDataPage

TfrxDataPage::TfrxDataPage(rtl::TComponent* owner) : TfrxPage(owner) { SetBounds(0, 0, 1000, 1000); }
// The data page has fixed bounds; its Width, Height, Left and Top are published in its StaticClass
// table.
TfrxDataPage::TfrxDataPage(rtl::TComponent* owner, std::uint16_t flags) : TfrxPage(owner, flags) {
  SetBounds(0, 0, 1000, 1000);
}

AnsiString TfrxDataPage::GetDescription() const { return vuzResources().Get("obDataPage"); }

// ---------------------------------------------------------------- reflection

const rtl::TClassInfo& TfrxPage::StaticClass() {
  // Font is written only when IsFontStored answers true; Visible declares true as its default.
  static const rtl::TClassInfo info = rtl::TClassBuilder<TfrxPage>("TfrxPage", &TfrxComponent::StaticClass())
                                          .Property("Font", &TfrxComponent::Font, &TfrxComponent::SetFont)
                                          .Stored(&TfrxComponent::IsFontStored)
                                          .Property("Visible", &TfrxComponent::Visible, &TfrxComponent::SetVisible)
                                          .Default(true)
                                          .Build();
  return info;
}

const rtl::TClassInfo& TfrxReportPage::StaticClass() {
  using P = TfrxReportPage;
  // The list order is kept as it stands. Orientation comes before the paper and margin properties,
  // and its setter swaps whatever dimensions and margins are current when it runs. The three event
  // properties hold handler names as text, typed TfrxNotifyEvent.
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<P>("TfrxReportPage", &TfrxPage::StaticClass())
          .Creatable()
          .Enum("Orientation", PrinterOrientationType(), &P::Orientation, &P::SetOrientation)
          .Default(poPortrait)
          .Property("PaperWidth", &P::PaperWidth, &P::SetPaperWidth)
          .Property("PaperHeight", &P::PaperHeight, &P::SetPaperHeight)
          .Property("PaperSize", &P::PaperSize, &P::SetPaperSize)
          .Property("LeftMargin", &P::LeftMargin, &P::SetLeftMargin)
          .Property("RightMargin", &P::RightMargin, &P::SetRightMargin)
          .Property("TopMargin", &P::TopMargin, &P::SetTopMargin)
          .Property("BottomMargin", &P::BottomMargin, &P::SetBottomMargin)
          .Property("MirrorMargins", &P::MirrorMargins, &P::SetMirrorMargins)
          .Default(false)
          .Property("Columns", &P::Columns, &P::SetColumns)
          .Default(0)
          .Property("ColumnWidth", &P::ColumnWidth, &P::SetColumnWidth)
          .Property("ColumnPositions", &P::ColumnPositions, &P::SetColumnPositions)
          .Property("Bin", &P::Bin, &P::SetBin)
          .Default(7)
          .Property("BinOtherPages", &P::BinOtherPages, &P::SetBinOtherPages)
          .Default(7)
          .Property("BackPicture", &P::BackPicture, &P::SetBackPicture)
          .Property("BackPictureVisible", &P::BackPictureVisible, &P::SetBackPictureVisible)
          .Default(true)
          .Property("BackPicturePrintable", &P::BackPicturePrintable, &P::SetBackPicturePrintable)
          .Default(true)
          .Property("PageCount", &P::PageCount, &P::SetPageCount)
          .Default(1)
          .Property("Color", &P::Color, &P::SetColor)
          .OfType("TColor")
          .Default(clTransparent)
          .Property("DataSet", &P::DataSet, &P::SetDataSet)
          .Property("DataSetName", &P::GetDataSetName, &P::SetDataSetName)
          .Enum("Duplex", DuplexModeType(), &P::Duplex, &P::SetDuplex)
          .Default(dmNone)
          .Property("Frame", &P::Frame, &P::SetFrame)
          .Property("EndlessHeight", &P::EndlessHeight, &P::SetEndlessHeight)
          .Default(false)
          .Property("EndlessWidth", &P::EndlessWidth, &P::SetEndlessWidth)
          .Default(false)
          .Property("LargeDesignHeight", &P::LargeDesignHeight, &P::SetLargeDesignHeight)
          .Default(false)
          .Property("OutlineText", &P::OutlineText, &P::SetOutlineText)
          .Property("PrintIfEmpty", &P::PrintIfEmpty, &P::SetPrintIfEmpty)
          .Default(true)
          .Property("PrintOnPreviousPage", &P::PrintOnPreviousPage, &P::SetPrintOnPreviousPage)
          .Default(false)
          .Property("ResetPageNumbers", &P::ResetPageNumbers, &P::SetResetPageNumbers)
          .Default(false)
          .Property("TitleBeforeHeader", &P::TitleBeforeHeader, &P::SetTitleBeforeHeader)
          .Default(true)
          .Property("HGuides", &P::HGuides, &P::SetHGuides)
          .Property("VGuides", &P::VGuides, &P::SetVGuides)
          .Property(
              "OnAfterPrint", [](const P& p) { return p.OnAfterPrint; },
              [](P& p, const AnsiString& v) { p.OnAfterPrint = v; })
          .OfType("TfrxNotifyEvent")
          .Property(
              "OnBeforePrint", [](const P& p) { return p.OnBeforePrint; },
              [](P& p, const AnsiString& v) { p.OnBeforePrint = v; })
          .OfType("TfrxNotifyEvent")
          .Property(
              "OnManualBuild", [](const P& p) { return p.OnManualBuild; },
              [](P& p, const AnsiString& v) { p.OnManualBuild = v; })
          .OfType("TfrxNotifyEvent")
          .Build();
  return info;
}

const rtl::TClassInfo& TfrxDataPage::StaticClass() {
  // Unlike a report page, a data page publishes its geometry directly rather than deriving it from
  // the paper.
  static const rtl::TClassInfo info = rtl::TClassBuilder<TfrxDataPage>("TfrxDataPage", &TfrxPage::StaticClass())
                                          .Creatable()
                                          .Property("Height", &TfrxComponent::Height, &TfrxComponent::SetHeight)
                                          .Property("Left", &TfrxComponent::Left, &TfrxComponent::SetLeft)
                                          .Property("Top", &TfrxComponent::Top, &TfrxComponent::SetTop)
                                          .Property("Width", &TfrxComponent::Width, &TfrxComponent::SetWidth)
                                          .Build();
  return info;
}

}  // namespace report
