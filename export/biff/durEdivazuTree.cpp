/*
 * Implements two maps from unsigned 32-bit keys to untyped pointers, plus a compile-time table of
 * bit counts per byte. TBTree keeps at most order - 1 keys per node, and each node owns its child
 * nodes. It inserts top-down, splitting any full node before descending into it, so a leaf always
 * has room. TAVLTree recurses down to a new leaf and rebalances with rotations on the way back up,
 * using the height cached in each node. Both trees free their node structure from the root's
 * destructor, but not the stored values.
 */
#include "export/biff/durEdivazuTree.h"

#include <array>

namespace report {

namespace {
constexpr const char* kUnit = "durEdivazu";

// Counted by clearing the lowest set bit until none is left.
constexpr std::array<std::uint8_t, 256> MakeBitCounts() {
  std::array<std::uint8_t, 256> table{};
  for (unsigned v = 0; v < 256; ++v) {
    std::uint8_t n = 0;
    // For v = 6 the loop sees 6, then 4, then stops at 0, so table[6] = 2.
    for (unsigned x = v; x != 0; x &= x - 1) ++n;
    table[v] = n;
  }
  return table;
}
constexpr std::array<std::uint8_t, 256> kBitCounts = MakeBitCounts();

// A missing child counts as height 0, so a leaf is 1, matching the default of a new node.
int Height(const TAVLTreeNode* node) { return node ? node->height : 0; }

void UpdateHeight(TAVLTreeNode* node) {
  // Reads only the children's cached heights, so children must be up to date before their parent
  // is updated.
  node->height = static_cast<std::uint8_t>(1 + std::max(Height(node->child[0]), Height(node->child[1])));
}
}  // namespace

const std::uint8_t* BitCountTable() { return kBitCounts.data(); }

// ---------------------------------------------------------------- B-tree node

TBTreeNode::TBTreeNode(int capacity) {
  VUZ_ASSERT(capacity >= 1, "", kUnit);
  // refs_ has one more slot than keys: ref i leads to keys below key i, and ref length_ to keys
  // above the last.
  keys_.assign(static_cast<std::size_t>(capacity), 0);
  values_.assign(static_cast<std::size_t>(capacity), nullptr);
  refs_.assign(static_cast<std::size_t>(capacity) + 1, nullptr);
}

TBTreeNode::~TBTreeNode() {
  // A node owns every child in refs_, so the tree is freed from the root. SetLen nulls the slots
  // whose children moved away, which keeps them from being deleted twice.
  for (TBTreeNode* child : refs_) delete child;
}

TMapKey TBTreeNode::GetKey(int i) const {
  VUZ_ASSERT(i >= 0 && i < length_, "", kUnit);
  return keys_[static_cast<std::size_t>(i)];
}

void* TBTreeNode::GetVal(int i) const {
  VUZ_ASSERT(i >= 0 && i < length_, "", kUnit);
  return values_[static_cast<std::size_t>(i)];
}

void TBTreeNode::SetKey(int i, TMapKey key) {
  VUZ_ASSERT(i >= 0 && i < length_, "", kUnit);
  keys_[static_cast<std::size_t>(i)] = key;
}

void TBTreeNode::SetVal(int i, void* value) {
  VUZ_ASSERT(i >= 0 && i < length_, "", kUnit);
  values_[static_cast<std::size_t>(i)] = value;
}

TBTreeNode* TBTreeNode::GetRef(int i) const {
  VUZ_ASSERT(i >= 0 && i <= length_, "", kUnit);
  return refs_[static_cast<std::size_t>(i)];
}

void TBTreeNode::SetRef(int i, TBTreeNode* node) {
  VUZ_ASSERT(i >= 0 && i <= length_, "", kUnit);
  refs_[static_cast<std::size_t>(i)] = node;
}

void TBTreeNode::SetLen(int length) {
  VUZ_ASSERT(length >= 0 && length <= Capacity(), "", kUnit);
  // Slots beyond a shorter length hold no references: they moved elsewhere.
  for (int i = length + 1; i <= length_; ++i) refs_[static_cast<std::size_t>(i)] = nullptr;
  length_ = length;
}

int BTreeFindIndex(const TBTreeNode& node, TMapKey key) {
  const int n = node.Length();
  // For keys {3, 7, 9}, key 8 gives 2 and key 10 gives Length() = 3, which names the last child
  // reference.
  if (n <= 9) {
    int i = 0;
    while (i < n && node.GetKey(i) < key) ++i;
    return i;
  }
  int lo = 0, hi = n;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (node.GetKey(mid) < key)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// ---------------------------------------------------------------- B-tree

TBTree::TBTree(int order) : order_(order) { VUZ_ASSERT(order >= 4 && order % 2 == 0, "zrTreeOrder", kUnit); }

TBTree::~TBTree() { delete root_; }

const TBTreeNode* TBTree::FindKey(TMapKey key, int& index) const {
  for (const TBTreeNode* node = root_; node;) {
    const int i = BTreeFindIndex(*node, key);
    // When the key is not at i, it can only be under reference i, between keys i - 1 and i; leaves
    // hold null references, which end the loop.
    if (i < node->Length() && node->GetKey(i) == key) {
      index = i;
      return node;
    }
    node = node->GetRef(i);
  }
  return nullptr;
}

bool TBTree::ItemExists(TMapKey key) const {
  int i;
  return FindKey(key, i) != nullptr;
}

void* TBTree::GetItem(TMapKey key) const {
  int i;
  const TBTreeNode* node = FindKey(key, i);
  return node ? node->GetVal(i) : nullptr;
}

void TBTree::SetItemExistence(TMapKey key, bool exists) {
  if (!exists) throw ENotImplemented("Removing keys not implemented");
  Insert(key, nullptr);
}

// Inserts at i of node: later keys, values and references shift right; the
// reference right of the new key is right.
static void InsertAt(TBTreeNode* node, int i, TMapKey key, void* value, TBTreeNode* right) {
  const int n = node->Length();
  node->SetLen(n + 1);
  // SetLen runs first so the setters accept index n + 1. References above i shift one place right,
  // ref i stays as the left neighbour, and right becomes ref i + 1.
  node->SetRef(n + 1, node->GetRef(n));
  for (int k = n; k > i; --k) {
    node->SetKey(k, node->GetKey(k - 1));
    node->SetVal(k, node->GetVal(k - 1));
    node->SetRef(k, node->GetRef(k - 1));
  }
  node->SetKey(i, key);
  node->SetVal(i, value);
  node->SetRef(i + 1, right);
}

void TBTree::Split(TBTreeNode* parent, int i) {
  TBTreeNode* c = parent->GetRef(i);
  // The parent must have room because the middle key of c moves into it.
  VUZ_ASSERT(c && Full(c) && !Full(parent), "", kUnit);
  const int length = c->Length();
  // With order 4 a full child holds keys 0 to 2 and h = 1. Key 1 goes up, key 0 stays in c with
  // refs 0 and 1, and key 2 moves to right with refs 2 and 3.
  const int h = length / 2;
  auto* right = new TBTreeNode(order_ - 1);
  right->SetLen(length - h - 1);
  for (int k = h + 1; k < length; ++k) {
    right->SetKey(k - h - 1, c->GetKey(k));
    right->SetVal(k - h - 1, c->GetVal(k));
  }
  for (int k = h + 1; k <= length; ++k) right->SetRef(k - h - 1, c->GetRef(k));
  const TMapKey key = c->GetKey(h);
  void* value = c->GetVal(h);
  for (int k = h + 1; k <= length; ++k) c->SetRef(k, nullptr);
  c->SetLen(h);
  InsertAt(parent, i, key, value, right);
}

bool TBTree::Insert(TMapKey key, void* value) {
  if (!root_) {
    root_ = new TBTreeNode(order_ - 1);
    root_->SetLen(1);
    root_->SetKey(0, key);
    root_->SetVal(0, value);
    return true;
  }
  // A full root is pushed below a new empty root and split. Height grows only here, so every leaf
  // stays at the same depth.
  if (Full(root_)) {
    auto* top = new TBTreeNode(order_ - 1);
    top->SetRef(0, root_);
    root_ = top;
    Split(top, 0);
  }
  TBTreeNode* node = root_;
  for (;;) {
    int i = BTreeFindIndex(*node, key);
    if (i < node->Length() && node->GetKey(i) == key) {
      node->SetVal(i, value);
      return false;
    }
    TBTreeNode* child = node->GetRef(i);
    if (!child) {
      InsertAt(node, i, key, value, nullptr);
      return true;
    }
    // A full child is split before entering it, so a later InsertAt in a leaf, or a split of its
    // own child, always has room. The split puts c's middle key at i in node, and that key may be
    // the key itself; otherwise a greater key goes to the new right half at i + 1.
    if (Full(child)) {
      Split(node, i);
      if (node->GetKey(i) == key) {
        node->SetVal(i, value);
        return false;
      }
      if (key >= node->GetKey(i)) ++i;
      child = node->GetRef(i);
    }
    node = child;
  }
}

static int CountKeys(const TBTreeNode* node) {
  if (!node) return 0;
  int n = node->Length();
  // Visits every node, so the cost is linear in the size of the tree.
  for (int i = 0; i <= node->Length(); ++i) n += CountKeys(node->GetRef(i));
  return n;
}

int TBTree::GetKeysCount() const { return CountKeys(root_); }

int TBTree::GetHeight() const {
  int h = 0;
  // Following the leftmost reference is enough because all leaves share one depth.
  for (const TBTreeNode* n = root_; n; n = n->GetRef(0)) ++h;
  return h;
}

static void Walk(const TBTreeNode* node, std::vector<TMapKey>* keys, std::vector<void*>* values) {
  if (!node) return;
  for (int i = 0; i < node->Length(); ++i) {
    // In-order: the subtree left of each key, then the key, then after the loop the rightmost
    // subtree, which yields ascending keys.
    Walk(node->GetRef(i), keys, values);
    if (keys) keys->push_back(node->GetKey(i));
    if (values) values->push_back(node->GetVal(i));
  }
  Walk(node->GetRef(node->Length()), keys, values);
}

void TBTree::GetKeysAndValues(std::vector<TMapKey>* keys, std::vector<void*>* values) const {
  // Counting first costs a full traversal but lets both lists be reserved once.
  const auto count = static_cast<std::size_t>(GetKeysCount());
  if (keys) {
    keys->clear();
    keys->reserve(count);
  }
  if (values) {
    values->clear();
    values->reserve(count);
  }
  Walk(root_, keys, values);
}

// ---------------------------------------------------------------- AVL tree

TAVLTreeNode::~TAVLTreeNode() {
  delete child[0];
  delete child[1];
}

const TAVLTreeNode* TAVLTree::FindKey(TMapKey key) const {
  const TAVLTreeNode* node = root_;
  while (node && node->key != key) node = node->child[key < node->key ? 1 : 0];
  return node;
}

void* TAVLTree::GetItem(TMapKey key) const {
  const TAVLTreeNode* node = FindKey(key);
  return node ? node->value : nullptr;
}

void TAVLTree::SetItemExistence(TMapKey key, bool exists) {
  if (!exists) throw ENotImplemented("Item cannot be removed");
  SetItem(key, nullptr);
}

void TAVLTree::SetItem(TMapKey key, void* value) {
  if (!root_) {
    root_ = new TAVLTreeNode(key, value);
    return;
  }
  Insert(nullptr, root_, key, value);
}

// parent is passed so Rotate can relink the subtree's new top; it is nullptr when node is the
// root.
void TAVLTree::Insert(TAVLTreeNode* parent, TAVLTreeNode* node, TMapKey key, void* value) {
  if (node->key == key) {
    node->value = value;
    return;
  }
  const int d = key < node->key ? 1 : 0;
  if (!node->child[d]) {
    node->child[d] = new TAVLTreeNode(key, value);
    // A new leaf makes its parent at least 2 high (the other side may be
    // higher already).
    UpdateHeight(node);
    return;
  }
  Insert(node, node->child[d], key, value);
  UpdateHeight(node);
  TAVLTreeNode* c = node->child[d];
  // The subtree is unbalanced only when the side just grown is 2 higher than the other; after one
  // insertion it cannot be more.
  if (Height(c) < Height(node->child[1 - d]) + 2) return;
  // When the grown child is heavier on its inner side, that grandchild is first rotated up into
  // c's place, turning the double case into a single one.
  if (Height(c->child[1 - d]) > Height(c->child[d])) Rotate(node, c, 1 - d);
  // Inserting 1, 2, 3 in order puts 2 at child[0] of 1 and 3 at child[0] of 2. Node 1 then reaches
  // height 3 against 0, and this rotation makes 2 the root with 1 as its child[1].
  Rotate(parent, node, d);
}

void TAVLTree::Rotate(TAVLTreeNode* parent, TAVLTreeNode* node, int d) {
  TAVLTreeNode* c = node->child[d];
  node->child[d] = c->child[1 - d];
  c->child[1 - d] = node;
  if (!parent)
    root_ = c;
  else if (parent->child[1] == node)
    parent->child[1] = c;
  else
    parent->child[0] = c;
  // node is now below c, so its height is recomputed first. The parent's height is recomputed by
  // the caller one level up, after its recursive Insert returns.
  UpdateHeight(node);
  UpdateHeight(c);
}

}  // namespace report
