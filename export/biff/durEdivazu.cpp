/*
 * Implements the chained hash table of 32-bit keys and the list cache, which holds objects either
 * in a vector or in a swap stream indexed by a directory stream. The hash table appends each new
 * entry to the tail of the chain that the key's low 16 bits pick, and takes entries from fixed
 * blocks freed only with the table. In caching mode a short queue holds the resident objects.
 * GetObject reads a missing object from the swap stream and pushes it to the front of the queue,
 * and the object pushed off the back is written out by UnloadObject. ReadObj and WriteObj are
 * called on those two paths, so they must be set before the list caches.
 */
#include "export/biff/durEdivazu.h"

#include <filesystem>
#include <new>
#include <system_error>

#include "export/biff/biffFileBuffer.h"
#include "platform/rtl/files.h"
#include "platform/rtl/lists.h"
#include "report/res/vuzRes.h"

namespace report {

namespace {
// Matches the key & 0xFFFF mask used by every bucket lookup.
constexpr int kBuckets = 65536;
constexpr int kArenaBlock = 4096;
}  // namespace

bool THashTable::SelfTest(std::uint32_t seed, int count) {
  std::uint32_t state = seed;
  for (int i = 0; i < count; ++i) {
    // Linear congruential step; the product wraps modulo 2^32.
    state = state * 134775813u + 1u;
    // Takes the high 32 bits of state * 0x7FFFFFFF, a key in 0..0x7FFFFFFE: state 0x80000000 gives
    // 0x3FFFFFFF.
    const auto key = static_cast<std::uint32_t>((std::uint64_t{state} * 0x7FFFFFFFu) >> 32);
    SetValue(key, reinterpret_cast<void*>(static_cast<std::uintptr_t>(key)));
    // A repeated key still passes: SetValue keeps the earlier value, which equals the key.
    if (GetValue(key) != reinterpret_cast<void*>(static_cast<std::uintptr_t>(key))) return false;
  }
  return true;
}

// The trailing () value-initializes every chain head to nullptr; nothrow new answers null, which
// becomes the runtime's exception.
TListHashTable::TListHashTable() : buckets_(new (std::nothrow) TLhtEntry*[kBuckets]()) {
  if (!buckets_) throw rtl::Exception("Failed to allocate memory");
}
TListHashTable::~TListHashTable() = default;

TListHashTable::TLhtEntry* TListHashTable::NewEntry(std::uint32_t key, void* value) {
  // A new block is taken when none exists or the last is full; earlier blocks never move, so entry
  // pointers held in chains stay valid.
  if (arena_.empty() || arenaUsed_ == kArenaBlock) {
    arena_.push_back(std::make_unique<TLhtEntry[]>(kArenaBlock));
    arenaUsed_ = 0;
  }
  TLhtEntry* e = &arena_.back()[static_cast<std::size_t>(arenaUsed_++)];
  *e = TLhtEntry{nullptr, key, value};
  return e;
}

void TListHashTable::Link(TLhtEntry* entry) {
  // Key 0x12345 goes to bucket 0x2345.
  const std::uint32_t index = entry->key & 0xFFFF;
  TLhtEntry* chain = LhtGetEntry(buckets_.get(), index);
  if (!chain) {
    LhtSetEntry(buckets_.get(), index, entry);
    return;
  }
  while (chain->next) chain = chain->next;
  // Appending at the tail keeps a chain in insertion order, so lookups find the oldest entry of a
  // key first.
  chain->next = entry;
}

void* TListHashTable::GetValue(std::uint32_t key) const {
  const TLhtEntry* e = LhtFindEntry(LhtGetEntry(buckets_.get(), key & 0xFFFF), key);
  return e ? e->value : nullptr;
}

void* TListHashTable::SetValue(std::uint32_t key, void* value) {
  // A stored nullptr value cannot be told apart from a newly added pair.
  if (const TLhtEntry* e = LhtFindEntry(LhtGetEntry(buckets_.get(), key & 0xFFFF), key)) return e->value;
  Link(NewEntry(key, value));
  return nullptr;
}

void* TListHashTable::FindOrAdd(std::uint32_t key, void* value, const std::function<bool(void*)>& same) {
  // same() is consulted only for entries whose key matches.
  for (TLhtEntry* e = LhtGetEntry(buckets_.get(), key & 0xFFFF); e; e = e->next)
    if (e->key == key && same(e->value)) return e->value;
  Link(NewEntry(key, value));
  return nullptr;
}

// --- TListCache ----------------------------------------------------------------

TListCache::TListCache() = default;

TListCache::TListCache(const TLcCreateParams& params) { Initialize(params); }

// Each file is the list's to delete from the moment it is created, so a start
// that fails part way (the directory's folder missing, or its name the swap
// file's own) leaves neither file behind.
TListCache::TListCache(const rtl::AnsiString& swapFileName, const rtl::AnsiString& directoryFileName, int queueLength) {
  ownedSwap_ = std::make_unique<TBufferedFileStream>(swapFileName);
  swapFileName_ = swapFileName;
  try {
    // Creating the directory would empty the swap file and both streams
    // would then write into one file.
    std::error_code error;
    // The error-code overload answers false when a path cannot be checked, so a directory file
    // that does not exist yet passes.
    if (std::filesystem::equivalent(rtl::NativePath(swapFileName), rtl::NativePath(directoryFileName), error))
      throw rtl::Exception("Caching stream and objects stream must be different streams");
    ownedDirectory_ = std::make_unique<TBufferedFileStream>(directoryFileName);
    directoryFileName_ = directoryFileName;
    Initialize({ownedSwap_.get(), ownedDirectory_.get(), queueLength});
  } catch (...) {
    DeleteFiles();
    throw;
  }
}

TListCache::~TListCache() {
  // Cleared first so the destructor writes no resident object to the streams it is about to
  // delete.
  queue_.clear();  // resident objects are freed without being written out
  list_.clear();
  DeleteFiles();
}

void TListCache::DeleteFiles() {
  // Each stream is closed before its file is deleted.
  ownedDirectory_.reset();
  if (!directoryFileName_.empty()) rtl::DeleteFile(directoryFileName_);
  ownedSwap_.reset();
  if (!swapFileName_.empty()) rtl::DeleteFile(swapFileName_);
}

void TListCache::Initialize(const TLcCreateParams& params) {
  // Two null streams are equal as well, so Initialize cannot select memory mode.
  if (params.SwapStream == params.DirectoryStream)
    throw rtl::Exception("Caching stream and objects stream must be different streams");
  WriteBack = true;
  swap_ = params.SwapStream;
  directory_ = params.DirectoryStream;
  queue_.clear();
  // At least one slot, since PushObject always uses the last one.
  queue_.resize(static_cast<std::size_t>(std::max(params.QueueLength, 1)));
}

int TListCache::GetObjectsCount() const {
  if (!IsCaching()) return static_cast<int>(list_.size());
  // Each entry is an 8-byte offset and an 8-byte size: a 48-byte directory holds 3 objects.
  return static_cast<int>(directory_->Size() / 16);
}

TListCache::DirEntry TListCache::ReadEntry(int index) {
  DirEntry e;
  directory_->SetPosition(std::int64_t{index} * 16);
  directory_->ReadBuffer(&e.offset, 8);
  directory_->ReadBuffer(&e.size, 8);
  return e;
}

void TListCache::WriteEntry(int index, const DirEntry& e) {
  directory_->SetPosition(std::int64_t{index} * 16);
  directory_->WriteBuffer(&e.offset, 8);
  directory_->WriteBuffer(&e.size, 8);
}

rtl::TObject* TListCache::GetObject(int index) {
  if (index < 0 || index >= GetObjectsCount()) return nullptr;
  if (!IsCaching()) return list_[static_cast<std::size_t>(index)].get();
  for (auto& slot : queue_)
    if (slot.object && slot.index == index) return slot.object.get();
  const DirEntry e = ReadEntry(index);
  // A zero size marks a position never written out or cleared, which answers nil.
  if (e.size == 0) return nullptr;
  swap_->SetPosition(e.offset);
  std::unique_ptr<rtl::TObject> object = ReadObj(*swap_);
  // ReadObj must consume exactly the bytes WriteObj wrote for this object.
  if (swap_->Position() != e.offset + e.size) throw rtl::Exception("The read object does not match the written object");
  rtl::TObject* result = object.get();
  // Pushing may evict and write out the last resident object; the returned pointer survives this
  // call only.
  PushObject(std::move(object), index);
  return result;
}

void TListCache::SetObject(int index, std::unique_ptr<rtl::TObject> object) {
  if (index < 0) throw rtl::Exception("Cannot store an object an a negative index");
  if (!IsCaching()) {
    if (index >= static_cast<int>(list_.size())) list_.resize(static_cast<std::size_t>(index) + 1);
    list_[static_cast<std::size_t>(index)] = std::move(object);
    return;
  }
  const int count = GetObjectsCount();
  if (OverwriteGuard && index < count && ReadEntry(index).size > 0)
    throw rtl::Exception("Attempt to overwrite an existing object");
  if (index >= count) {
    static const char zeros[16] = {};
    directory_->SetPosition(std::int64_t{count} * 16);
    // Pads the directory with empty entries up to index: count 2 and index 4 writes entries 2, 3
    // and 4.
    for (int i = count; i <= index; ++i) directory_->WriteBuffer(zeros, 16);
  }
  // A resident older version of this position is replaced, not written out.
  for (auto& slot : queue_)
    if (slot.object && slot.index == index) slot.object.reset();
  if (object) {
    // The object stays resident and reaches the swap stream only when evicted.
    PushObject(std::move(object), index);
  } else if (index < count) {
    // Nothing stored: the position answers nil again, as in memory.
    WriteEntry(index, DirEntry{});
  }
}

int TListCache::Add(std::unique_ptr<rtl::TObject> object) {
  const int index = GetObjectsCount();
  SetObject(index, std::move(object));
  return index;
}

void TListCache::PushObject(std::unique_ptr<rtl::TObject> object, int index) {
  Slot& last = queue_.back();
  if (last.object) UnloadObject(std::move(last.object), last.index);
  // Slots shift toward the back, so the queue is ordered by push, newest first; a hit in GetObject
  // does not move its slot.
  for (std::size_t i = queue_.size() - 1; i > 0; --i) queue_[i] = std::move(queue_[i - 1]);
  queue_[0] = Slot{std::move(object), index};
}

void TListCache::UnloadObject(std::unique_ptr<rtl::TObject> object, int index) {
  DirEntry e = ReadEntry(index);
  // Without a fixed size, or with no place yet, the object is appended at the stream's end: end
  // 100 and 20 written bytes give the entry (100, 20).
  if (!FixedSize || (e.offset == 0 && e.size == 0)) {
    e.offset = swap_->Seek(0, rtl::soEnd);
    WriteObj(*swap_, *object);
    e.size = swap_->Position() - e.offset;
    WriteEntry(index, e);
  } else if (WriteBack) {
    swap_->SetPosition(e.offset);
    WriteObj(*swap_, *object);
    if (swap_->Position() != e.offset + e.size)
      throw rtl::Exception("The written object corrupted the consequent object");
  }
}

void TListCache::Exchange(int i, int j) {
  // Checked before anything moves: a swap past the end wrote far outside
  // the list in memory, and swapped the wrong entries in the directory.
  const int count = GetObjectsCount();
  if (i < 0 || i >= count) rtl::ListIndexError(i);
  if (j < 0 || j >= count) rtl::ListIndexError(j);
  if (!IsCaching()) {
    std::swap(list_[static_cast<std::size_t>(i)], list_[static_cast<std::size_t>(j)]);
    return;
  }
  const DirEntry a = ReadEntry(i), b = ReadEntry(j);
  WriteEntry(i, b);
  // Resident slots are relabelled below so that each is later written out under its new index.
  WriteEntry(j, a);
  for (auto& slot : queue_) {
    if (slot.index == i)
      slot.index = j;
    else if (slot.index == j)
      slot.index = i;
  }
}

void TListCache::SetObjectsCount(int n) {
  // Refused before anything changes: resident objects stay, unwritten ones too.
  if (n < 0) throw rtl::Exception(vuzOwnText("zrCacheNegativeCount", {n}));
  if (GetObjectsCount() < n) {
    // Growing goes through SetObject, which pads the vector or the directory with empty positions.
    SetObject(n - 1, nullptr);
    return;
  }
  if (!IsCaching()) {
    list_.resize(static_cast<std::size_t>(n));
    return;
  }
  for (auto& slot : queue_)
    if (slot.object && slot.index >= n) slot = Slot{};
  directory_->SetSize(std::int64_t{n} * 16);
}

void TListCache::Clear() {
  if (!IsCaching()) {
    list_.clear();
    return;
  }
  // Both streams are emptied and the queue is dropped without writing any object.
  swap_->SetSize(0);
  directory_->SetSize(0);
  ClearQueue();
}

void TListCache::ClearQueue() {
  for (auto& slot : queue_) slot = Slot{};
}

}  // namespace report
