/*
 * Keeps named text styles and stores them as XML. A TfrxStyleItem holds a name, a colour and its
 * own font and frame; TfrxStyles is a collection of items tied to an optional report, and
 * TfrxStyleSheet owns several such sets. Loading clears the target, reads each "item" child into a
 * newly added style through the serializer, then calls Apply so the report's text objects take up
 * the new definitions. Saving writes one "style" element per set with an "item" child per style,
 * and the sheet wraps these in a "stylesheet" root.
 */
#include "report/vuzStyles.h"

#include "platform/rtl/streams.h"
#include "platform/rtl/textcase.h"
#include "report/res/vuzRes.h"
#include "report/vuzClassView.h"
#include "report/vuzXMLSerializer.h"

namespace report {

// ---------------------------------------------------------------- TfrxStyleItem

TfrxStyleItem::TfrxStyleItem(rtl::TCollection* collection)
    : rtl::TCollectionItem(collection), font_(std::make_unique<gfx::TFont>()), frame_(std::make_unique<TfrxFrame>()) {
  // Every new style starts as Arial 10 in the charset held by vuzCharset, whatever it later loads.
  font_->SetName("Arial");
  font_->SetSize(10);
  font_->SetCharset(vuzCharset);
}

TfrxStyleItem::~TfrxStyleItem() = default;

void TfrxStyleItem::SetFrame(const TfrxFrame* f) { frame_->Assign(f); }

void TfrxStyleItem::SetName(const AnsiString& name) {
  // Only an item inside a TfrxStyles checks names; an item with no collection takes any name.
  // Renaming a style to its own name, or to a case variant of it, finds the item itself and is
  // allowed.
  if (auto* styles = dynamic_cast<TfrxStyles*>(Collection()))
    if (TfrxStyleItem* other = styles->Find(name); other && other != this)
      throw rtl::Exception(vuzResources().Get("clDupName"));
  name_ = name;
}

void TfrxStyleItem::Assign(const rtl::TPersistent* source) {
  // Font and frame are assigned into this item's own objects, so the two items never share them.
  if (auto* s = dynamic_cast<const TfrxStyleItem*>(source)) {
    name_ = s->name_;
    color_ = s->color_;
    font_->Assign(*s->font_);
    frame_->Assign(s->frame_.get());
    return;
  }
  rtl::TCollectionItem::Assign(source);
}

void TfrxStyleItem::CreateUniqueName() {
  auto* styles = dynamic_cast<TfrxStyles*>(Collection());
  // Tries Style1, Style2 and so on in order: with Style1 and Style3 taken, n=1 fails and n=2 gives
  // "Style2". Without a collection, Style1 is taken at once.
  for (long long n = 1;; ++n) {
    const AnsiString name = "Style" + rtl::IntToStr(n);
    if (!styles || !styles->Find(name)) {
      name_ = name;
      return;
    }
  }
}

// ---------------------------------------------------------------- TfrxStyles

TfrxStyles::TfrxStyles(TfrxComponent* report)
    : rtl::TCollection(rtl::TCollection::Of<TfrxStyleItem>(), report), report_(report) {}

TfrxStyleItem* TfrxStyles::Find(const AnsiString& name) const {
  for (int i = 0; i < Count(); ++i)
    if (rtl::AnsiSameText(GetItem(i)->Name(), name)) return GetItem(i);
  return nullptr;
}

void TfrxStyles::GetList(rtl::TStrings& list) const {
  list.Clear();
  for (int i = 0; i < Count(); ++i) list.Add(GetItem(i)->Name());
}

void TfrxStyles::Apply() {
  if (!report_) return;
  // Only objects of the text-object class that have a settable "Style" property are touched; a
  // name missing from this set is replaced by an empty one.
  for (TfrxComponent* c : report_->GetAllObjects()) {
    if (!c->IsA("TfrxCustomMemoView")) continue;
    const rtl::TPropInfo* p = c->ClassType().FindProperty("Style");
    if (!p || !p->HasSetter()) continue;
    const AnsiString style = p->GetStr(*c);
    p->SetStr(*c, Find(style) ? style : AnsiString());  // setting it again copies the style
  }
}

void TfrxStyles::LoadFromXMLItem(TfrxXMLItem* item, bool oldXMLFormat) {
  // Cleared first so the set holds only what this element describes.
  Clear();
  name_ = item->GetProp("Name");
  TfrxXMLSerializer serializer(nullptr);
  serializer.OldFormat = oldXMLFormat;
  for (int i = 0; i < item->Count(); ++i)
    if (rtl::AnsiSameText(item->Items(i)->Name, "item")) serializer.XMLToObj(item->Items(i)->Prop, Add());
  // Runs only after every style exists, so each object can find any style of the set.
  Apply();
}

void TfrxStyles::SaveToXMLItem(TfrxXMLItem* item) {
  item->Name = "style";
  item->SetProp("Name", name_);
  TfrxXMLSerializer serializer(nullptr);
  for (int i = 0; i < Count(); ++i) {
    TfrxXMLItem* child = item->Add();
    child->Name = "item";
    child->Prop = serializer.ObjToXML(GetItem(i));
  }
}

void TfrxStyles::LoadFromStream(rtl::TStream& stream) {
  Clear();
  TfrxXMLDocument doc;
  doc.LoadFromStream(stream);
  // Any other root leaves the set empty, because it was cleared above.
  if (rtl::AnsiSameText(doc.Root()->Name, "style")) LoadFromXMLItem(doc.Root(), doc.OldVersion());
}

void TfrxStyles::SaveToStream(rtl::TStream& stream) {
  TfrxXMLDocument doc;
  doc.AutoIndent = true;
  SaveToXMLItem(doc.Root());
  doc.SaveToStream(stream);
}

void TfrxStyles::LoadFromFile(const AnsiString& fileName) {
  rtl::TFileStream f(fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
  LoadFromStream(f);
}

void TfrxStyles::SaveToFile(const AnsiString& fileName) {
  rtl::TMemoryStream m;
  // The document is built in memory first, so an error while building it returns before the file
  // is touched.
  SaveToStream(m);
  m.SaveToFile(fileName);
}

// ---------------------------------------------------------------- TfrxStyleSheet

void TfrxStyleSheet::Delete(int index) {
  // An index out of range is ignored here, whereas GetItems throws for one.
  if (index >= 0 && index < Count()) items_.erase(items_.begin() + index);
}

TfrxStyles* TfrxStyleSheet::Add() {
  // Sets in a sheet have no report, so their Apply returns at once.
  items_.push_back(std::make_unique<TfrxStyles>(nullptr));
  return items_.back().get();
}

int TfrxStyleSheet::IndexOf(const AnsiString& name) const {
  for (int i = 0; i < Count(); ++i)
    if (rtl::AnsiSameText(GetItems(i)->Name(), name)) return i;
  return -1;
}

TfrxStyles* TfrxStyleSheet::Find(const AnsiString& name) const {
  const int i = IndexOf(name);
  return i < 0 ? nullptr : GetItems(i);
}

void TfrxStyleSheet::GetList(rtl::TStrings& list) const {
  list.Clear();
  for (const auto& s : items_) list.Add(s->Name());
}

void TfrxStyleSheet::LoadFromStream(rtl::TStream& stream) {
  Clear();
  TfrxXMLDocument doc;
  doc.LoadFromStream(stream);
  // Any other root leaves the sheet empty, because it was cleared above.
  if (!rtl::AnsiSameText(doc.Root()->Name, "stylesheet")) return;
  for (int i = 0; i < doc.Root()->Count(); ++i)
    if (rtl::AnsiSameText(doc.Root()->Items(i)->Name, "style"))
      Add()->LoadFromXMLItem(doc.Root()->Items(i), doc.OldVersion());
}

void TfrxStyleSheet::SaveToStream(rtl::TStream& stream) {
  TfrxXMLDocument doc;
  doc.AutoIndent = true;
  doc.Root()->Name = "stylesheet";
  for (const auto& s : items_) s->SaveToXMLItem(doc.Root()->Add());
  doc.SaveToStream(stream);
}

void TfrxStyleSheet::LoadFromFile(const AnsiString& fileName) {
  rtl::TFileStream f(fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
  LoadFromStream(f);
}

void TfrxStyleSheet::SaveToFile(const AnsiString& fileName) {
  rtl::TMemoryStream m;
  SaveToStream(m);
  m.SaveToFile(fileName);
}

// ---------------------------------------------------------------- reflection

const rtl::TClassInfo& TfrxStyleItem::StaticClass() {
  // Name is registered with SetName, so a name read into an item of a collection goes through the
  // duplicate check.
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TfrxStyleItem>("TfrxStyleItem", &rtl::TCollectionItem::StaticClass())
          .Factory([](rtl::TComponent*) -> rtl::TObject* { return new TfrxStyleItem(nullptr); })
          .Property("Name", &TfrxStyleItem::Name, &TfrxStyleItem::SetName)
          .Property("Color", &TfrxStyleItem::Color, &TfrxStyleItem::SetColor)
          .OfType("TColor")
          .Property("Font", &TfrxStyleItem::Font, &TfrxStyleItem::SetFont)
          .Property("Frame", &TfrxStyleItem::Frame, &TfrxStyleItem::SetFrame)
          .Build();
  return info;
}

const rtl::TClassInfo& TfrxStyles::StaticClass() {
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TfrxStyles>("TfrxStyles", &rtl::TCollection::StaticClass()).Build();
  return info;
}

}  // namespace report
