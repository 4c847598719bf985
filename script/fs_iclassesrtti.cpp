/*
 * Binds the platform's basic classes to scripts: TObject, TPersistent, TCollection, TList,
 * TStrings, TStringList, the streams, TComponent and the script XML classes. The TFunctions
 * constructor registers constants, enums, classes and members, and routes every member through
 * three lambdas to CallMethod, GetProp and SetProp. Those dispatch first on the class the member
 * was registered on, then on its upper-case name. Objects that scripts put into lists are recorded
 * per list handle in one shared table behind a mutex. Reading such an object back after the script
 * has freed it raises an error instead of handing out its address. The module joins the binding
 * list through fsClassesRTTIStartup and leaves through fsClassesRTTIShutdown.
 */
#include "script/fs_iclassesrtti.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "platform/rtl/classes.h"
#include "platform/rtl/components.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/object_handles.h"
#include "platform/rtl/stringlists.h"
#include "platform/rtl/textcase.h"
#include "script/fs_ibindings.h"
#include "script/fs_xml.h"

namespace script {

using namespace rtl::literals;

// TList and TStream are host classes over runtime types. CallMethod, GetProp and SetProp tell
// classes apart by comparing the addresses these functions return.
TClass fsListClass() { return fsHostClass<rtl::TList>("TList", &rtl::TObject::StaticClass()); }
TClass fsStreamClass() { return fsHostClass<TfsStreamObject>("TStream", &rtl::TObject::StaticClass()); }
// There is no TFileStream host object; at run time it is a TfsStreamObject. This function-local
// static class info exists only to give scripts a distinct class whose parent is the TStream
// class.
TClass fsFileStreamClass() {
  static const rtl::TClassInfo info("TFileStream", fsStreamClass());
  return &info;
}
// The same holds for TMemoryStream: one static info under fsStreamClass(), and its address selects
// the memory-stream branch of CallMethod.
TClass fsMemoryStreamClass() {
  static const rtl::TClassInfo info("TMemoryStream", fsStreamClass());
  return &info;
}
TClass fsXMLItemClass() { return fsHostClass<TfsXMLItem>("TfsXMLItem", &rtl::TObject::StaticClass()); }
TClass fsXMLDocumentClass() { return fsHostClass<TfsXMLDocument>("TfsXMLDocument", &rtl::TObject::StaticClass()); }

namespace fs_iclassesrtti {

namespace {

// A TStrings made as itself: the runtime's string list, under the name of
// the class scripts asked for (its members are those of TStrings).
class TfsStrings : public rtl::TStringList {
 public:
  // The object is a full runtime string list, but ClassName answers TStrings, matching the class
  // the script created.
  AnsiString ClassName() const override { return "TStrings"; }
};

// A new object of the class TObject.Create (or TComponent.Create) was called
// on. A class the platform has no object of is refused: an object of another
// class would fail at its first member with a typecast error.
rtl::TObject* CreateByName(const AnsiString& name, rtl::TComponent* owner) {
  // Order matters. Registered factories come first, so a host can supply any name, even a built-in
  // one. Next come the fixed names, compared without regard to case, then the runtime's class
  // registry, and TComponent only after the registry. Example: TStream.Create makes a memory
  // stream wrapped under the name TStream. An unknown name such as TFoo raises EInvalidOperation.
  if (rtl::TObject* made = fsCreateByFactory(name, owner)) return made;
  if (rtl::SameText(name, "TObject")) return new rtl::TObject;
  if (rtl::SameText(name, "TPersistent")) return new rtl::TPersistent;
  // An empty collection of plain TCollectionItem items. The item below is made without any
  // collection.
  if (rtl::SameText(name, "TCollection")) return new rtl::TCollection(rtl::TCollection::Of<rtl::TCollectionItem>());
  if (rtl::SameText(name, "TCollectionItem")) return new rtl::TCollectionItem(nullptr);
  if (rtl::SameText(name, "TList")) return new rtl::TList;
  if (rtl::SameText(name, "TStrings")) return new TfsStrings;
  if (rtl::SameText(name, "TStringList")) return new rtl::TStringList;
  if (rtl::SameText(name, "TMemoryStream")) return new TfsStreamObject(std::make_unique<rtl::TMemoryStream>());
  if (rtl::SameText(name, "TStream")) return new TfsStreamObject(std::make_unique<rtl::TMemoryStream>(), "TStream");
  if (rtl::SameText(name, "TfsXMLItem")) return new TfsXMLItem;
  if (rtl::SameText(name, "TfsXMLDocument")) return new TfsXMLDocument;
  // A registered class is created with the given owner, which is nil when the call came through
  // TObject.Create.
  if (const rtl::TClassEntry* entry = rtl::GetClass(name)) return entry->create(owner);
  if (rtl::SameText(name, "TComponent")) return new rtl::TComponent(owner);
  throw rtl::EInvalidOperation("Объект класса "_cp + name + " здесь создать нельзя"_cp);
}

// The objects scripts stored in each list (TList items, TStrings objects), by
// the list's handle. A list keeps only an object's address, and the script
// may free the object while the list still holds it.
struct TStoredObjects {
  // Guards byList, since every list in every script shares this one table.
  std::mutex lock;
  // Maps a list's object handle to the addresses of the objects scripts stored in it.
  std::unordered_map<std::int32_t, std::unordered_set<const void*>> byList;
  // The map size at which entries of lists that no longer exist are swept out.
  std::size_t sweepAt = 256;
};
TStoredObjects& StoredObjects() {
  static TStoredObjects stored;
  return stored;
}

// The object of a script value, noted as stored in the list.
rtl::TObject* StoreIn(rtl::TObject& list, const Variant& value) {
  rtl::TObject* object = fsVariantToObject(value);
  if (!object) return nullptr;
  // The entry is keyed by the list's handle, the same key StoredObject later looks up with Find.
  const std::int32_t handle = rtl::ObjectHandles::HandleOf<rtl::TObject>(&list);
  TStoredObjects& s = StoredObjects();
  std::lock_guard guard(s.lock);
  // Lists that are gone leave their entries behind: swept out as the map grows.
  if (s.byList.size() >= s.sweepAt) {
    // Drops every entry whose list handle is no longer valid.
    std::erase_if(s.byList, [](const auto& entry) { return !rtl::ObjectHandles::IsValid(entry.first); });
    // The next sweep waits until the map doubles from what survived, but never below 256. Example:
    // 300 live lists after a sweep put the next sweep at 600.
    s.sweepAt = std::max<std::size_t>(256, 2 * s.byList.size());
  }
  // A set, so adding the same object to a list many times records it once. Removing or deleting it
  // from the list leaves the record in place.
  s.byList[handle].insert(object);
  return object;
}

// An object read from a list, as a script value. What a script stored came
// from a handle, so it keeps one for as long as it lives: one without a
// handle was freed since, and giving its address a new handle would hand the
// script freed memory. What the host put in a list is its to keep alive.
Variant StoredObject(rtl::TObject& list, rtl::TObject* object) {
  // A nil item becomes a nil script value.
  if (!object) return fsObjectToVariant(nullptr);
  // An object that still has a handle is alive, and the script gets that same handle back.
  if (const std::int32_t handle = rtl::ObjectHandles::Find(object)) return Variant(handle);
  {
    TStoredObjects& s = StoredObjects();
    std::lock_guard guard(s.lock);
    // Looks the list up with Find, so a list that never received a script-stored object has no
    // entry. If the object has no handle but is recorded for this list, the script freed it, and
    // reading it raises EInvalidPointer.
    const auto stored = s.byList.find(rtl::ObjectHandles::Find(&list));
    if (stored != s.byList.end() && stored->second.count(object))
      throw rtl::EInvalidPointer("Список "_cp + list.ClassName() + " содержит уже освобождённый объект"_cp);
  }
  // Not recorded, so the host put it in the list; it becomes a script value as it is.
  return fsObjectToVariant(object);
}

// Reads up to count bytes into a text; the count is clamped to what the
// stream still holds, so a negative or huge count allocates nothing.
AnsiString ReadText(rtl::TStream& stream, std::int64_t count) {
  // Example: size 10, position 7, count 5 gives left 3, so 3 bytes are read. A count of -1 becomes
  // 0: an empty text, and Read is not called. The buffer is then cut to the byte count Read
  // reports.
  const std::int64_t left = std::max<std::int64_t>(0, stream.Size() - stream.Position());
  count = std::clamp<std::int64_t>(count, 0, left);
  AnsiString buffer(static_cast<std::size_t>(count), '\0');
  const std::int64_t read = count > 0 ? stream.Read(buffer.data(), count) : 0;
  buffer.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, read)));
  return buffer;
}

}  // namespace

// Each lambda captures this module, so every member registered below calls back into CallMethod,
// GetProp or SetProp with the class it was registered on.
TFunctions::TFunctions(TfsScript* script) : TfsRTTIModule(script) {
  TfsScript& s = *script;
  auto method = [this](rtl::TObject* instance, TClass classType, const AnsiString& name, TfsMethodHelper* caller) {
    return CallMethod(instance, classType, name, caller);
  };
  auto getter = [this](rtl::TObject* instance, TClass classType, const AnsiString& name) {
    return GetProp(instance, classType, name);
  };
  auto setter = [this](rtl::TObject* instance, TClass classType, const AnsiString& name, const Variant& value) {
    SetProp(instance, classType, name, value);
  };

  // File-mode and seek-origin names become Integer script constants. The TFileStream constructor
  // later masks the mode to 16 bits, and Seek accepts only origins 0 to 2.
  for (const auto& [name, value] : {std::pair{"fmCreate", 0xFFFF},
                                    {"fmOpenRead", 0},
                                    {"fmOpenWrite", 1},
                                    {"fmOpenReadWrite", 2},
                                    {"fmShareExclusive", 16},
                                    {"fmShareDenyWrite", 32},
                                    {"fmShareDenyNone", 64},
                                    {"soFromBeginning", 0},
                                    {"soFromCurrent", 1},
                                    {"soFromEnd", 2}})
    s.AddConst(name, "Integer", Variant(value));
  // The enum's order gives its values: dupIgnore 0, dupAccept 1, dupError 2. SetProp clamps
  // Duplicates to this range.
  s.AddEnum("TDuplicates", "dupIgnore, dupAccept, dupError");
  s.AddEnum("TPrinterOrientation", "poPortrait, poLandscape");

  // Each block adds members only when AddClass returned a class variable. The second argument
  // names the parent class, so members registered on TObject are also reached from the classes
  // below it.
  if (TfsClassVariable* c = s.AddClass(&rtl::TObject::StaticClass(), "")) {
    c->AddConstructor("constructor Create", method);
    c->AddMethod("procedure Free", method);
    c->AddMethod("function ClassName: String", method);
  }
  if (TfsClassVariable* c = s.AddClass(&rtl::TPersistent::StaticClass(), "TObject"))
    c->AddMethod("procedure Assign(Source: TPersistent)", method);
  s.AddClass(&rtl::TCollectionItem::StaticClass(), "TPersistent");
  if (TfsClassVariable* c = s.AddClass(&rtl::TCollection::StaticClass(), "TPersistent")) {
    c->AddMethod("procedure Clear", method);
    c->AddProperty("Count", "Integer", getter);
    c->AddDefaultProperty("Items", "Integer", "TCollectionItem", method, true);
  }
  // Add, Insert and the Items setter pass their object through StoreIn so it is recorded for the
  // list. IndexOf and Remove only compare addresses.
  if (TfsClassVariable* c = s.AddClass(fsListClass(), "TObject")) {
    for (const char* d : {"function Add(Item: TObject): Integer", "procedure Clear", "procedure Delete(Index: Integer)",
                          "function IndexOf(Item: TObject): Integer", "procedure Insert(Index: Integer; Item: TObject)",
                          "function Remove(Item: TObject): Integer"})
      c->AddMethod(d, method);
    c->AddProperty("Count", "Integer", getter);
    c->AddDefaultProperty("Items", "Integer", "TObject", method);
  }
  // TStrings has its own constructor so that TStrings.Create and TStringList.Create both reach
  // CreateByName with the class actually named.
  if (TfsClassVariable* c = s.AddClass(&rtl::TStrings::StaticClass(), "TPersistent")) {
    c->AddConstructor("constructor Create", method);
    for (const char* d :
         {"function Add(const S: string): Integer", "function AddObject(const S: string; AObject: TObject): Integer",
          "procedure Clear", "procedure Delete(Index: Integer)", "function IndexOf(const S: string): Integer",
          "function IndexOfName(const Name: string): Integer", "function IndexOfObject(AObject: TObject): Integer",
          "procedure Insert(Index: Integer; const S: string)",
          "procedure InsertObject(Index: Integer; const S: string; AObject: TObject)",
          "procedure LoadFromFile(const FileName: string)", "procedure LoadFromStream(Stream: TStream)",
          "procedure SaveToFile(const FileName: string)", "procedure Move(CurIndex, NewIndex: Integer)",
          "procedure SaveToStream(Stream: TStream)"})
      c->AddMethod(d, method);
    c->AddProperty("CommaText", "string", getter, setter);
    c->AddProperty("Count", "Integer", getter);
    c->AddIndexProperty("Names", "Integer", "string", method, true);
    c->AddIndexProperty("Objects", "Integer", "TObject", method);
    c->AddIndexProperty("Values", "String", "string", method);
    c->AddDefaultProperty("Strings", "Integer", "string", method);
    c->AddProperty("Text", "string", getter, setter);
  }
  if (TfsClassVariable* c = s.AddClass(&rtl::TStringList::StaticClass(), "TStrings")) {
    c->AddMethod("function Find(s: String; var Index: Integer): Boolean", method);
    c->AddMethod("procedure Sort", method);
    c->AddProperty("Duplicates", "TDuplicates", getter, setter);
    c->AddProperty("Sorted", "Boolean", getter, setter);
  }
  // Read hands its text back through the var parameter Buffer. Position and Size are Longint, so
  // offsets reach scripts as 32-bit values.
  if (TfsClassVariable* c = s.AddClass(fsStreamClass(), "TObject")) {
    for (const char* d : {"function Read(var Buffer: string; Count: Longint): Longint",
                          "function Write(Buffer: string; Count: Longint): Longint",
                          "function Seek(Offset: Longint; Origin: Word): Longint",
                          "function CopyFrom(Source: TStream; Count: Longint): Longint"})
      c->AddMethod(d, method);
    c->AddProperty("Position", "Longint", getter, setter);
    c->AddProperty("Size", "Longint", getter);
  }
  // Only a constructor is added; Read, Write, Seek and the properties come from TStream.
  if (TfsClassVariable* c = s.AddClass(fsFileStreamClass(), "TStream"))
    c->AddConstructor("constructor Create(Filename: String; Mode: Word)", method);
  if (TfsClassVariable* c = s.AddClass(fsMemoryStreamClass(), "TStream")) {
    for (const char* d :
         {"procedure Clear", "procedure LoadFromStream(Stream: TStream)", "procedure LoadFromFile(Filename: String)",
          "procedure SaveToStream(Stream: TStream)", "procedure SaveToFile(Filename: String)"})
      c->AddMethod(d, method);
  }
  // TComponent.Create takes an owner; TObject.Create always passes nil.
  if (TfsClassVariable* c = s.AddClass(&rtl::TComponent::StaticClass(), "TPersistent")) {
    c->AddConstructor("constructor Create(AOwner: TComponent)", method);
    c->AddProperty("Owner", "TComponent", getter);
  }
  // Data is a plain integer the script may set freely. Parent and Root are read-only object
  // references.
  if (TfsClassVariable* c = s.AddClass(fsXMLItemClass(), "TObject")) {
    c->AddConstructor("constructor Create", method);
    for (const char* d : {"procedure AddItem(Item: TfsXMLItem)", "procedure Clear",
                          "procedure InsertItem(Index: Integer; Item: TfsXMLItem)", "function Add: TfsXMLItem",
                          "function Find(const Name: String): Integer",
                          "function FindItem(const Name: String): TfsXMLItem", "function Root: TfsXMLItem"})
      c->AddMethod(d, method);
    c->AddProperty("Data", "Integer", getter, setter);
    c->AddProperty("Count", "Integer", getter);
    c->AddDefaultProperty("Items", "Integer", "TfsXMLItem", method, true);
    c->AddIndexProperty("Prop", "String", "String", method);
    c->AddProperty("Name", "String", getter, setter);
    c->AddProperty("Parent", "TfsXMLItem", getter);
    c->AddProperty("Text", "String", getter, setter);
  }
  if (TfsClassVariable* c = s.AddClass(fsXMLDocumentClass(), "TObject")) {
    c->AddConstructor("constructor Create", method);
    for (const char* d :
         {"procedure SaveToStream(Stream: TStream)", "procedure LoadFromStream(Stream: TStream)",
          "procedure SaveToFile(const FileName: String)", "procedure LoadFromFile(const FileName: String)"})
      c->AddMethod(d, method);
    c->AddProperty("Root", "TfsXMLItem", getter);
  }
}

// Members that return nothing fall through to result, which is 0. Arguments are read only by the
// branch that needs them, through the lambdas. needStream raises EInvalidPointer when the value
// holds no stream.
Variant TFunctions::CallMethod(rtl::TObject* instance, TClass classType, const AnsiString& name,
                               TfsMethodHelper* caller) {
  Variant result(0);
  auto arg = [caller](int i) { return fsArg(caller, i); };
  auto text = [caller](int i) { return fsArgText(caller, i); };
  auto integer = [caller](int i) { return fsArgInt(caller, i); };
  auto needStream = [](const Variant& v) -> rtl::TStream& {
    rtl::TStream* stream = fsStreamOf(v);
    if (!stream) throw rtl::EInvalidPointer("Ожидался поток (TStream)"_cp);
    return *stream;
  };

  if (classType == &rtl::TObject::StaticClass()) {
    // fsCalledOn supplies the class named in the script call. That class's name picks what
    // CreateByName makes, and the new object is created without an owner.
    if (name == "CREATE") return fsObjectToVariant(CreateByName(fsCalledOn(caller, classType)->Name(), nullptr));
    // Falls through and returns 0.
    if (name == "FREE") fsFreeScriptMade(instance);
    if (name == "CLASSNAME") return Variant(instance ? instance->ClassName() : AnsiString());
  } else if (classType == &rtl::TPersistent::StaticClass()) {
    // The source may be nil (fsAs), but the target must be a persistent object (fsNeed).
    if (name == "ASSIGN") fsNeed<rtl::TPersistent>(instance).Assign(fsAs<rtl::TPersistent>(arg(0)));
  } else if (classType == &rtl::TCollection::StaticClass()) {
    auto& c = fsNeed<rtl::TCollection>(instance);
    if (name == "CLEAR") c.Clear();
    // The index arrives clamped to the 32-bit range by fsArgInt.
    if (name == "ITEMS.GET") return fsObjectToVariant(c.Items(integer(0)));
  } else if (classType == fsListClass()) {
    auto& l = fsNeed<rtl::TList>(instance);
    // The object is recorded before it enters the list, so a later read of the same slot can
    // recognise it once it is freed.
    if (name == "ADD") return Variant(l.Add(StoreIn(l, arg(0))));
    if (name == "CLEAR") l.Clear();
    if (name == "DELETE") l.Delete(integer(0));
    if (name == "INDEXOF") return Variant(l.IndexOf(fsVariantToObject(arg(0))));
    if (name == "INSERT") l.Insert(integer(0), StoreIn(l, arg(1)));
    if (name == "REMOVE") return Variant(l.Remove(fsVariantToObject(arg(0))));
    // Items are untyped pointers in the list, read back as objects through StoredObject's check.
    if (name == "ITEMS.GET") return StoredObject(l, static_cast<rtl::TObject*>(l.Items(integer(0))));
    if (name == "ITEMS.SET") l.SetItems(integer(0), StoreIn(l, arg(1)));
  } else if (classType == &rtl::TStrings::StaticClass()) {
    // CREATE is tested before fsNeed, because a constructor call has no instance yet.
    if (name == "CREATE") return fsObjectToVariant(CreateByName(fsCalledOn(caller, classType)->Name(), nullptr));
    auto& l = fsNeed<rtl::TStrings>(instance);
    if (name == "ADD") return Variant(l.Add(text(0)));
    // Objects attached to strings are recorded like TList items, and OBJECTS.GET reads them back
    // through the same check.
    if (name == "ADDOBJECT") return Variant(l.AddObject(text(0), StoreIn(l, arg(1))));
    if (name == "CLEAR") l.Clear();
    if (name == "DELETE") l.Delete(integer(0));
    if (name == "INDEXOF") return Variant(l.IndexOf(text(0)));
    if (name == "INDEXOFNAME") return Variant(l.IndexOfName(text(0)));
    if (name == "INDEXOFOBJECT") return Variant(l.IndexOfObject(fsVariantToObject(arg(0))));
    if (name == "INSERT") l.Insert(integer(0), text(1));
    if (name == "INSERTOBJECT") l.InsertObject(integer(0), text(1), StoreIn(l, arg(2)));
    if (name == "LOADFROMFILE") l.LoadFromFile(text(0));
    if (name == "LOADFROMSTREAM") l.LoadFromStream(needStream(arg(0)));
    if (name == "SAVETOFILE") l.SaveToFile(text(0));
    if (name == "MOVE") l.Move(integer(0), integer(1));
    if (name == "SAVETOSTREAM") l.SaveToStream(needStream(arg(0)));
    if (name == "NAMES.GET") return Variant(l.Names(integer(0)));
    if (name == "OBJECTS.GET") return StoredObject(l, l.Objects(integer(0)));
    if (name == "OBJECTS.SET") l.SetObjects(integer(0), StoreIn(l, arg(1)));
    if (name == "VALUES.GET") return Variant(l.Values(text(0)));
    if (name == "VALUES.SET") l.SetValues(text(0), text(1));
    if (name == "STRINGS.GET") return Variant(l.Strings(integer(0)));
    if (name == "STRINGS.SET") l.SetStrings(integer(0), text(1));
  } else if (classType == &rtl::TStringList::StaticClass()) {
    auto& l = fsNeed<rtl::TStringList>(instance);
    // Argument 1 is a var parameter: the position is written back whether or not the string was
    // found, and the result says whether it was.
    if (name == "FIND") {
      int index = 0;
      const bool found = l.Find(text(0), index);
      caller->SetVParam(1, Variant(index));
      return Variant(found);
    }
    if (name == "SORT") l.Sort();
  } else if (classType == fsStreamClass()) {
    rtl::TStream& stream = fsNeed<TfsStreamObject>(instance).Stream();
    if (name == "READ") {
      // Argument 1 is the count. The text read is written back to argument 0, and the result is
      // the number of bytes actually read.
      const AnsiString buffer = ReadText(stream, fsArg(caller, 1).AsInt64());
      caller->SetVParam(0, Variant(buffer));
      return Variant(static_cast<std::int32_t>(buffer.size()));
    }
    if (name == "WRITE") {
      // Never more than the text holds, never a negative count.
      const AnsiString buffer = text(0);
      // Example: Write('abc', 10) writes 3 bytes, and Write('abc', -1) writes none.
      const auto count =
          std::clamp<std::int64_t>(fsArg(caller, 1).AsInt64(), 0, static_cast<std::int64_t>(buffer.size()));
      return Variant(static_cast<std::int32_t>(stream.Write(buffer.data(), count)));
    }
    if (name == "SEEK") {
      // An origin outside 0 to 2 raises EStreamError before any seek. The offset is read as 64
      // bits, and the new position is returned as a 32-bit value.
      const std::int32_t origin = integer(1);
      if (origin < 0 || origin > 2)
        throw rtl::EStreamError("Seek: недопустимое начало отсчёта "_cp + rtl::IntToStr(origin));
      return Variant(static_cast<std::int32_t>(stream.Seek(fsArg(caller, 0).AsInt64(), rtl::TSeekOrigin(origin))));
    }
    // A negative count becomes 0 before the copy.
    if (name == "COPYFROM") return Variant(stream.CopyFrom(needStream(arg(0)), std::max<std::int64_t>(0, integer(1))));
  } else if (classType == fsFileStreamClass()) {
    // The mode keeps only its low 16 bits, so fmCreate (0xFFFF) passes unchanged. The file stream
    // is owned by the new holder.
    if (name == "CREATE")
      return fsObjectToVariant(
          new TfsStreamObject(std::make_unique<rtl::TFileStream>(text(0), static_cast<unsigned>(integer(1)) & 0xFFFF)));
  } else if (classType == fsMemoryStreamClass()) {
    // The memory members need a TMemoryStream inside the holder. TStream.Create also makes one, so
    // such a stream passes this check, while a holder around any other stream raises the
    // invalid-cast error.
    auto* memory = dynamic_cast<rtl::TMemoryStream*>(&fsNeed<TfsStreamObject>(instance).Stream());
    if (!memory) throw rtl::EInvalidCast(fsInvalidCastText());
    if (name == "CLEAR") memory->Clear();
    if (name == "LOADFROMSTREAM") memory->LoadFromStream(needStream(arg(0)));
    if (name == "LOADFROMFILE") memory->LoadFromFile(text(0));
    if (name == "SAVETOSTREAM") memory->SaveToStream(needStream(arg(0)));
    if (name == "SAVETOFILE") memory->SaveToFile(text(0));
  } else if (classType == &rtl::TComponent::StaticClass()) {
    // The owner argument may be nil, but a value holding something other than a component raises.
    if (name == "CREATE")
      return fsObjectToVariant(CreateByName(fsCalledOn(caller, classType)->Name(), fsAs<rtl::TComponent>(arg(0))));
  } else if (classType == fsXMLItemClass()) {
    // An XML item made by a script has no parent. AddItem and InsertItem take an existing item,
    // which may be nil.
    if (name == "CREATE") return fsObjectToVariant(new TfsXMLItem);
    auto& item = fsNeed<TfsXMLItem>(instance);
    if (name == "ADDITEM") item.AddItem(fsAs<TfsXMLItem>(arg(0)));
    if (name == "CLEAR") item.Clear();
    if (name == "INSERTITEM") item.InsertItem(integer(0), fsAs<TfsXMLItem>(arg(1)));
    if (name == "ADD") return fsObjectToVariant(item.Add());
    if (name == "FIND") return Variant(item.Find(text(0)));
    if (name == "FINDITEM") return fsObjectToVariant(item.FindItem(text(0)));
    if (name == "ROOT") return fsObjectToVariant(item.Root());
    // Items, Find and Prop pass through to the XML item without further checks here.
    if (name == "ITEMS.GET") return fsObjectToVariant(item.Items(integer(0)));
    if (name == "PROP.GET") return Variant(item.GetProp(text(0)));
    if (name == "PROP.SET") item.SetProp(text(0), text(1));
  } else if (classType == fsXMLDocumentClass()) {
    // CREATE is checked before fsNeed for the same reason as in the other classes: there is no
    // instance yet.
    if (name == "CREATE") return fsObjectToVariant(new TfsXMLDocument);
    auto& doc = fsNeed<TfsXMLDocument>(instance);
    if (name == "SAVETOSTREAM") doc.SaveToStream(needStream(arg(0)));
    if (name == "LOADFROMSTREAM") doc.LoadFromStream(needStream(arg(0)));
    if (name == "SAVETOFILE") doc.SaveToFile(text(0));
    if (name == "LOADFROMFILE") doc.LoadFromFile(text(0));
  }
  return result;
}

// Dispatches the same way as CallMethod. An unknown name, or a class with no properties here,
// gives 0.
Variant TFunctions::GetProp(rtl::TObject* instance, TClass classType, const AnsiString& name) {
  if (classType == &rtl::TCollection::StaticClass()) {
    if (name == "COUNT") return Variant(fsNeed<rtl::TCollection>(instance).Count());
  } else if (classType == fsListClass()) {
    if (name == "COUNT") return Variant(fsNeed<rtl::TList>(instance).Count());
  } else if (classType == &rtl::TStrings::StaticClass()) {
    auto& l = fsNeed<rtl::TStrings>(instance);
    if (name == "COMMATEXT") return Variant(l.CommaText());
    if (name == "COUNT") return Variant(l.Count());
    if (name == "TEXT") return Variant(l.Text());
  } else if (classType == &rtl::TStringList::StaticClass()) {
    auto& l = fsNeed<rtl::TStringList>(instance);
    // Duplicates is returned as its enum ordinal.
    if (name == "DUPLICATES") return Variant(static_cast<std::int32_t>(l.Duplicates));
    if (name == "SORTED") return Variant(l.Sorted());
  } else if (classType == fsStreamClass()) {
    rtl::TStream& stream = fsNeed<TfsStreamObject>(instance).Stream();
    // Position and Size are narrowed to 32 bits for the Longint script properties.
    if (name == "POSITION") return Variant(static_cast<std::int32_t>(stream.Position()));
    if (name == "SIZE") return Variant(static_cast<std::int32_t>(stream.Size()));
  } else if (classType == &rtl::TComponent::StaticClass()) {
    // Owner may be nil and is returned as a nil script value.
    if (name == "OWNER") return fsObjectToVariant(fsNeed<rtl::TComponent>(instance).Owner());
  } else if (classType == fsXMLItemClass()) {
    auto& item = fsNeed<TfsXMLItem>(instance);
    if (name == "DATA") return Variant(item.Data);
    if (name == "COUNT") return Variant(item.Count());
    if (name == "NAME") return Variant(item.Name);
    if (name == "PARENT") return fsObjectToVariant(item.Parent());
    if (name == "TEXT") return Variant(item.Text);
  } else if (classType == fsXMLDocumentClass()) {
    if (name == "ROOT") return fsObjectToVariant(fsNeed<TfsXMLDocument>(instance).Root());
  }
  return Variant(0);
}

// Unknown names, and classes without writable properties here, are ignored.
void TFunctions::SetProp(rtl::TObject* instance, TClass classType, const AnsiString& name, const Variant& value) {
  if (classType == &rtl::TStrings::StaticClass()) {
    auto& l = fsNeed<rtl::TStrings>(instance);
    if (name == "COMMATEXT") l.SetCommaText(value.AsString());
    if (name == "TEXT") l.SetText(value.AsString());
  } else if (classType == &rtl::TStringList::StaticClass()) {
    auto& l = fsNeed<rtl::TStringList>(instance);
    // A value outside 0 to 2 is clamped: 5 becomes dupError and -1 becomes dupIgnore.
    if (name == "DUPLICATES") l.Duplicates = static_cast<rtl::TDuplicates>(std::clamp(value.AsInteger(), 0, 2));
    if (name == "SORTED") l.SetSorted(value.AsBoolean());
  } else if (classType == fsStreamClass()) {
    // The new position is read as a 64-bit value, though the getter reports 32 bits.
    if (name == "POSITION") fsNeed<TfsStreamObject>(instance).Stream().SetPosition(value.AsInt64());
  } else if (classType == fsXMLItemClass()) {
    auto& item = fsNeed<TfsXMLItem>(instance);
    if (name == "DATA") item.Data = value.AsInteger();
    if (name == "NAME") item.Name = value.AsString();
    if (name == "TEXT") item.Text = value.AsString();
  }
}

}  // namespace fs_iclassesrtti

namespace {
// The address of this factory identifies the module in the binding list, so startup and shutdown
// both pass this same function.
TfsRTTIModule* MakeClassesRTTI(TfsScript* script) { return new fs_iclassesrtti::TFunctions(script); }
}  // namespace

// fsAddBindingModule counts each call, so the module stays listed until as many shutdown calls
// have been made as startup calls.
void fsClassesRTTIStartup() { fsAddBindingModule(&MakeClassesRTTI); }
void fsClassesRTTIShutdown() { fsRemoveBindingModule(&MakeClassesRTTI); }

}  // namespace script
