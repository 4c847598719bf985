#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "model_fixture.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/scope_guard.h"
#include "report/codec/vuzGZip.h"
#include "report/res/vuzRes.h"
#include "report/vuzClassServices.h"
#include "report/vuzDataSet.h"
#include "report/vuzDsgnIntf.h"
#include "report/vuzStyles.h"
#include "report/vuzVariables.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

using namespace report_test;
using namespace report;

namespace {

std::string PropertyOrder(const rtl::TClassInfo& c) {
  std::string line = c.Name() + ":";
  for (const rtl::TPropInfo* p : c.Properties()) line += " " + p->Name;
  return line + "\n";
}

class TTestFilter : public TfrxCustomExportFilter {
 public:
  using TfrxCustomExportFilter::TfrxCustomExportFilter;
  void ExportObject(TfrxComponent*) override {}
};

// A dialog component class of its own, registered or not as a test needs.
class TTestDialogIcon : public TfrxDialogComponent {
  RTL_CLASS_INFO
 public:
  using TfrxDialogComponent::TfrxDialogComponent;
};
const rtl::TClassInfo& TTestDialogIcon::StaticClass() {
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TTestDialogIcon>("TTestDialogIcon", &TfrxDialogComponent::StaticClass()).Build();
  return info;
}

}  // namespace

// A change in any class's stored order changes the templates we write: it
// must show here first.
TEST(ClassRegistry, PropertyOrderOfEveryReflectedClass) {
  ReportClassesStartup();
  std::string printed;
  for (const AnsiString& name : vuzStandardClassNames())
    if (const rtl::TClassInfo* info = rtl::GetClassInfo(name)) printed += PropertyOrder(*info);
  for (const rtl::TClassInfo* info :
       {&TfrxReportComponent::StaticClass(), &TfrxDialogComponent::StaticClass(), &TfrxDataSet::StaticClass(),
        &TfrxUserDataSet::StaticClass(), &TfrxCustomDBDataSet::StaticClass(), &TfrxDataSetItem::StaticClass(),
        &TfrxVariable::StaticClass(), &TfrxCustomExportFilter::StaticClass(), &TfrxCustomEngine::StaticClass(),
        &gfx::TFont::StaticClass(), &gfx::TPen::StaticClass(), &gfx::TBrush::StaticClass()})
    printed += PropertyOrder(*info);
  ReportClassesShutdown();
  // One line per class, in registration order; after a deliberate change,
  // regenerate the file with ZARNIK_UPDATE_GOLDEN=1. The file is checked by
  // reading each line against the class's published properties, ancestors'
  // first, in declaration order: the order templates are written in.
  const std::filesystem::path golden = std::filesystem::path(REPORT_TEST_DATA) / "class_property_order.txt";
  if (std::getenv("ZARNIK_UPDATE_GOLDEN")) support::WriteFile(golden, printed);
  EXPECT_EQ(printed, support::ReadFile(golden));
}

TEST(ClassRegistry, ExportFiltersRegisterThemselvesInOrder) {
  const int before = vuzExportFilters().Count();
  rtl::TComponent form;
  auto* first = new TTestFilter(&form);
  auto* second = new TTestFilter(&form);
  EXPECT_EQ(vuzExportFilters().Count(), before + 2);
  EXPECT_EQ(vuzExportFilters().GetExportFilterItem(before)->Filter, first);
  EXPECT_EQ(vuzExportFilters().GetExportFilterItem(before + 1)->Filter, second);
  vuzExportFilters().Register(first);  // twice: no effect
  vuzExportFilters().Register(nullptr);
  EXPECT_EQ(vuzExportFilters().Count(), before + 2);
  {
    TTestFilter unregistered;  // the parameterless constructor
    EXPECT_EQ(vuzExportFilters().Count(), before + 2);
    EXPECT_TRUE(unregistered.ShowDialog);
    EXPECT_TRUE(unregistered.UseFileCache);
    EXPECT_FALSE(unregistered.OverwritePrompt);
  }
  delete first;
  EXPECT_EQ(vuzExportFilters().Count(), before + 1);
  EXPECT_EQ(vuzExportFilters().GetExportFilterItem(before)->Filter, second);
  // Steps a filter does not provide raise the abstract-call error.
  TfrxCustomExportFilter plain;
  EXPECT_THROW(plain.ExportObject(nullptr), rtl::EAbstractError);
}

// A filter made without registering itself may still be registered by
// hand: its end takes it out all the same, so the export menu never lists a
// freed filter.
TEST(ClassRegistry, AFreedFilterNeverStaysRegistered) {
  const int before = vuzExportFilters().Count();
  auto* byHand = new TTestFilter;
  vuzExportFilters().Register(byHand);
  ASSERT_EQ(vuzExportFilters().Count(), before + 1);
  const TfrxCustomExportFilter* gone = byHand;
  delete byHand;
  for (int i = 0; i < vuzExportFilters().Count(); ++i)
    EXPECT_NE(vuzExportFilters().GetExportFilterItem(i)->Filter, gone);
  EXPECT_EQ(vuzExportFilters().Count(), before);
}

// The filter base's values after construction and the published defaults
// that decide what a stored form leaves out.
TEST(ClassRegistry, AFiltersStartingValuesAndPublishedDefaults) {
  rtl::TComponent form;
  auto* filter = new TTestFilter(&form);
  EXPECT_TRUE(filter->ShowDialog);
  EXPECT_TRUE(filter->UseFileCache);
  EXPECT_TRUE(filter->DefaultPath.empty());
  EXPECT_TRUE(filter->ShowProgress);
  EXPECT_FALSE(filter->OverwritePrompt);
  EXPECT_FALSE(filter->ExportToTemp);
  EXPECT_FALSE(filter->ExportNotPrintable);
  EXPECT_EQ(filter->CreatedFiles, nullptr);
  EXPECT_EQ(filter->GetDescription(), "");
  EXPECT_EQ(filter->ShowModal(), rtl::mrOk);
  EXPECT_TRUE(filter->Start());
  std::string defaults;
  for (const rtl::TPropInfo* p : TfrxCustomExportFilter::StaticClass().Properties())
    if (p->HasDefault) defaults += p->Name + "=" + std::to_string(p->Default) + " ";
  EXPECT_EQ(defaults, "Tag=0 ShowDialog=1 ExportNotPrintable=0 ");  // Tag: the component's own
}

// Scripts read the page height through the engine's own GetPageHeight.
TEST(ServiceBases, ThePublishedPageHeightIsTheEnginesAnswer) {
  struct Engine : TfrxCustomEngine {
    using TfrxCustomEngine::TfrxCustomEngine;
    long double GetPageHeight() override { return PageHeight - 100; }
  } engine(nullptr);
  engine.PageHeight = 1000;
  const rtl::TPropInfo* p = TfrxCustomEngine::StaticClass().FindProperty("PageHeight");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetValue(engine).AsExtended(), 900);
  EXPECT_THROW(engine.EndPage(), rtl::EAbstractError);
  EXPECT_THROW(engine.ShowBand(TfrxReportComponent::StaticClass()), rtl::EAbstractError);
}

TEST(ClassRegistry, ObjectsWizardsAndEditors) {
  RegisterTestClasses();
  TfrxObjectCollection objects;
  objects.RegisterObject(&TfrxUserDataSet::StaticClass(), nullptr);
  objects.RegisterObject(&TfrxUserDataSet::StaticClass(), nullptr);  // same flags: nothing
  objects.RegisterObject1(&TfrxUserDataSet::StaticClass(), nullptr, "hint", "", 1, 5, 0);
  objects.RegisterObject(&TfrxTestView::StaticClass(), nullptr);
  objects.RegisterObject(&TfrxDialogComponent::StaticClass(), nullptr);
  objects.RegisterCategory("Other", nullptr, "Other objects", 3);
  ASSERT_EQ(objects.Count(), 5);
  EXPECT_EQ(objects.GetObjectItem(0)->Category, ctData);
  EXPECT_EQ(objects.GetObjectItem(1)->ButtonImageIndex, 5);
  EXPECT_EQ(objects.GetObjectItem(2)->Category, ctReport);
  EXPECT_EQ(objects.GetObjectItem(3)->Category, ctDialog);
  EXPECT_EQ(objects.GetObjectItem(4)->ClassRef, nullptr);
  EXPECT_NE(rtl::GetClass("TfrxUserDataSet"), nullptr);  // made known to the class registry
  objects.Unregister(&TfrxUserDataSet::StaticClass());
  EXPECT_EQ(objects.Count(), 3);

  TfrxWizardCollection wizards;
  wizards.Register(&TfrxCustomWizard::StaticClass(), nullptr, true);
  wizards.Register(&TfrxCustomWizard::StaticClass(), nullptr);
  EXPECT_EQ(wizards.Count(), 1);
  EXPECT_EQ(wizards.GetWizardItem(0)->ButtonImageIndex, -1);
  EXPECT_EQ(wizards.Register1(&TfrxCustomWizard::StaticClass(), 9), wizards.GetWizardItem(0));

  // The exact class wins; otherwise the last ancestor registered.
  TfrxComponentEditorCollection editors;
  std::vector<std::string> made;
  auto maker = [&made](std::string tag) {
    return [&made, tag](TfrxComponent*, rtl::TObject*, rtl::TObject*) {
      made.push_back(tag);
      return std::make_unique<rtl::TObject>();
    };
  };
  editors.Register(&TfrxComponent::StaticClass(), &rtl::TObject::StaticClass(), maker("component"));
  editors.Register(&TfrxReportComponent::StaticClass(), &rtl::TPersistent::StaticClass(), maker("report component"));
  editors.Register(&TfrxTestMemoView::StaticClass(), &rtl::TComponent::StaticClass(), maker("memo"));
  TfrxTestMemoView memo(nullptr);
  TfrxTestView view(nullptr);
  EXPECT_NE(editors.GetComponentEditor(&memo, nullptr, nullptr), nullptr);
  EXPECT_NE(editors.GetComponentEditor(&view, nullptr, nullptr), nullptr);
  EXPECT_EQ(made, (std::vector<std::string>{"memo", "report component"}));
  editors.UnRegister(&rtl::TPersistent::StaticClass());
  EXPECT_EQ(editors.Count(), 2);
}

TEST(ServiceBases, TheGzipCompressorPacksAndUnpacksAndRegistersItsClass) {
  EXPECT_EQ(vuzCompressorClass(), nullptr);
  {
    TfrxGZipCompressor compressor(nullptr);
    EXPECT_EQ(vuzCompressorClass(), &TfrxGZipCompressor::StaticClass());
    compressor.CreateStream();
    const std::string text(5000, 'a');
    compressor.Stream()->WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
    rtl::TMemoryStream packed;
    compressor.Compress(packed);
    EXPECT_LT(packed.Size(), 200);
    packed.SetPosition(0);
    TfrxGZipCompressor reader(nullptr);
    ASSERT_TRUE(reader.Decompress(packed));
    EXPECT_EQ(reader.Stream()->Size(), 5000);
    // Something else is left alone.
    rtl::TMemoryStream plain;
    plain.WriteBuffer("<?xml", 5);
    plain.SetPosition(0);
    EXPECT_FALSE(reader.Decompress(plain));
    EXPECT_EQ(plain.Position(), 0);
  }
  EXPECT_EQ(vuzCompressorClass(), nullptr);  // freed: the earlier class again

  TfrxCustomEngine engine(nullptr);
  EXPECT_THROW(engine.Run(), rtl::EAbstractError);
  bool stopped = false;
  engine.OnSetTerminated = [&](bool v) { stopped = v; };
  engine.StopReport();
  EXPECT_TRUE(stopped);
}

// The member names what it holds and packs a template hardest: "1.fr3" at
// the highest level for a template, "1.fp3" at the default one for a
// prepared report; a source that is no member still leaves the work stream
// at its start.
TEST(ServiceBases, TheGzipCompressorNamesAndPacksTemplatesAndPreparedReports) {
  // Words in a pseudo-random order: packed smaller at the highest level
  // than at the default one.
  static const char* const kWords[] = {"alpha", "beta",  "gamma", "delta", "epsilon", "zeta",
                                       "eta",   "theta", "iota",  "kappa", "lambda",  "mu"};
  std::string text;
  std::uint32_t x = 1;
  for (int i = 0; i < 20000; ++i) {
    x = (x * 1103515245u + 12345u) % 2147483648u;
    text += std::string(i ? " " : "") + kWords[(x >> 16) % 12];
  }
  struct Case {
    bool isTemplate;
    const char* name;
    TfrxCompressionLevel level;
  };
  for (const Case c : {Case{true, "1.fr3", gzMax}, Case{false, "1.fp3", gzDefault}}) {
    TfrxGZipCompressor compressor(nullptr);
    compressor.IsFR3File = c.isTemplate;
    compressor.CreateStream();
    compressor.Stream()->WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
    rtl::TMemoryStream packed;
    compressor.Compress(packed);
    rtl::TMemoryStream unpacked;
    AnsiString name;
    packed.SetPosition(0);
    vuzDecompressStream(packed, unpacked, name);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(unpacked.Bytes(), text);
    // The same source packed at the level asked for gives the same bytes.
    rtl::TMemoryStream source(text), expected;
    vuzCompressStream(source, expected, c.level, c.name);
    EXPECT_TRUE(packed.Bytes() == expected.Bytes()) << c.name;
  }
  TfrxGZipCompressor reader(nullptr);
  reader.CreateStream();
  reader.Stream()->WriteBuffer("abc", 3);
  rtl::TMemoryStream plain(std::string("<?xml"));
  EXPECT_FALSE(reader.Decompress(plain));
  EXPECT_EQ(reader.Stream()->Position(), 0);
}

// A prepared report's work stream is a temporary file in the report's
// folder for them while the file cache is on; the compressor's end removes
// it. Compressors made one inside another's life give the registered class
// back in turn.
TEST(ServiceBases, TheCompressorsWorkFileAndTheRegisteredClass) {
  support::ScratchFolder folder("zarnik-compressor-");
  auto files = [&] {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Folder())) ++n;
    return n;
  };
  {
    TfrxGZipCompressor outer(nullptr);
    {
      TfrxGZipCompressor compressor(nullptr);
      EXPECT_EQ(vuzCompressorClass(), &TfrxGZipCompressor::StaticClass());
      compressor.IsFR3File = false;
      compressor.UseFileCache = true;
      compressor.TempDir = folder.Path();
      compressor.CreateStream();
      compressor.Stream()->WriteBuffer("abc", 3);
      EXPECT_EQ(files(), 1);
      // A template, or no file cache: memory only.
      TfrxGZipCompressor memory(nullptr);
      memory.UseFileCache = true;
      memory.TempDir = folder.Path();
      memory.CreateStream();
      EXPECT_NE(dynamic_cast<rtl::TMemoryStream*>(memory.Stream()), nullptr);
      EXPECT_EQ(files(), 1);
    }
    EXPECT_EQ(files(), 0);
    EXPECT_EQ(vuzCompressorClass(), &TfrxGZipCompressor::StaticClass());  // the outer one's
  }
  EXPECT_EQ(vuzCompressorClass(), nullptr);
}

TEST(ServiceBases, ADialogComponentStoresItsPositionAsWholeNumbers) {
  RegisterTestClasses();
  TfrxTestReport report;
  auto* page = new TfrxTestPage(&report);
  auto* component = new TfrxDialogComponent(page);
  EXPECT_EQ(component->FrComponentStyle() & csPreviewVisible, 0u);
  EXPECT_EQ(component->Width(), 28);
  component->SetLeft(10.6);
  component->SetTop(2.5);
  TfrxXMLSerializer s(nullptr);
  // pLeft 11 (Int8), pTop 2 (halves to even).
  EXPECT_EQ(s.ObjToXML(component), " PropData=\"05704C656674020B0470546F700202\"");
  TfrxDialogComponent copy(nullptr);
  s.XMLToObj(" PropData=\"05704C656674020B0470546F700202\"", &copy);
  EXPECT_EQ(copy.Left(), 11);
  EXPECT_EQ(copy.Top(), 2);
  // Not under a report: nothing to store.
  TfrxDialogComponent loose(nullptr);
  EXPECT_EQ(s.ObjToXML(&loose), "");
}

// The design-time icon carries the image its class was registered with,
// 6 pixels in from the box's corner: every pixel of the image that is not
// its mask colour shows there. Unregistered, or registered without an
// image, the box is plain; so it is where no object images are at hand
// (the program carries none).
TEST(ServiceBases, ADialogComponentDrawsItsClassImage) {
  // Two cells of object images, the second a navy square on the mask colour.
  gfx::TBitmap strip(32, 16);
  strip.Canvas().Brush().SetColor(gfx::clFuchsia);
  strip.Canvas().FillRect(gfx::Rect(0, 0, 32, 16));
  strip.Canvas().Brush().SetColor(gfx::clNavy);
  strip.Canvas().FillRect(gfx::Rect(16 + 3, 3, 16 + 13, 13));
  vuzResources().SetObjectImages(strip, true);
  rtl::ScopeGuard none([] { vuzResources().SetObjectImages(gfx::TBitmap(), true); });
  TfrxImageList& images = vuzResources().GetObjectImages();
  const int index = 1;
  ASSERT_EQ(images.Count(), 2);
  const gfx::TBitmap& image = images.Image(index);
  const gfx::TColor mask = images.MaskColor(index);
  auto drawn = [](TfrxDialogComponent& c) {
    auto bitmap = std::make_unique<gfx::TBitmap>(80, 80);
    bitmap->Canvas().Brush().SetColor(gfx::clWhite);
    bitmap->Canvas().FillRect(gfx::Rect(0, 0, 80, 80));
    c.SetLeft(10);
    c.SetTop(20);
    c.Draw(bitmap->Canvas(), 1, 1, 0, 0);
    return bitmap;
  };
  // The image's pixels at box + 6, and how many of them are ink.
  auto shown = [&](const gfx::TBitmap& b, int& ink) {
    int differing = 0;
    ink = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const gfx::TColor p = image.PixelColor(x, y);
        if (p == mask) continue;
        ++ink;
        differing += gfx::ColorToRGB(b.PixelColor(10 + 6 + x, 20 + 6 + y)) != gfx::ColorToRGB(p);
      }
    return differing;
  };
  auto plain = [](const gfx::TBitmap& b) {
    int other = 0;
    const gfx::TColorRef face = gfx::ColorToRGB(gfx::clBtnFace);
    for (int y = 2; y < 26; ++y)
      for (int x = 2; x < 26; ++x) other += gfx::ColorToRGB(b.PixelColor(10 + x, 20 + y)) != face;
    return other;
  };

  TTestDialogIcon icon(nullptr);
  icon.SetName("Icon1");
  EXPECT_EQ(plain(*drawn(icon)), 0) << "not registered";
  vuzObjects().RegisterObject1(&TTestDialogIcon::StaticClass(), nullptr, "", "", 0, -1);
  EXPECT_EQ(plain(*drawn(icon)), 0) << "registered without an image";
  vuzObjects().Unregister(&TTestDialogIcon::StaticClass());
  vuzObjects().RegisterObject1(&TTestDialogIcon::StaticClass(), nullptr, "", "", 0, index);
  const auto registered = drawn(icon);
  vuzObjects().Unregister(&TTestDialogIcon::StaticClass());
  int ink = 0;
  EXPECT_EQ(shown(*registered, ink), 0);
  EXPECT_EQ(ink, 100) << "the navy square";
  // The base class is not registered: its icon stays plain.
  TfrxDialogComponent base(nullptr);
  EXPECT_EQ(plain(*drawn(base)), 0);

  // Without object images the registered class's box stays plain too.
  vuzResources().SetObjectImages(gfx::TBitmap(), true);
  vuzObjects().RegisterObject1(&TTestDialogIcon::StaticClass(), nullptr, "", "", 0, index);
  EXPECT_EQ(plain(*drawn(icon)), 0);
  vuzObjects().Unregister(&TTestDialogIcon::StaticClass());
}

TEST(ServiceBases, CollectionsTravelInsideTheDefinedData) {
  TfrxTestReport report;
  TfrxVariables vars;
  TfrxVariable* v = vars.Add();
  v->SetName("Title");
  v->SetValue(rtl::Variant("'A & B'"));
  // While the template writer writes the report: one long string per item.
  rtl::TMemoryStream s;
  {
    rtl::TWriter w(s);
    report.SetIsWriting(true);
    vuzWriteCollection(vars, w, &report);
    report.SetIsWriting(false);
  }
  TfrxVariables back;
  s.SetPosition(0);
  {
    rtl::TReader r(s);
    vuzReadCollection(back, r, &report);
  }
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.GetItems(0)->Name(), "Title");
  EXPECT_EQ(back.GetItems(0)->Value().AsString(), "'A & B'");
  // Otherwise the standard collection form, with the older high-character coding.
  rtl::TMemoryStream std_;
  {
    rtl::TWriter w(std_);
    v->SetName("x\x01\x50y");
    vuzWriteCollection(vars, w, &report);
  }
  std_.SetPosition(0);
  {
    rtl::TReader r(std_);
    vuzReadCollection(back, r, &report);
  }
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.GetItems(0)->Name(), "x\xD0y");
}

// A file-cached compressor that unpacks two members leaves the first one's "fr*.tmp" in the temporary folder.
TEST(ServiceBases, AFileCachedCompressorLeavesNoTemporaryFileBehind) {
  support::ScratchFolder temp;
  rtl::TMemoryStream packed;
  {
    TfrxGZipCompressor writer(nullptr);
    writer.CreateStream();
    writer.Stream()->WriteBuffer("member", 6);
    writer.Compress(packed);
  }
  {
    TfrxGZipCompressor reader(nullptr);
    reader.IsFR3File = false;
    reader.UseFileCache = true;
    reader.TempDir = temp.Path();
    for (int member = 0; member < 2; ++member) {
      packed.SetPosition(0);
      ASSERT_TRUE(reader.Decompress(packed));
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(temp.Folder()));
}
