#include "platform/rtl/classes.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/rtl/textcase.h"

namespace rtl {
namespace {

struct Registry {
  std::mutex m;
  std::deque<TClassEntry> entries;  // a deque keeps entries in place as it grows
  // Each entry by its name as registered: names are nearly always asked for
  // as written, and a prepared page asks once per object. Names equal
  // without regard to case are refused, so a hit is the one entry the scan
  // would find.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, TClassEntry*, NameHash, std::equal_to<>> byName;
  void Reindex() {
    byName.clear();
    for (auto& e : entries) byName.emplace(e.name, &e);
  }
};

Registry& TheRegistry() {
  static Registry r;
  return r;
}

TClassEntry* Lookup(Registry& r, std::string_view name) {
  if (auto it = r.byName.find(name); it != r.byName.end()) return it->second;
  for (auto& e : r.entries)
    if (AnsiSameText(e.name, name)) return &e;
  return nullptr;
}

}  // namespace

void RegisterClassEntry(TClassEntry entry) {
  auto& r = TheRegistry();
  std::lock_guard lock(r.m);
  if (entry.name.empty() || !entry.create || Lookup(r, entry.name)) return;
  r.entries.push_back(std::move(entry));
  r.byName.emplace(r.entries.back().name, &r.entries.back());
}

void RegisterClass(const AnsiString& name, TClassFactory create) { RegisterClassEntry({name, std::move(create)}); }

void RegisterClass(const TClassInfo& info) {
  if (!info.CanCreate()) return;
  const TClassInfo* cls = &info;
  RegisterClassEntry({info.Name(),
                      [cls](TComponent* owner) -> TPersistent* {
                        std::unique_ptr<TObject> made(cls->Create(owner));
                        // The class information first: the language's cast
                        // compares type names, and every object read pays it.
                        TObject* object = made.get();
                        auto* persistent = object->InheritsFrom(TPersistent::StaticClass())
                                               ? static_cast<TPersistent*>(object)
                                               : dynamic_cast<TPersistent*>(object);
                        if (persistent) made.release();
                        return persistent;
                      },
                      cls});
}

const TClassInfo* GetClassInfo(std::string_view name) {
  const TClassEntry* e = GetClass(name);
  return e ? e->info : nullptr;
}

void UnRegisterClass(const AnsiString& name) {
  auto& r = TheRegistry();
  std::lock_guard lock(r.m);
  for (auto it = r.entries.begin(); it != r.entries.end(); ++it)
    if (AnsiSameText(it->name, name)) {
      r.entries.erase(it);  // moves the entries after it
      r.Reindex();
      return;
    }
}

const TClassEntry* GetClass(std::string_view name) {
  auto& r = TheRegistry();
  std::lock_guard lock(r.m);
  return Lookup(r, name);
}

const TClassEntry& FindClass(std::string_view name) {
  if (const TClassEntry* e = GetClass(name)) return *e;
  throw EClassNotFound("Class " + AnsiString(name) + " not found");
}

std::vector<AnsiString> RegisteredClassNames() {
  auto& r = TheRegistry();
  std::lock_guard lock(r.m);
  std::vector<AnsiString> names;
  for (auto& e : r.entries) names.push_back(e.name);
  return names;
}

}  // namespace rtl
