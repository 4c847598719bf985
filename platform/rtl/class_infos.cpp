// The reflected classes of the runtime, one block each. TComponent publishes
// Name (never stored by template writers, which write it themselves) and Tag.
#include "platform/rtl/components.h"
#include "platform/rtl/stringlists.h"
#include "platform/rtl/typinfo.h"

namespace rtl {

const TClassInfo& TComponent::StaticClass() {
  // Built once, on the first call, by a function-local static. Name reads the field directly but
  // writes through SetName, so its identifier and uniqueness checks run. Tag is converted to and
  // from int, with 0 as its default.
  static const TClassInfo info =
      TClassBuilder<TComponent>("TComponent", &TPersistent::StaticClass())
          .Property("Name", &TComponent::Name, [](TComponent& c, const AnsiString& v) { c.SetName(v); })
          .OfType("TComponentName")
          .Stored(false)
          .Property(
              "Tag", [](const TComponent& c) { return static_cast<int>(c.Tag); },
              [](TComponent& c, int v) { c.Tag = v; })
          .Default(0)
          .Build();
  return info;
}

const TClassInfo& TCollectionItem::StaticClass() {
  // No published properties of its own: only the name and parent are recorded.
  static const TClassInfo info = TClassBuilder<TCollectionItem>("TCollectionItem", &TPersistent::StaticClass()).Build();
  return info;
}

const TClassInfo& TCollection::StaticClass() {
  static const TClassInfo info = TClassBuilder<TCollection>("TCollection", &TPersistent::StaticClass()).Build();
  return info;
}

const TClassInfo& TStrings::StaticClass() {
  static const TClassInfo info = TClassBuilder<TStrings>("TStrings", &TPersistent::StaticClass()).Build();
  return info;
}

const TClassInfo& TStringList::StaticClass() {
  // The only class here marked Creatable; RegisterClass(const TClassInfo&) returns without
  // registering a class whose info cannot create.
  static const TClassInfo info =
      TClassBuilder<TStringList>("TStringList", &TStrings::StaticClass()).Creatable().Build();
  return info;
}

}  // namespace rtl
