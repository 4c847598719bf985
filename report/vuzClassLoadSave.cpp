// The class model's copying, loading and saving: every report object goes
// to and from its stored form through the serializer, which lives beside
// this unit and knows the class model, so the class model needs none of it.
#include "platform/rtl/scope_guard.h"
#include "report/vuzClass.h"
#include "report/vuzClassServices.h"
#include "report/vuzStoredProperties.h"
#include "report/vuzXMLSerializer.h"

namespace report {

// ---- copying, loading, saving

void TfrxComponent::Assign(const rtl::TPersistent* source) {
  auto* from = const_cast<TfrxComponent*>(dynamic_cast<const TfrxComponent*>(source));
  if (!from) return;
  if (!TfrxStoredProperties::CopiesDirectly(from, this)) {
    AssignThroughXML(from);
    return;
  }
  // Taken before Clear, which may free the source (one of this object's children).
  const TfrxStoredProperties values(from);
  ReadWith(nullptr, [&](TfrxXMLSerializer& reader) { values.ApplyTo(this, reader); });
}

void TfrxComponent::AssignThroughXML(const TfrxComponent* source) {
  if (!source) return;
  rtl::TMemoryStream stream;
  const_cast<TfrxComponent*>(source)->SaveToStream(stream, false, true, false);
  stream.SetPosition(0);
  LoadFromStream(stream);
}

void TfrxComponent::AssignAll(TfrxComponent* source, bool streaming) {
  if (!source) return;
  rtl::TMemoryStream stream;
  source->SaveToStream(stream, true, true, streaming);
  stream.SetPosition(0);
  LoadFromStream(stream);
}

void TfrxComponent::LoadFromStream(rtl::TStream& stream) {
  ReadWith(&stream, [this](TfrxXMLSerializer& reader) { reader.ReadRootComponent(this, nullptr); });
}

void TfrxComponent::ReadWith(rtl::TStream* stream, const std::function<void(TfrxXMLSerializer&)>& read) {
  Clear();
  TfrxReportServices* services = GetReportServices();
  TfrxXMLSerializer serializer(stream);
  if (services) {
    services->SetActiveSerializer(&serializer);
    serializer.SetOwner(GetReport());
  }
  rtl::ScopeGuard finish([&] {
    if (services) services->SetActiveSerializer(nullptr);
  });
  try {
    read(serializer);
  } catch (...) {
    if (services) services->Errors().AddStrings(serializer.Errors());
    if (!services || !services->EngineThreadSafe()) throw;
    return;
  }
  if (services) services->Errors().AddStrings(serializer.Errors());
}

void TfrxComponent::SaveToStream(rtl::TStream& stream, bool saveChildren, bool saveDefaultValues, bool useGetAncestor) {
  TfrxXMLSerializer serializer(&stream);
  serializer.SetOwner(GetReport());
  serializer.SerializeDefaultValues = saveDefaultValues;
  if (TfrxReportServices* services = dynamic_cast<TfrxReportServices*>(this))
    serializer.OnGetAncestor = [services](const rtl::TComponent& object) { return services->FindAncestor(object); };
  serializer.WriteRootComponent(this, saveChildren, nullptr, useGetAncestor);
}

AnsiString TfrxComponent::StoredAttributes() {
  rtl::TMemoryStream stream;
  {
    TfrxXMLSerializer serializer(&stream);
    serializer.WriteComponent(this);
  }
  AnsiString written(stream.Memory(), static_cast<std::size_t>(stream.Size()));
  AnsiString s;
  if (auto blank = written.find(' '); blank != AnsiString::npos) {
    s = written.substr(blank + 1);
    s.resize(s.size() >= 2 ? s.size() - 2 : 0);  // the closing "/>"
  }
  return s;
}

}  // namespace report
