// Variant storage: the shared blocks of strings and arrays, copying, and the
// array routines.
#include "platform/rtl/variant.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/rtl/variant_blocks_p.h"

namespace rtl {

// PutExtended and RawExtended copy exactly 10 bytes, a 64-bit mantissa followed by 16 bits of sign
// and exponent, so the build stops on any target whose long double has another layout.
static_assert(sizeof(long double) >= 10 && __LDBL_MANT_DIG__ == 64,
              "Extended values are stored as the 10 bytes of an x87 80-bit float");

using detail::ArrayBlock;
using detail::StringBlock;
using detail::WideBlock;

// A null pointer gives an empty string instead of a Variant that holds nothing.
Variant::Variant(const char* s) : Variant(std::string_view(s ? s : "")) {}

Variant::Variant(std::string_view s) : meta_(varString) { Put<void*>(new StringBlock(AnsiString(s))); }

Variant::Variant(const AnsiString& s) : meta_(varString) { Put<void*>(new StringBlock(s)); }

Variant::Variant(AnsiString&& s) : meta_(varString) { Put<void*>(new StringBlock(std::move(s))); }

Variant::Variant(std::u16string_view s) : meta_(varOleStr) { Put<void*>(new WideBlock(WideString(s))); }

// The AddRef here is matched by the Release in ReleaseHeap, so the caller keeps its own reference.
Variant Variant::FromDispatch(IDispatch* object) noexcept {
  Variant v;
  v.meta_ = varDispatch;
  v.Put<void*>(object);
  if (object) object->AddRef();
  return v;
}

// Taking one more reference needs no ordering with other threads, so each counter is raised with a
// relaxed increment.
void Variant::AddRefHeap() const noexcept {
  switch (tag()) {
    case varString: static_cast<StringBlock*>(Ptr())->refs.fetch_add(1, std::memory_order_relaxed); break;
    case varOleStr: static_cast<WideBlock*>(Ptr())->refs.fetch_add(1, std::memory_order_relaxed); break;
    case kArrayTag: static_cast<ArrayBlock*>(Ptr())->refs.fetch_add(1, std::memory_order_relaxed); break;
    case varDispatch:
      if (auto* d = static_cast<IDispatch*>(Ptr())) d->AddRef();
      break;
    default: break;
  }
}

// The tag falls back to varEmpty, so the Variant no longer points at the block or object it has
// just released.
void Variant::ReleaseHeap() noexcept {
  switch (tag()) {
    case varString: detail::Unref(static_cast<StringBlock*>(Ptr())); break;
    case varOleStr: detail::Unref(static_cast<WideBlock*>(Ptr())); break;
    case kArrayTag: detail::Unref(static_cast<ArrayBlock*>(Ptr())); break;
    case varDispatch:
      if (auto* d = static_cast<IDispatch*>(Ptr())) d->Release();
      break;
    default: break;
  }
  meta_ = varEmpty;
}

// The mantissa fills the payload and the sign and exponent go into bits 16 to 31 of meta_, so
// tag() still reads varExtended from the low 16 bits. The zeroed buffer keeps any bytes past the
// tenth defined.
void Variant::PutExtended(long double v) noexcept {
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &v, 10);  // 64-bit mantissa, then sign and exponent
  uint64_t mantissa;
  uint16_t signExponent;
  std::memcpy(&mantissa, bytes, 8);
  std::memcpy(&signExponent, bytes + 8, 2);
  payload_ = mantissa;
  meta_ = varExtended | (static_cast<uint64_t>(signExponent) << 16);
}

// This reverses PutExtended. The bytes after the tenth stay zero before the buffer is read as a
// long double.
long double Variant::RawExtended() const noexcept {
  unsigned char bytes[sizeof(long double)] = {};
  uint16_t signExponent = static_cast<uint16_t>(meta_ >> 16);
  std::memcpy(bytes, &payload_, 8);
  std::memcpy(bytes + 8, &signExponent, 2);
  long double v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

// An array keeps only kArrayTag in meta_, so its element type is read from the block. A varVariant
// array, for example, answers 0x2000 | 0x000C = 0x200C.
TVarType Variant::Type() const noexcept {
  if (tag() == kArrayTag) return varArray | Array().elementType;
  return tag();
}

bool Variant::IsOrdinal() const noexcept { return IsOrdinalType(tag()); }

bool Variant::IsFloat() const noexcept {
  switch (tag()) {
    case varSingle:
    case varDouble:
    case varExtended:
    case varCurrency:
    case varDate: return true;
    default: return false;
  }
}

// Any other tag raises EVariantError, a varOleStr string included.
const AnsiString& Variant::StringRef() const {
  if (tag() != varString) throw EVariantError("Variant does not hold a string");
  return static_cast<StringBlock*>(Ptr())->text;
}

// Copy on write: when another Variant shares the block, the text is copied into a new block and
// this Variant's reference to the old one is dropped. Other holders keep the old text.
AnsiString& Variant::MutableString() {
  if (tag() != varString) throw EVariantError("Variant does not hold a string");
  auto* block = static_cast<StringBlock*>(Ptr());
  if (block->refs.load(std::memory_order_acquire) != 1) {
    auto* copy = new StringBlock(block->text);
    detail::Unref(block);
    Put<void*>(copy);
    block = copy;
  }
  return block->text;
}

// Any tag other than varDispatch or varEmpty raises EConvertError, and the message names the type
// through VarTypeAsText.
IDispatch* Variant::AsDispatch() const {
  if (tag() == varDispatch) return static_cast<IDispatch*>(Ptr());
  if (tag() == varEmpty) return nullptr;
  throw EConvertError("Нельзя преобразовать значение типа ("_cp + VarTypeAsText(Type()) + ") в тип (Dispatch)"_cp);
}

// ---- arrays ----------------------------------------------------------------

const ArrayBlock& Variant::Array() const { return *static_cast<ArrayBlock*>(Ptr()); }

// Same copy on write as MutableString. Every non-const call, even one that only reads, copies a
// shared block first.
ArrayBlock& Variant::Array() {
  auto* block = static_cast<ArrayBlock*>(Ptr());
  if (block->refs.load(std::memory_order_acquire) != 1) {
    auto* copy = new ArrayBlock(*block);
    detail::Unref(block);
    Put<void*>(copy);
    block = copy;
  }
  return *block;
}

namespace {

// 16 million elements (256 MB): far beyond what a report needs, and a bound
// a script's VarArrayCreate cannot push into an unbounded allocation.
constexpr std::size_t kMaxArrayElements = std::size_t{1} << 24;

[[noreturn]] void NotAnArray() { throw EVariantError("Значение не является массивом"_cp); }
[[noreturn]] void BadIndex() { throw EVariantError("Индекс массива вне допустимых границ"_cp); }

// Empty, Null, Error, Unknown, StrArg, Any and array codes are refused as element types.
bool IsValidElementType(TVarType t) {
  switch (t) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varOleStr:
    case varDispatch:
    case varBoolean:
    case varVariant:
    case varExtended:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varString: return true;
    default: return false;
  }
}

// Other types convert an Integer 0, so varDouble gives 0.0 and varBoolean gives False.
Variant ZeroOf(TVarType t) {
  switch (t) {
    case varVariant: return Variant();
    case varDispatch: return Variant::FromDispatch(nullptr);
    case varString: return Variant(AnsiString());
    case varOleStr: return Variant(WideString());
    default: return Variant(int32_t{0}).ChangeType(t);
  }
}

}  // namespace

// The first index varies fastest. For low {1,0} and count {3,4}, the indices {2,1} give 1 + 1*3 =
// 4. A wrong index count or an out-of-range index raises the error before any element is touched.
std::size_t detail::ArrayBlock::Offset(std::span<const int32_t> indices) const {
  if (static_cast<int>(indices.size()) != dims) BadIndex();
  std::size_t offset = 0, stride = 1;
  for (int d = 0; d < dims; ++d) {
    int64_t i = static_cast<int64_t>(indices[d]) - low[d];
    if (i < 0 || i >= count[d]) BadIndex();
    offset += static_cast<std::size_t>(i) * stride;
    stride *= static_cast<std::size_t>(count[d]);
  }
  return offset;
}

// Two, four or six bounds give one to three dimensions. A high bound one below its low bound gives
// an empty dimension. Each factor is checked before the total is multiplied, so the product stays
// within 2^48.
Variant VarArrayCreate(std::span<const int32_t> bounds, TVarType elementType) {
  if (bounds.size() < 2 || bounds.size() % 2 != 0 || bounds.size() > 6)
    throw EVariantError("Массив задаётся нижней и верхней границей каждого измерения, измерений от 1 до 3"_cp);
  if (!IsValidElementType(elementType)) throw EVariantError("Недопустимый тип элементов массива"_cp);
  // The unique_ptr frees the block if any check or the allocation throws before the Variant takes
  // it over.
  auto block = std::make_unique<ArrayBlock>();
  block->elementType = elementType;
  block->dims = static_cast<int>(bounds.size() / 2);
  std::size_t total = 1;
  for (int d = 0; d < block->dims; ++d) {
    int64_t count = static_cast<int64_t>(bounds[2 * d + 1]) - bounds[2 * d] + 1;
    if (count < 0 || count > static_cast<int64_t>(kMaxArrayElements))
      throw EVariantError("Границы массива вне допустимого диапазона"_cp);
    block->low[d] = bounds[2 * d];
    block->count[d] = static_cast<int32_t>(count);
    total *= static_cast<std::size_t>(count);  // each factor is below 2^25: no overflow
    if (total > kMaxArrayElements) throw EVariantError("Границы массива вне допустимого диапазона"_cp);
  }
  try {
    // A failed allocation is reported as the runtime's EOutOfMemory rather than std::bad_alloc.
    block->items.assign(total, ZeroOf(elementType));
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Out of memory");
  }
  Variant v;
  v.meta_ = Variant::kArrayTag;
  v.Put<void*>(block.release());
  return v;
}

// An empty span gives the bounds {0, -1}, which is count 0 and an array with no elements.
Variant VarArrayOf(std::span<const Variant> values) {
  Variant v = VarArrayCreate({0, static_cast<int32_t>(values.size()) - 1}, varVariant);
  // v is the only holder of its block here, so the mutable Array() makes no copy.
  auto& items = v.Array().items;
  for (std::size_t i = 0; i < values.size(); ++i) items[i] = values[i];
  return v;
}

Variant VarArrayOf(std::initializer_list<Variant> values) {
  return VarArrayOf(std::span<const Variant>(values.begin(), values.size()));
}

int VarArrayDimCount(const Variant& v) noexcept { return v.IsArray() ? v.Array().dims : 0; }

int32_t VarArrayLowBound(const Variant& v, int dim) {
  if (!v.IsArray()) NotAnArray();
  if (dim < 1 || dim > v.Array().dims) throw EVariantError("Номер измерения массива вне допустимого диапазона"_cp);
  return v.Array().low[dim - 1];
}

// For a low bound of 1 and a count of 0 this returns 0, one below the low bound.
int32_t VarArrayHighBound(const Variant& v, int dim) {
  if (!v.IsArray()) NotAnArray();
  if (dim < 1 || dim > v.Array().dims) throw EVariantError("Номер измерения массива вне допустимого диапазона"_cp);
  return v.Array().low[dim - 1] + v.Array().count[dim - 1] - 1;
}

// For counts {2,3} and a new count of 4, the items grow from 6 to 8. The first six keep their
// places and the new ones start as the zero of the element type.
void VarArrayRedim(Variant& v, int32_t highBound) {
  if (!v.IsArray()) NotAnArray();
  ArrayBlock& a = v.Array();
  int last = a.dims - 1;
  int64_t count = static_cast<int64_t>(highBound) - a.low[last] + 1;
  if (count < 0 || count > static_cast<int64_t>(kMaxArrayElements))
    throw EVariantError("Границы массива вне допустимого диапазона"_cp);
  std::size_t inner = 1;
  for (int d = 0; d < last; ++d) inner *= static_cast<std::size_t>(a.count[d]);
  if (inner * static_cast<std::size_t>(count) > kMaxArrayElements)
    throw EVariantError("Границы массива вне допустимого диапазона"_cp);
  // The last index varies slowest, so its elements are one block each and
  // resizing keeps every element that stays inside the bounds.
  a.items.resize(inner * static_cast<std::size_t>(count), ZeroOf(a.elementType));
  // The count is written only after resize succeeds, so a throw leaves the bounds matching the
  // items.
  a.count[last] = static_cast<int32_t>(count);
}

// The const Array() takes no copy, and the element is returned by value.
Variant Variant::GetElement(std::span<const int32_t> indices) const {
  if (!IsArray()) NotAnArray();
  const ArrayBlock& a = Array();
  return a.items[a.Offset(indices)];
}

void Variant::PutElement(std::span<const int32_t> indices, const Variant& value) {
  if (!IsArray()) NotAnArray();
  TVarType elementType = Array().elementType;
  // Typed arrays store the value converted by ChangeType, which may throw before the element is
  // assigned. varVariant arrays store it as it is.
  Variant stored = elementType == varVariant ? value : value.ChangeType(elementType);
  ArrayBlock& a = Array();
  a.items[a.Offset(indices)] = std::move(stored);
}

// The reference points into the block's items. Resizing the array or detaching the block with a
// later mutable Array() leaves it pointing at the old storage.
Variant& Variant::ElementRef(std::span<const int32_t> indices) {
  if (!IsArray()) NotAnArray();
  ArrayBlock& a = Array();
  return a.items[a.Offset(indices)];
}

}  // namespace rtl
