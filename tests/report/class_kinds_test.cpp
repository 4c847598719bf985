// The engine and the serializer tell an object's kind by its reflected class
// instead of a dynamic_cast. That holds only while every class's reflected
// ancestry follows its C++ one: checked here for every registered class.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/classes.h"
#include "report/vuzClass.h"
#include "report/vuzClassBands.h"
#include "report/vuzClassMemo.h"
#include "report/vuzClassPage.h"
#include "report/vuzClassReport.h"
#include "report/vuzFastCast.h"
#include "tests/report/model_fixture.h"

using namespace report;

namespace {

struct EngineClasses {
  EngineClasses() { ReportClassesStartup(); }
  ~EngineClasses() { ReportClassesShutdown(); }
};

template <class T>
void ExpectKindAgrees(rtl::TObject& object, const char* kind) {
  const bool byCast = dynamic_cast<T*>(&object) != nullptr;
  const bool byClass = object.ClassType().InheritsFrom(T::StaticClass());
  EXPECT_EQ(byCast, byClass) << "as " << kind;
}

template <class T>
void ExpectFastCastAgrees(rtl::TObject* object, const char* kind) {
  EXPECT_EQ(vuzFastCast<T>(object), dynamic_cast<T*>(object)) << "as " << kind;
}

void ExpectFastCastsAgree(rtl::TObject* object) {
  ExpectFastCastAgrees<rtl::TPersistent>(object, "TPersistent");
  ExpectFastCastAgrees<TfrxComponent>(object, "TfrxComponent");
  ExpectFastCastAgrees<TfrxCustomMemoView>(object, "TfrxCustomMemoView");
  ExpectFastCastAgrees<TfrxBand>(object, "TfrxBand");
  ExpectFastCastAgrees<TWideStrings>(object, "TWideStrings");
}

// A class that declares no class information of its own: it answers with its
// parent's, which the fast cast must not take for more than it says.
class TUnreflectedMemo : public TfrxMemoView {
 public:
  using TfrxMemoView::TfrxMemoView;
};

}  // namespace

TEST(ClassKinds, FastCastAnswersAsTheLanguageCastForEveryObjectAndSubObject) {
  EngineClasses classes;
  TfrxReport report;
  auto* page = new TfrxReportPage(&report);
  auto* band = new TfrxMasterData(page);
  std::vector<std::unique_ptr<rtl::TObject>> objects;
  for (const AnsiString& name : rtl::RegisteredClassNames()) {
    const rtl::TClassEntry* entry = rtl::GetClass(name);
    if (!entry || !entry->create) continue;
    try {
      objects.emplace_back(entry->create(band));
    } catch (const std::exception&) {
      continue;
    }
  }
  objects.push_back(std::make_unique<TUnreflectedMemo>(band));
  objects.push_back(std::make_unique<rtl::TComponent>(nullptr));
  objects.push_back(std::make_unique<rtl::TObject>());
  ASSERT_GT(objects.size(), 30u);
  ExpectFastCastsAgree(nullptr);
  for (const auto& object : objects) {
    if (!object) continue;
    SCOPED_TRACE(object->ClassName());
    ExpectFastCastsAgree(object.get());
    for (const rtl::TPropInfo* p : object->ClassType().Properties()) {
      if (!rtl::IsObjectKind(p->Kind) || !p->HasGetter()) continue;
      SCOPED_TRACE(p->Name);
      try {
        ExpectFastCastsAgree(p->GetObject(*object));
      } catch (const std::exception&) {
      }
    }
  }
}

TEST(ClassKinds, ReflectedAncestryFollowsTheCppOneForEveryRegisteredClass) {
  EngineClasses classes;
  TfrxReport report;
  auto* page = new TfrxReportPage(&report);
  auto* band = new TfrxMasterData(page);
  int checked = 0;
  for (const AnsiString& name : rtl::RegisteredClassNames()) {
    const rtl::TClassEntry* entry = rtl::GetClass(name);
    if (!entry || !entry->create) continue;
    SCOPED_TRACE(name);
    std::unique_ptr<rtl::TObject> object;
    try {
      object.reset(entry->create(band));
    } catch (const std::exception&) {
      continue;  // a class that cannot be made on a band is not met there
    }
    if (!object) continue;
    ExpectKindAgrees<TfrxComponent>(*object, "TfrxComponent");
    ExpectKindAgrees<TfrxBand>(*object, "TfrxBand");
    ExpectKindAgrees<TfrxDataBand>(*object, "TfrxDataBand");
    ExpectKindAgrees<TfrxMasterData>(*object, "TfrxMasterData");
    ExpectKindAgrees<TfrxHeader>(*object, "TfrxHeader");
    ExpectKindAgrees<TfrxFooter>(*object, "TfrxFooter");
    ExpectKindAgrees<TfrxGroupHeader>(*object, "TfrxGroupHeader");
    ExpectKindAgrees<TfrxGroupFooter>(*object, "TfrxGroupFooter");
    ExpectKindAgrees<TfrxCustomMemoView>(*object, "TfrxCustomMemoView");
    ExpectKindAgrees<TfrxReportPage>(*object, "TfrxReportPage");
    // The template reader reaches a dotted attribute's sub-object ("Font.Name",
    // "Frame.Typ") by the same test.
    for (const rtl::TPropInfo* p : object->ClassType().Properties()) {
      if (!rtl::IsObjectKind(p->Kind) || !p->HasGetter()) continue;
      rtl::TObject* sub = nullptr;
      try {
        sub = p->GetObject(*object);
      } catch (const std::exception&) {
        continue;
      }
      if (!sub) continue;
      SCOPED_TRACE(p->Name);
      ExpectKindAgrees<rtl::TPersistent>(*sub, "TPersistent");
    }
    // The object made answers with the class it was registered as.
    if (entry->info) {
      EXPECT_TRUE(object->ClassType().InheritsFrom(*entry->info));
    }
    ++checked;
  }
  // Views, bands, pages, datasets, dialog controls and the rest.
  EXPECT_GT(checked, 30);
}
