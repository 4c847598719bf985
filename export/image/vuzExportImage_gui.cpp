// The picture exports' options dialog over the toolkit-free values of
// vuzExportImageDialog: page range, JPEG quality, resolution, one file per
// page, crop and monochrome.
#include "export/image/vuzExportImage_gui.h"

#include <memory>

#include "export/core/vuzExportDialogs.h"
#include "export/core/vuzExportDialogs_gui.h"
#include "export/core/vuzExportRes.h"
#include "export/image/vuzExportImage.h"
#include "export/image/vuzExportImageDialogModel.h"
#include "platform/gui/answering.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"
#include "report/res/vuzRes.h"

namespace report {

namespace {

// Holds the dialog's form, owned through form, and pointers to the controls the constructor places
// on it at fixed client coordinates; Show and Read move values between these controls and
// TfrxIMGDialogOptions.
struct ImageDialog {
  std::unique_ptr<gui::TForm> form = vuzNewExportDialog("TfrxIMGExportDialog", TfrxTextId::ImageCaption);
  gui::TRadioButton *all, *current, *numbers;
  gui::TEdit *pageNumbers, *quality, *resolution;
  gui::TCheckBox *separate, *crop, *mono;

  ImageDialog() {
    gui::TForm& f = *form;
    f.SetClientWidth(260);
    f.SetClientHeight(300);
    auto* range = vuzPutControl<gui::TGroupBox>(&f, "GroupPageRange", 4, 4, 252, 124, vuzGet(TfrxTextId::RangeCaption));
    all = vuzPutControl<gui::TRadioButton>(range, "AllRB", 8, 20, 150, 17, vuzGet(TfrxTextId::RangeAll));
    current = vuzPutControl<gui::TRadioButton>(range, "CurPageRB", 8, 40, 150, 17, vuzGet(TfrxTextId::RangeCurrent));
    numbers = vuzPutControl<gui::TRadioButton>(range, "PageNumbersRB", 8, 60, 80, 17, vuzGet(TfrxTextId::RangeNumbers));
    pageNumbers = vuzPutControl<gui::TEdit>(range, "PageNumbersE", 92, 58, 152, 21);
    auto* hint = vuzPutControl<gui::TLabel>(range, "DescrL", 8, 84, 236, 34, vuzGet(TfrxTextId::RangeNumbersHint));
    hint->SetAutoSize(false);
    hint->SetWordWrap(true);
    all->SetChecked(true);
    // Any change to the page edit, typed or set by Show, checks the page-numbers button, so
    // entering numbers needs no extra click.
    pageNumbers->OnChange = [this](rtl::TObject*) { numbers->SetChecked(true); };
    pageNumbers->OnKeyPress = [](rtl::TObject*, char& key) {
      // Setting key to 0 drops a keystroke the edit does not take.
      if (!TfrxIMGDialogOptions::PageKeyAllowed(key)) key = 0;
    };
    auto* options = vuzPutControl<gui::TGroupBox>(&f, "GroupBox1", 4, 132, 252, 130, vuzGet(TfrxTextId::ImageOptions));
    vuzPutControl<gui::TLabel>(options, "Label2", 8, 22, 140, 17, vuzGet(TfrxTextId::ImageJpegQuality));
    quality = vuzPutControl<gui::TEdit>(options, "Quality", 180, 20, 60, 21);
    vuzPutControl<gui::TLabel>(options, "Label1", 8, 48, 140, 17, vuzGet(TfrxTextId::ImageResolution));
    resolution = vuzPutControl<gui::TEdit>(options, "Resolution", 180, 46, 60, 21);
    separate =
        vuzPutControl<gui::TCheckBox>(options, "SeparateCB", 8, 72, 236, 17, vuzGet(TfrxTextId::ImageSeparateFiles));
    crop = vuzPutControl<gui::TCheckBox>(options, "CropPage", 8, 90, 236, 17, vuzGet(TfrxTextId::ImageCropPages));
    mono = vuzPutControl<gui::TCheckBox>(options, "Mono", 8, 108, 236, 17, vuzGet(TfrxTextId::ImageMonochrome));
    vuzPutOkCancel(f, 100, 270);
  }

  void Show(const TfrxIMGDialogOptions& o) {
    quality->SetText(o.Quality);
    quality->SetEnabled(o.QualityEnabled);
    resolution->SetText(o.Resolution);
    crop->SetChecked(o.Crop);
    mono->SetChecked(o.Mono);
    mono->SetEnabled(o.MonoEnabled);
    separate->SetChecked(o.Separate);
    separate->SetVisible(o.SeparateVisible);
    // Only a pgNumbers range fills the page edit; pgCurrent picks current, and any other range
    // picks all.
    if (o.Pages == pgNumbers) pageNumbers->SetText(o.PageNumbers);
    (o.Pages == pgNumbers ? numbers : o.Pages == pgCurrent ? current : all)->SetChecked(true);
  }

  // Copies text and checks as they stand, unjudged; the enabled and visible flags stay as
  // FromFilter set them, and ApplyTo relies on them.
  void Read(TfrxIMGDialogOptions& o) const {
    o.Quality = quality->Text();
    o.Resolution = resolution->Text();
    o.Crop = crop->Checked();
    o.Mono = mono->Checked();
    o.Separate = separate->Checked();
    o.Pages = TfrxPageRangeControls{all, current, numbers, pageNumbers}.Selected();
    o.PageNumbers = pageNumbers->Text();
  }
};

}  // namespace

// Fills the dialog from the filter; on OK the callback reads the controls and applies them, so the
// filter changes only once ApplyTo accepts, and a refusal returns false with refusal.Text as the
// message and refusal.Control as the edit to point at.
int vuzShowIMGExportDialog(TfrxCustomImageExport& filter) {
  ImageDialog dialog;
  TfrxIMGDialogOptions options = TfrxIMGDialogOptions::FromFilter(filter);
  dialog.Show(options);
  const int result = vuzShowOptionsDialog(*dialog.form, [&](TfrxOptionsRefusal& refusal) {
    dialog.Read(options);
    if (options.ApplyTo(filter, &refusal.Text)) return true;
    // The quality is judged first; else the resolution was refused.
    int quality = 0;
    // ApplyTo judges quality before resolution, so parsing the quality again with the same rule
    // tells which edit failed: a bad enabled quality is blamed, else the resolution.
    refusal.Control = options.QualityEnabled && !vuzParseJPEGQuality(options.Quality, quality, nullptr)
                          ? dialog.quality
                          : dialog.resolution;
    return false;
  });
  // Any result other than mrOk counts as cancel; after OK the file name is still asked, and
  // cancelling that returns mrCancel although the options are already in the filter.
  if (result != gui::mrOk) return gui::mrCancel;
  return vuzAskExportFileName(filter, filter.FileFilter, filter.DefaultExt) ? gui::mrOk : gui::mrCancel;
}

// Registers the dialog through the static SetDialogHandler; the handler gets the filter by
// reference and returns a modal result.
void vuzExportImageGuiStartup() {
  TfrxCustomImageExport::SetDialogHandler([](TfrxCustomImageExport& filter) {
    // Where nobody can answer, the settings hold, as without a GUI.
    return gui::UserCanAnswer() ? vuzShowIMGExportDialog(filter) : rtl::mrOk;
  });
}

}  // namespace report
