/*
 * Implements a list of strings with an optional object pointer per entry. The base TStrings builds
 * its whole interface on a few virtual primitives such as Get, Count, Insert, Delete, Clear,
 * GetObject and PutObject: name=value access, the text and delimited forms, stream and file input
 * and output, moving and exchanging. TStringList overrides those primitives with a vector of
 * string/object items, optional sorting, duplicate rules and case-sensitive or case-insensitive
 * comparison. Bulk operations wrap their steps in BeginUpdate/EndUpdate, a nesting counter that
 * holds back per-item change notifications until the outermost EndUpdate. A list that owns its
 * objects deletes them in Clear and in its destructor.
 */
#include "platform/rtl/stringlists.h"

#include <algorithm>
#include <numeric>

#include "platform/rtl/files.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/textcase.h"

namespace rtl {
namespace {

// Any control byte or space counts as blank, except NUL.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' ' && c != '\0'; }

// Wraps s in quote and doubles each quote inside, so a"b with quote '"' becomes "a""b";
// SplitDelimited undoes the doubling.
AnsiString Quoted(const AnsiString& s, char quote) {
  AnsiString r(1, quote);
  for (char c : s) {
    r.push_back(c);
    if (c == quote) r.push_back(quote);
  }
  r.push_back(quote);
  return r;
}

}  // namespace

// ---- TStrings ----

void TStrings::Put(int index, const AnsiString& s) {
  // The base replaces a line by deleting and reinserting it, carrying over its object so only the
  // text changes.
  TObject* object = GetObject(index);
  Delete(index);
  InsertObject(index, s, object);
}

// The base keeps no objects: GetObject gives null and PutObject drops the pointer, so AddObject
// and InsertObject store only the text unless a subclass overrides both.
TObject* TStrings::GetObject(int) const { return nullptr; }
void TStrings::PutObject(int, TObject*) {}

int TStrings::Add(const AnsiString& s) {
  int index = Count();
  Insert(index, s);
  return index;
}

int TStrings::AddObject(const AnsiString& s, TObject* object) {
  int index = Add(s);
  PutObject(index, object);
  return index;
}

void TStrings::InsertObject(int index, const AnsiString& s, TObject* object) {
  Insert(index, s);
  PutObject(index, object);
}

// Case-insensitive by default; IndexOf, IndexOfName and sorted lookups all go through this
// virtual, so a subclass changes matching in one place.
int TStrings::CompareStrings(const AnsiString& a, const AnsiString& b) const { return AnsiCompareText(a, b); }

int TStrings::IndexOf(const AnsiString& s) const {
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(Get(i), s) == 0) return i;
  return -1;
}

int TStrings::IndexOfObject(const TObject* object) const {
  for (int i = 0; i < Count(); ++i)
    if (GetObject(i) == object) return i;
  return -1;
}

// Reads both entries before writing either. Put keeps each slot's own object, so the objects are
// then swapped with PutObject; the update bracket makes the four writes one notification.
void TStrings::Exchange(int a, int b) {
  AnsiString sa = Get(a), sb = Get(b);
  TObject *oa = GetObject(a), *ob = GetObject(b);
  BeginUpdate();
  Put(a, sb);
  PutObject(a, ob);
  Put(b, sa);
  PutObject(b, oa);
  EndUpdate();
}

// Moves by removing then inserting, so to is an index into the list after removal: in [a, b, c],
// Move(0, 2) gives [b, c, a].
void TStrings::Move(int from, int to) {
  if (from == to) return;
  BeginUpdate();
  AnsiString s = Get(from);
  TObject* object = GetObject(from);
  Delete(from);
  InsertObject(to, s, object);
  EndUpdate();
}

void TStrings::AddStrings(const TStrings& other) {
  BeginUpdate();
  for (int i = 0; i < other.Count(); ++i) AddObject(other.Get(i), other.GetObject(i));
  EndUpdate();
}

// Exact byte comparison of the texts in order, unlike IndexOf's CompareStrings; objects are not
// compared.
bool TStrings::Equals(const TStrings& other) const {
  if (Count() != other.Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (Get(i) != other.Get(i)) return false;
  return true;
}

void TStrings::Assign(const TPersistent* source) {
  if (auto* strings = dynamic_cast<const TStrings*>(source)) {
    // Assigning a list to itself returns here; otherwise Clear would empty the source before it is
    // copied.
    if (strings == this) return;
    BeginUpdate();
    Clear();
    AddStrings(*strings);
    EndUpdate();
    return;
  }
  TPersistent::Assign(source);
}

// The name is the text before the first NameValueSeparator; a line without one has an empty name
// and value, and IndexOfName never matches it.
AnsiString TStrings::Names(int index) const {
  AnsiString s = Get(index);
  auto at = s.find(NameValueSeparator);
  return at == AnsiString::npos ? AnsiString() : s.substr(0, at);
}

AnsiString TStrings::ValueFromIndex(int index) const {
  AnsiString s = Get(index);
  auto at = s.find(NameValueSeparator);
  return at == AnsiString::npos ? AnsiString() : s.substr(at + 1);
}

int TStrings::IndexOfName(const AnsiString& name) const {
  for (int i = 0; i < Count(); ++i) {
    AnsiString s = Get(i);
    auto at = s.find(NameValueSeparator);
    if (at != AnsiString::npos && CompareStrings(s.substr(0, at), name) == 0) return i;
  }
  return -1;
}

AnsiString TStrings::Values(const AnsiString& name) const {
  int index = IndexOfName(name);
  return index < 0 ? AnsiString() : ValueFromIndex(index);
}

void TStrings::SetValues(const AnsiString& name, const AnsiString& value) {
  int index = IndexOfName(name);
  // An empty value removes the name=value line rather than storing the name with nothing after it;
  // a new name is appended at the end.
  if (!value.empty()) {
    AnsiString line = name + NameValueSeparator + value;
    if (index < 0)
      Add(line);
    else
      Put(index, line);
  } else if (index >= 0) {
    Delete(index);
  }
}

// Every line, the last included, ends in CR LF, so SetText(Text()) gives back the same lines.
AnsiString TStrings::Text() const {
  AnsiString r;
  for (int i = 0; i < Count(); ++i) {
    r += Get(i);
    r += "\r\n";
  }
  return r;
}

// Splits at CR LF, a lone CR or a lone LF. A break at the very end adds no empty line:
// "a\r\nb\r\n" and "a\r\nb" both give [a, b]; an empty text gives an empty list.
void TStrings::SetText(std::string_view text) {
  BeginUpdate();
  Clear();
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t start = i;
    while (i < text.size() && text[i] != '\r' && text[i] != '\n') ++i;
    Add(AnsiString(text.substr(start, i - start)));
    // One line break: CR LF, CR or LF.
    if (i < text.size() && text[i] == '\r')
      ++i;
    else if (i < text.size() && text[i] == '\n') {
      ++i;
      continue;
    } else
      continue;
    // Reached only after a CR: swallows the LF of a CR LF pair so that it is not read as a second,
    // empty line.
    if (i < text.size() && text[i] == '\n') ++i;
  }
  EndUpdate();
}

AnsiString TStrings::JoinDelimited(char delimiter, bool strict) const {
  // A list of one empty string is written as two quote chars, because an empty text would read
  // back as no lines at all.
  if (Count() == 1 && Get(0).empty()) return AnsiString(2, QuoteChar);
  AnsiString r;
  for (int i = 0; i < Count(); ++i) {
    AnsiString s = Get(i);
    // A string is quoted when it holds the quote char or the delimiter or, when not strict, any
    // blank or control byte that SplitDelimited would otherwise skip or split at.
    bool quote = std::any_of(s.begin(), s.end(), [&](char c) {
      return c == QuoteChar || c == delimiter || (!strict && static_cast<unsigned char>(c) <= ' ');
    });
    if (i) r.push_back(delimiter);
    r += quote ? Quoted(s, QuoteChar) : s;
  }
  return r;
}

void TStrings::SplitDelimited(std::string_view text, char delimiter, bool strict) {
  BeginUpdate();
  Clear();
  std::size_t i = 0, n = text.size();
  auto skipBlanks = [&] {
    if (!strict)
      while (i < n && IsBlank(text[i])) ++i;
  };
  // Outside strict mode blanks around items are skipped and an unquoted item also ends at a blank,
  // so "a b,c" gives [a, b, c].
  skipBlanks();
  while (i < n) {
    AnsiString item;
    // A quoted item runs to the first lone quote char, and a doubled one stands for one quote
    // char; an unclosed quote takes the rest of the text.
    if (text[i] == QuoteChar) {
      ++i;
      while (i < n) {
        if (text[i] == QuoteChar) {
          if (i + 1 < n && text[i + 1] == QuoteChar) {
            item.push_back(QuoteChar);
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item.push_back(text[i++]);
      }
    } else {
      std::size_t start = i;
      while (i < n && text[i] != delimiter && (strict || static_cast<unsigned char>(text[i]) > ' ')) ++i;
      item.assign(text.substr(start, i - start));
    }
    Add(item);
    skipBlanks();
    if (i < n && text[i] == delimiter) {
      ++i;
      // A delimiter at the very end stands for one more empty item: "a," gives [a, ""].
      if (i == n) Add(AnsiString());
      skipBlanks();
    }
  }
  EndUpdate();
}

AnsiString TStrings::CommaText() const { return JoinDelimited(',', false); }
void TStrings::SetCommaText(std::string_view text) { SplitDelimited(text, ',', false); }
AnsiString TStrings::DelimitedText() const { return JoinDelimited(Delimiter, StrictDelimiter); }
void TStrings::SetDelimitedText(std::string_view text) { SplitDelimited(text, Delimiter, StrictDelimiter); }

// Reads from the stream's current position to its end.
void TStrings::LoadFromStream(TStream& stream) { SetText(stream.ReadRest()); }

void TStrings::SaveToStream(TStream& stream) const { stream.WriteString(Text()); }

void TStrings::LoadFromFile(const AnsiString& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TStrings::SaveToFile(const AnsiString& fileName) const { SaveFileAtomically(fileName, Text()); }

// Nesting counter: only the first BeginUpdate and its matching last EndUpdate call SetUpdateState,
// and an EndUpdate without a BeginUpdate is ignored.
void TStrings::BeginUpdate() {
  if (updateCount_++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
  if (updateCount_ > 0 && --updateCount_ == 0) SetUpdateState(false);
}

// ---- TStringList ----

TStringList::~TStringList() {
  OnChange = nullptr;
  OnChanging = nullptr;
  if (ownsObjects_)
    for (auto& item : items_) delete item.object;
}

TStringList::TStringList(const TStringList& other)
    : TStrings(),
      Duplicates(other.Duplicates),
      items_(other.items_),
      sorted_(other.sorted_),
      caseSensitive_(other.caseSensitive_) {
  // A copy never owns: the objects belong to the original.
}

// Assign copies strings and objects through AddObject; this list's own Sorted, Duplicates and case
// settings stay as they are and apply to what arrives.
TStringList& TStringList::operator=(const TStringList& other) {
  if (this != &other) Assign(&other);
  return *this;
}

void TStringList::Check(int index) const {
  if (index < 0 || index >= Count())
    throw EStringListError("Индекс списка вне допустимых границ ("_cp + std::to_string(index) + ")");
}

// Per-item notifications are held back inside an update bracket; SetUpdateState gives one
// OnChanging and one OnChange for the whole bracket instead.
void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::SetUpdateState(bool updating) {
  if (updating) {
    if (OnChanging) OnChanging(this);
  } else if (OnChange) {
    OnChange(this);
  }
}

AnsiString TStringList::Get(int index) const {
  Check(index);
  return items_[static_cast<std::size_t>(index)].string;
}

// Replacing text in place could break the order of a sorted list, so it is refused.
void TStringList::Put(int index, const AnsiString& s) {
  if (sorted_) throw EStringListError("Операция недопустима для сортированного списка"_cp);
  Check(index);
  Changing();
  items_[static_cast<std::size_t>(index)].string = s;
  Changed();
}

TObject* TStringList::GetObject(int index) const {
  Check(index);
  return items_[static_cast<std::size_t>(index)].object;
}

// The old object goes to FreeObject unless the same pointer is stored again, so storing an object
// a second time does not release it.
void TStringList::PutObject(int index, TObject* object) {
  Check(index);
  Changing();
  TObject*& slot = items_[static_cast<std::size_t>(index)].object;
  if (slot != object) FreeObject(slot);
  slot = object;
  Changed();
}

// In a sorted list Find gives the insertion point that keeps the order; otherwise the item is
// appended.
int TStringList::AddObject(const AnsiString& s, TObject* object) {
  int index = Count();
  if (sorted_ && Find(s, index)) {
    if (Duplicates == dupIgnore) return index;
    if (Duplicates == dupError) throw EStringListError("Список строк не допускает повторов"_cp);
    // dupAccept: after the equal ones, so equal strings keep their order of arrival.
    while (index < Count() && CompareStrings(items_[static_cast<std::size_t>(index)].string, s) == 0) ++index;
  }
  Changing();
  items_.insert(items_.begin() + index, Item{s, object});
  Changed();
  return index;
}

// index may equal Count, which appends; a sorted list takes new items only through AddObject.
void TStringList::InsertObject(int index, const AnsiString& s, TObject* object) {
  if (sorted_) throw EStringListError("Операция недопустима для сортированного списка"_cp);
  if (index < 0 || index > Count())
    throw EStringListError("Индекс списка вне допустимых границ ("_cp + std::to_string(index) + ")");
  Changing();
  items_.insert(items_.begin() + index, Item{s, object});
  Changed();
}

void TStringList::Delete(int index) {
  Check(index);
  Changing();
  TObject* object = items_[static_cast<std::size_t>(index)].object;
  items_.erase(items_.begin() + index);
  FreeObject(object);
  Changed();
}

// The items are moved out before any object is deleted, so the list is already empty while the
// destructors run.
void TStringList::Clear() {
  if (items_.empty()) return;
  Changing();
  auto old = std::move(items_);
  items_.clear();
  if (ownsObjects_)
    for (auto& item : old) delete item.object;
  Changed();
}

void TStringList::Exchange(int a, int b) {
  Check(a);
  Check(b);
  Changing();
  std::swap(items_[static_cast<std::size_t>(a)], items_[static_cast<std::size_t>(b)]);
  Changed();
}

int TStringList::CompareStrings(const AnsiString& a, const AnsiString& b) const {
  return caseSensitive_ ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

int TStringList::IndexOf(const AnsiString& s) const {
  if (!sorted_) return TStrings::IndexOf(s);
  int index;
  return Find(s, index) ? index : -1;
}

// Binary search for the first item not less than s; index receives that position whether or not it
// matches. With [a, c] and s = b: mid 1 (c) moves hi to 1, mid 0 (a) moves lo to 1, so index is 1
// and the result is false. Only meaningful while the items are in CompareStrings order.
bool TStringList::Find(const AnsiString& s, int& index) const {
  int lo = 0, hi = Count();
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (CompareStrings(items_[static_cast<std::size_t>(mid)].string, s) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  index = lo;
  return lo < Count() && CompareStrings(items_[static_cast<std::size_t>(lo)].string, s) == 0;
}

// compare gets indices into the list as it stands; the items are then moved into the resulting
// order in one pass, so compare must not change the list.
void TStringList::CustomSort(const std::function<int(TStringList&, int, int)>& compare) {
  if (Count() < 2) return;
  Changing();
  std::vector<int> order = StableOrder(Count(), [&](int a, int b) { return compare(*this, a, b) < 0; });
  std::vector<Item> sorted;
  sorted.reserve(items_.size());
  for (int i : order) sorted.push_back(std::move(items_[static_cast<std::size_t>(i)]));
  items_ = std::move(sorted);
  Changed();
}

void TStringList::Sort() {
  CustomSort([](TStringList& list, int a, int b) {
    return list.CompareStrings(list.items_[static_cast<std::size_t>(a)].string,
                               list.items_[static_cast<std::size_t>(b)].string);
  });
}

// The list is sorted before sorted_ is set; turning sorting off keeps the present order.
void TStringList::SetSorted(bool sorted) {
  if (sorted && !sorted_) Sort();
  sorted_ = sorted;
}

// The order depends on the comparison, so a sorted list is sorted again.
void TStringList::SetCaseSensitive(bool value) {
  if (value == caseSensitive_) return;
  caseSensitive_ = value;
  if (sorted_) Sort();
}

// ---- TStringStream ----

std::string TStringStream::ReadString(std::int64_t count) {
  // A negative count reads nothing; near the end of the stream the result is cut to the bytes
  // actually read.
  std::string r(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)), '\0');
  auto n = Read(r.data(), static_cast<std::int64_t>(r.size()));
  r.resize(static_cast<std::size_t>(n));
  return r;
}

}  // namespace rtl
