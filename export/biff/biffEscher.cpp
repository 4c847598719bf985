/*
 * Builds Office drawing records. A TEscherStream is a byte buffer with child records; Flush writes
 * each record's 8-byte header, then its own bytes, then its children. TEscherStorage owns the
 * drawings, a picture store keyed by the MD5 of the picture bytes, and the table of id clusters.
 * TEscherGroup takes its shape ids from clusters that the storage hands out. The storage's Flush
 * counts clusters, shapes and pictures when it runs, so it has to come after all of them are
 * added.
 */
#include "export/biff/biffEscher.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "export/biff/biffRecordIds.h"
#include "export/core/vuzCrypto.h"
#include "report/codec/vuzZLib.h"

namespace report {

// --- record trees ---------------------------------------------------------------------

TEscherRec* TEscherStream::Add() {
  // The child is owned by children_; the returned pointer stays valid as long as this stream does.
  auto rec = std::make_unique<TEscherRec>();
  TEscherRec* r = rec.get();
  children_.Add(std::move(rec));
  return r;
}

TEscherRec* TEscherStream::Add(int version, int instance, int type) {
  TEscherRec* r = Add();
  r->Version = version;
  r->Instance = instance;
  r->Type = type;
  return r;
}

void TEscherStream::WriteVal(std::uint32_t value, int n) {
  // A field wider than the value is filled with zeros, never with what
  // lies past it in memory.
  std::uint8_t b[8] = {};
  vuzCryptoWriteUInt(b, 0, value, 4);
  // n is clamped into 0..8, so no width reads past the 8-byte buffer.
  WriteBuffer(b, std::clamp(n, 0, 8));
}

void TEscherStream::Flush(rtl::TStream& stream) {
  for (const auto& c : children_) c->Flush(stream);
}

std::int64_t TEscherStream::GetESize() {
  std::int64_t size = Size();
  // Each child adds its own size plus its 8-byte header. For example, 4 own bytes and one child
  // with 6 bytes give 4 + 6 + 8 = 18.
  for (const auto& c : children_) size += c->GetESize() + 8;
  return size;
}

void TEscherRec::Flush(rtl::TStream& stream) {
  std::uint8_t header[8];
  // The version takes the low 4 bits and the instance the bits above them. For example, version 15
  // with instance 2 gives 0x2F.
  vuzCryptoWriteUInt(header, 0, static_cast<std::uint32_t>((Version & 0xF) | (Instance << 4)), 2);
  vuzCryptoWriteUInt(header, 2, static_cast<std::uint32_t>(Type), 2);
  // The size field counts the data and children but not this header.
  vuzCryptoWriteUInt(header, 4, static_cast<std::uint32_t>(GetESize()), 4);
  stream.WriteBuffer(header, 8);
  if (Size() > 0) stream.WriteBuffer(Memory(), Size());
  TEscherStream::Flush(stream);
}

std::int64_t TEscherRec::GetESize() { return TEscherStream::GetESize(); }

// --- pictures -----------------------------------------------------------------------------

void TEscherBitmap::Flush(rtl::TStream& stream) {
  // A tag byte comes first, which is why GetESize adds 1.
  const std::uint8_t tag = 0xFF;
  stream.WriteBuffer(&tag, 1);
  if (Size() > 0) stream.WriteBuffer(Memory(), Size());
}

namespace {

std::string Deflated(TEscherPicture& picture) {
  return ZCompress(picture.Memory(), static_cast<std::size_t>(picture.Size()));
}

}  // namespace

// The size is found by compressing the buffer; the 34 is the header written by Flush.
std::int64_t TEscherMetafile::GetESize() { return static_cast<std::int64_t>(Deflated(*this).size()) + 34; }

// The header: uncompressed size, bounds, size in EMU, stored size, compression
// (0: deflate), filter (0xFE: none); then the deflated bytes.
void TEscherMetafile::Flush(rtl::TStream& stream) {
  const std::string packed = Deflated(*this);
  std::uint8_t h[34];
  vuzCryptoWriteUInt(h, 0, static_cast<std::uint32_t>(Size()), 4);
  for (int i = 0; i < 4; ++i) vuzCryptoWriteUInt(h, 4 + 4 * i, static_cast<std::uint32_t>(Bounds[i]), 4);
  vuzCryptoWriteUInt(h, 20, static_cast<std::uint32_t>(SizeX), 4);
  vuzCryptoWriteUInt(h, 24, static_cast<std::uint32_t>(SizeY), 4);
  vuzCryptoWriteUInt(h, 28, static_cast<std::uint32_t>(packed.size()), 4);
  h[32] = 0x00;
  h[33] = 0xFE;
  stream.WriteBuffer(h, 34);
  stream.WriteBuffer(packed.data(), static_cast<std::int64_t>(packed.size()));
}

int EscherGetBlipSign(int type) {
  switch (type) {
    case 2: return 0x3D4;
    case 3: return 0x216;
    case 5: return 0x46A;
    case 6: return 0x6E0;
    case 7: return 0x7A8;
    case 8: return 0x6E4;
    default: return 0;
  }
}

// Hashes the whole stream from position 0, whatever the position was before.
void EscherGetBlipHash(std::uint8_t* out, rtl::TStream& stream) {
  const std::string bytes = [&] {
    stream.SetPosition(0);
    return stream.ReadRest();
  }();
  TCryptoHash::Hash("MD5", out, 16, bytes);
}

TEscherBlip::TEscherBlip(std::unique_ptr<TEscherPicture> picture) : Picture(std::move(picture)) {
  // The key is taken from the bytes the picture holds at this point, so they must be complete
  // before the picture is stored.
  EscherGetBlipHash(Id.data(), *Picture);
}

void TEscherBlip::Flush(TEscherStream& parent) {
  // The picture's bytes as stored (a metafile deflates once), which also give the entry's size.
  rtl::TMemoryStream stored;
  Picture->Flush(stored);
  TEscherRec* entry = parent.Add(2, Picture->PictureType, escherid::kPictureStoreEntry);
  entry->WriteVal(static_cast<std::uint32_t>(Picture->PictureType), 1);
  entry->WriteVal(static_cast<std::uint32_t>(Picture->PictureType), 1);
  entry->WriteBuffer(Id.data(), 16);
  entry->WriteVal(0, 2);
  // 16 bytes of Id plus the child's 8-byte header come on top of the stored bytes; for example,
  // 100 stored bytes give 124.
  entry->WriteVal(static_cast<std::uint32_t>(stored.Size() + 24), 4);
  entry->WriteVal(static_cast<std::uint32_t>(RefCount), 4);
  entry->WriteVal(0, 4);
  entry->WriteVal(0, 4);
  // The subtraction masked to 16 bits gives 0xF018 plus the picture type; for example, type 6
  // gives 0xF01E.
  TEscherRec* pic = entry->Add(0, EscherGetBlipSign(Picture->PictureType), (Picture->PictureType - 4072) & 0xFFFF);
  pic->WriteBuffer(Id.data(), 16);
  if (stored.Size() > 0) pic->WriteBuffer(stored.Memory(), stored.Size());
}

// --- properties, anchors, shapes ---------------------------------------------------------

TEscherProp& TEscherPropList::Add(int id) {
  // Keeps the list sorted by id; an id that is already present gets a second entry after it, and
  // both are written.
  auto at = std::upper_bound(props_.begin(), props_.end(), id, [](int v, const TEscherProp& p) { return v < p.Id; });
  return *props_.insert(at, TEscherProp{id, false, false, 0});
}

void TEscherPropList::Flush(TEscherStream& parent) const {
  if (props_.empty()) return;
  // The instance holds the number of properties.
  TEscherRec* r = parent.Add(3, static_cast<int>(props_.size()), escherid::kPropertyTable);
  for (const auto& p : props_) {
    // The id fills the low 14 bits, the picture flag bit 14 and the complex flag bit 15.
    r->WriteVal(static_cast<std::uint32_t>((p.Id & 0x3FFF) | (p.PictureId ? 0x4000 : 0) | (p.Complex ? 0x8000 : 0)), 2);
    r->WriteVal(p.Value, 4);
  }
}

void TEscherShapePos::Flush(TEscherStream& parent) const {
  TEscherRec* r = parent.Add(0, 0, escherid::kClientAnchor);
  // A leading zero and eight 2-byte fields make 18 bytes.
  for (int v : {0, StartCol, StartColOffset, StartRow, StartRowOffset, EndCol, EndColOffset, EndRow, EndRowOffset})
    r->WriteVal(static_cast<std::uint32_t>(v), 2);
}

void TEscherShape::Flush(TEscherStream& parent) const {
  TEscherRec* container = parent.AddCont(0, escherid::kShapeContainer);
  TEscherRec* sp = container->Add(2, 75, escherid::kShape);
  sp->WriteVal(static_cast<std::uint32_t>(Id), 4);
  sp->WriteVal(Flags, 4);
  TEscherPropList props;
  TEscherProp& pib = props.Add(260);
  pib.PictureId = true;
  // The store is referred to 1-based, so picture index 0 is written as 1.
  pib.Value = static_cast<std::uint32_t>(PictureIndex + 1);
  props.Flush(*container);
  Anchor.Flush(*container);
}

// --- drawings --------------------------------------------------------------------------------

TEscherGroup::TEscherGroup(TEscherStorage* storage, int drawingId) : storage_(storage), drawingId_(drawingId) {
  // The first cluster is taken at once, so GetRId is valid from construction on.
  clusters_.push_back(storage_->AllocateCluster(drawingId));
}

int TEscherGroup::IdOf(int sequence) const {
  // For example, sequence 1 in cluster 3 gives 3 * 1024 + 1 = 3073, and sequence 1030 gives
  // clusters_[1] * 1024 + 6.
  return clusters_[static_cast<std::size_t>(sequence / 1024)] * 1024 + sequence % 1024;
}

int TEscherGroup::GetMaxSId() const {
  // At a cluster's end this predicts the storage's next cluster without allocating it.
  if (sequence_ / 1024 >= static_cast<int>(clusters_.size())) return storage_->NextCluster() * 1024 + sequence_ % 1024;
  return IdOf(sequence_);
}

int TEscherGroup::GetSId() {
  // The 1,024th shape of a cluster would collide with the next drawing's ids.
  if (sequence_ / 1024 >= static_cast<int>(clusters_.size()))
    clusters_.push_back(storage_->AllocateCluster(drawingId_));
  // The sequence starts at 1, because offset 0 of the first cluster is the group shape's id
  // (GetRId).
  return IdOf(sequence_++);
}

TEscherShape* TEscherGroup::Add() {
  auto shape = std::make_unique<TEscherShape>();
  shape->Id = GetSId();
  TEscherShape* s = shape.get();
  shapes_.Add(std::move(shape));
  return s;
}

void TEscherGroup::Flush(TEscherStream& parent) const {
  TEscherRec* dg = parent.AddCont(0, escherid::kDrawingContainer);
  TEscherRec* data = dg->Add(0, drawingId_, escherid::kDrawingData);
  // The count includes the group shape.
  data->WriteVal(static_cast<std::uint32_t>(Count() + 1), 4);
  // The last shape's id, or the group shape's id when the drawing has no shapes.
  data->WriteVal(static_cast<std::uint32_t>(Count() > 0 ? shapes_.Last()->Id : GetRId()), 4);
  TEscherRec* group = dg->AddCont(0, escherid::kShapeGroupContainer);
  TEscherRec* first = group->AddCont(0, escherid::kShapeContainer);
  TEscherRec* bounds = first->Add(1, 0, escherid::kShapeGroupBounds);
  for (int i = 0; i < 4; ++i) bounds->WriteVal(0, 4);
  TEscherRec* sp = first->Add(2, 0, escherid::kShape);
  sp->WriteVal(static_cast<std::uint32_t>(GetRId()), 4);
  sp->WriteVal(5, 4);
  for (const auto& s : shapes_) s->Flush(*group);
}

TEscherStorage::TEscherStorage() {
  defaults_.Add(191).Value = 0x00080008;
  defaults_.Add(385).Value = 0x08000041;
  defaults_.Add(448).Value = 0x08000040;
}

int TEscherStorage::AllocateCluster(int drawingId) {
  clusterOwners_.push_back(drawingId);
  return static_cast<int>(clusterOwners_.size());
}

TEscherGroup* TEscherStorage::AddGroup() {
  // Drawing ids are 1-based and follow the order of adding, which Flush relies on to find a
  // cluster's owner.
  auto g = std::make_unique<TEscherGroup>(this, groups_.Count() + 1);
  TEscherGroup* result = g.get();
  groups_.Add(std::move(g));
  return result;
}

TEscherBlip* TEscherStorage::AddImage(std::unique_ptr<TEscherPicture> picture) {
  auto blip = std::make_unique<TEscherBlip>(std::move(picture));
  // A picture whose MD5 matches a stored one returns the stored entry, and the new entry is
  // destroyed.
  for (const auto& b : blips_)
    if (b->Id == blip->Id) return b.get();
  // The index is 0-based; a shape adds 1 when it refers to the picture.
  blip->Index = blips_.Count();
  TEscherBlip* result = blip.get();
  blips_.Add(std::move(blip));
  return result;
}

void TEscherStorage::Flush(TEscherStream& parent) const {
  TEscherRec* dgg = parent.AddCont(0, escherid::kDrawingGroupContainer);
  TEscherRec* data = dgg->Add(0, 0, escherid::kDrawingGroupData);
  const auto clusters = static_cast<std::uint32_t>(clusterOwners_.size());
  std::uint32_t shapes = 0;
  // Each drawing counts one more for its group shape.
  for (const auto& g : groups_) shapes += static_cast<std::uint32_t>(g->Count() + 1);
  // For example, 2 clusters give 3 * 1024 + 1 = 3073 and 3.
  data->WriteVal((clusters + 1) * 1024 + 1, 4);
  data->WriteVal(clusters + 1, 4);
  data->WriteVal(shapes, 4);
  data->WriteVal(static_cast<std::uint32_t>(groups_.Count()), 4);
  // One entry per cluster: its drawing and the ids it has used.
  for (std::uint32_t c = 1; c <= clusters; ++c) {
    const int owner = clusterOwners_[c - 1];
    // This works because AddGroup gives the drawing at index i the id i + 1.
    const TEscherGroup* g = groups_[owner - 1];
    const auto& own = g->Clusters();
    const auto at = static_cast<int>(std::find(own.begin(), own.end(), static_cast<int>(c)) - own.begin());
    // The count is the ids this drawing used in this cluster. For example, a drawing with clusters
    // {1, 3} and sequence 1500 gets 1024 for cluster 1 and 1500 - 1024 = 476 for cluster 3.
    const int used = std::clamp(g->NextSequence() - at * 1024, 0, 1024);
    data->WriteVal(static_cast<std::uint32_t>(owner), 4);
    data->WriteVal(static_cast<std::uint32_t>(used), 4);
  }
  // The instance holds the number of stored pictures.
  TEscherRec* store = dgg->AddCont(blips_.Count(), escherid::kPictureStoreContainer);
  for (const auto& b : blips_) b->Flush(*store);
  defaults_.Flush(*dgg);
  // The instance 4 matches the four colour values written below.
  TEscherRec* colours = dgg->Add(0, 4, escherid::kSplitMenuColours);
  for (std::uint32_t v : {0x0800000Du, 0x0800000Cu, 0x08000017u, 0x100000F7u}) colours->WriteVal(v, 4);
}

}  // namespace report
