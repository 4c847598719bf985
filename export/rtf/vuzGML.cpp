/*
 * Parses one RTF text into a tree of nodes and writes the tree back out. The TGmlRtf constructor
 * parses the whole text with a backtracking scanner: SkipList tries a control word, a group, a hex
 * escape, a control symbol and a text run in that order, using position_ and stack_ to rewind
 * failed tries. It then sets every parent and indexes the font and colour table entries as
 * pointers into the tree. Nodes read their header and body through the document as slices of text_
 * unless they have been given a string of their own. Freeing nodes goes through Forget first, so
 * the font and colour vectors never keep pointers into freed subtrees.
 */
#include "export/rtf/vuzGML.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/rtl/format.h"
#include "platform/rtl/variant.h"
#include "report/res/vuzRes.h"

namespace report {

namespace {

// Formats the message and throws EGmlError; being noreturn, it can guard a range check with no
// return after it.
[[noreturn]] void Fail(const char* format, std::initializer_list<rtl::Variant> args) {
  throw EGmlError(rtl::Format(format, args));
}

void Write(rtl::TStream& stream, std::string_view bytes) {
  // An empty view writes nothing, so WriteBuffer is never called with a zero length.
  if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

}  // namespace

// ---------------------------------------------------------------- TGmlNode

void TGmlNode::DestroyTree() {
  // Post-order: each child's descendants are freed before the child is deleted. The list is
  // cleared afterwards, so the node keeps an empty list rather than dangling pointers.
  if (!subNodes_) return;
  for (TGmlNode* n : *subNodes_) {
    n->DestroyTree();
    delete n;
  }
  subNodes_->clear();
}

void TGmlNode::UpdateParent() {
  if (!subNodes_) return;
  for (TGmlNode* n : *subNodes_) {
    n->parent_ = this;
    // Needed after a parse, because SkipList builds its lists without setting any parent.
    n->UpdateParent();
  }
}

int TGmlNode::SelfSubIndex() const {
  if (!parent_) return -1;
  const TGmlNodeList* list = parent_->subNodes_.get();
  if (list) {
    auto it = std::find(list->begin(), list->end(), this);
    if (it != list->end()) return static_cast<int>(it - list->begin());
  }
  // A parent whose list lacks the node means the tree is inconsistent; -1 is kept for the
  // no-parent case only.
  throw EGmlError("RTF node is not contained in the list of parent's subnodes");
}

void TGmlNode::Remove(bool free) {
  const int index = SelfSubIndex();
  if (index >= 0) parent_->subNodes_->erase(parent_->subNodes_->begin() + index);
  parent_ = nullptr;
  if (free) {
    // Forget must run while the subtree is still alive, because it walks the subtree with FindAll
    // to collect the pointers to drop.
    if (auto* rtf = dynamic_cast<TGmlRtfNode*>(this); rtf && rtf->Document()) rtf->Document()->Forget(this);
    DestroyTree();
    delete this;
  }
}

void TGmlNode::RemoveAll(const TGmlNodeList& nodes, bool free) {
  if (nodes.empty()) return;
  // Example: with nodes {G, T}, T a child of G and free true, only G is taken, and freeing G
  // deletes T. With free false both are taken: T leaves G's list and G leaves its own parent's
  // list.
  const std::unordered_set<const TGmlNode*> chosen(nodes.begin(), nodes.end());
  // Freed with a chosen ancestor, a node needs no removal of its own.
  const auto belowChosen = [&](const TGmlNode* n) {
    for (const TGmlNode* p = n->parent_; p; p = p->parent_)
      if (chosen.count(p)) return true;
    return false;
  };
  std::vector<TGmlNode*> taken;
  std::unordered_set<const TGmlNode*> seen;
  for (TGmlNode* n : nodes)
    if (seen.insert(n).second && !(free && belowChosen(n))) taken.push_back(n);
  const std::unordered_set<const TGmlNode*> detach(taken.begin(), taken.end());
  // Each parent's list is walked once, however many of its nodes go; every
  // node is found in its parent's list before any list changes.
  std::unordered_map<TGmlNode*, std::size_t> perParent;
  for (TGmlNode* n : taken)
    if (n->parent_) ++perParent[n->parent_];
  const auto leaving = [&](const TGmlNode* n) { return detach.count(n) > 0; };
  for (const auto& [parent, count] : perParent) {
    const TGmlNodeList* list = parent->subNodes_.get();
    // Every list is checked before any list is changed, so a mismatch throws with the tree
    // untouched. Example: P holds [A, B, C], and A and C are taken; the count is 2 and count_if
    // finds 2.
    if (!list || static_cast<std::size_t>(std::count_if(list->begin(), list->end(), leaving)) != count)
      throw EGmlError("RTF node is not contained in the list of parent's subnodes");
  }
  for (const auto& entry : perParent) {
    TGmlNodeList& list = *entry.first->subNodes_;
    // remove_if keeps the remaining sub-nodes in their order.
    list.erase(std::remove_if(list.begin(), list.end(), leaving), list.end());
  }
  // A taken node with no parent is counted under no parent; it only gets its parent cleared.
  for (TGmlNode* n : taken) n->parent_ = nullptr;
  if (!free) return;
  // The documents drop their font and colour entries in the freed subtrees,
  // each in one pass.
  std::unordered_map<TGmlRtf*, std::unordered_set<const TGmlNode*>> gone;
  for (TGmlNode* n : taken)
    if (auto* rtf = dynamic_cast<TGmlRtfNode*>(n); rtf && rtf->Document()) {
      // An empty name with limit 0 yields the node itself and every node below it.
      const std::unique_ptr<TGmlNodeList> below = rtf->FindAll({}, 0);
      gone[rtf->Document()].insert(below->begin(), below->end());
    }
  // One Forget pass per document, however many subtrees it loses.
  for (auto& [document, set] : gone) document->Forget(set);
  for (TGmlNode* n : taken) {
    n->DestroyTree();
    delete n;
  }
}

std::unique_ptr<TGmlNodeList> TGmlNode::Select(int first, int last) const {
  const int count = NodesCount();
  // Example: with 5 sub-nodes, Select(1) gives nodes 1..4. With no sub-nodes last becomes -1, so
  // any call fails.
  if (last == -1) last = count - 1;
  if (first < 0 || last >= count || first > last) Fail("Invalid range of subnodes [%d, %d]", {first, last});
  return std::make_unique<TGmlNodeList>(subNodes_->begin() + first, subNodes_->begin() + last + 1);
}

// ---------------------------------------------------------------- TGmlRtfNode

AnsiString TGmlRtfNode::GetHeader() const { return document_ ? document_->Copy(header_) : header_.Data; }

// With a document, Copy returns Data when it is set and the source slice otherwise; without a
// document only Data is available.
AnsiString TGmlRtfNode::GetBody() const { return document_ ? document_->Copy(body_) : body_.Data; }

void TGmlRtfNode::Serialize(rtl::TStream& stream) const {
  // The base node writes only its sub-nodes, never its own body; the root relies on this.
  if (!Empty()) SerializeSubNodes(stream, 0, -1);
}

TGmlRtfNode* TGmlRtfNode::Node(int index) const {
  // Returning nullptr past the end lets SerializeSubNodes look at Node(i + 1) on the last index.
  // The cast assumes every sub-node is a TGmlRtfNode.
  if (index < 0 || index >= NodesCount()) return nullptr;
  return static_cast<TGmlRtfNode*>((*subNodes_)[static_cast<std::size_t>(index)]);
}

TGmlRtfNode* TGmlRtfNode::Find(const AnsiString& name) const {
  if (!subNodes_) return nullptr;
  for (TGmlNode* n : *subNodes_) {
    auto* node = static_cast<TGmlRtfNode*>(n);
    // Pre-order: a node is tested before its own sub-nodes, so the first match in document order
    // wins.
    if (node->GetHeader() == name) return node;
    if (TGmlRtfNode* hit = node->Find(name)) return hit;
  }
  return nullptr;
}

namespace {

void CollectMatches(TGmlRtfNode* node, const AnsiString& name, int limit, TGmlNodeList& out) {
  // The limit is checked on entry and before each child, so the walk stops as soon as limit nodes
  // are collected.
  if (limit > 0 && static_cast<int>(out.size()) >= limit) return;
  if (name.empty() || node->GetHeader() == name) out.push_back(node);
  for (int i = 0; i < node->NodesCount(); ++i) {
    if (limit > 0 && static_cast<int>(out.size()) >= limit) return;
    CollectMatches(node->Node(i), name, limit, out);
  }
}

}  // namespace

std::unique_ptr<TGmlNodeList> TGmlRtfNode::FindAll(const AnsiString& name, int limit) {
  auto out = std::make_unique<TGmlNodeList>();
  CollectMatches(this, name, limit, *out);
  return out;
}

void TGmlRtfNode::SerializeSubNodes(rtl::TStream& stream, int first, int last) const {
  const int count = NodesCount();
  if (count == 0) return;
  if (last == -1) last = count - 1;
  // Unlike Select, an empty list returns quietly here.
  if (first < 0 || first > last || last >= count) Fail("Invalid range [%d, %d] for serialization", {first, last});
  for (int i = first; i <= last; ++i) {
    const TGmlRtfNode* node = Node(i);
    node->Serialize(stream);
    // The blank that ended the control word keeps it apart from the text.
    if (dynamic_cast<const TGmlRtfControl*>(node) && dynamic_cast<const TGmlRtfText*>(Node(i + 1))) Write(stream, " ");
  }
}

void TGmlRtfGroup::Serialize(rtl::TStream& stream) const {
  Write(stream, "{");
  TGmlRtfNode::Serialize(stream);
  Write(stream, "}");
}

void TGmlRtfText::Serialize(rtl::TStream& stream) const {
  AnsiString text = GetBody();
  // Copied before the CR and LF bytes are stripped, so the stored body keeps them.
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }), text.end());
  Write(stream, text);
}

std::int32_t TGmlRtfControl::GetValue() const {
  if (!hasValue_) throw EGmlError("RTF control word doesn't have a value");
  return value_;
}

void TGmlRtfControl::Serialize(rtl::TStream& stream) const {
  // Example: header "fs" with value -5 writes "\fs-5". A source "+" and the ending blank are not
  // reproduced here; SerializeSubNodes adds the blank where text follows.
  Write(stream, "\\" + GetHeader() + (hasValue_ ? std::to_string(value_) : std::string()));
}

void TGmlRtfNumber::Serialize(rtl::TStream& stream) const {
  static const char digits[] = "0123456789abcdef";
  // Example: value 0xE9 gives digits[14] and digits[9], which is "\'e9".
  const char text[4] = {'\\', '\'', digits[value_ >> 4], digits[value_ & 15]};
  Write(stream, std::string_view(text, 4));
}

void TGmlRtfSymbol::Serialize(rtl::TStream& stream) const {
  // A "\" that ends the text has no symbol: no NUL byte is made up for it.
  Write(stream, symbol_ == '\0' ? std::string_view("\\") : std::string_view(std::string{'\\', symbol_}));
}

// ---------------------------------------------------------------- fonts and colours

namespace {

const TGmlRtfControl* FirstControl(const TGmlRtfNode* node, const char* name) {
  // Find searches the entry's whole subtree, so a nested group's "f" can match before a later one
  // at the top level.
  return dynamic_cast<const TGmlRtfControl*>(node->Find(name));
}

}  // namespace

int TGmlRtfFont::GetIndex() const {
  const TGmlRtfControl* c = group_ ? FirstControl(group_, "f") : nullptr;
  return c && c->HasValue() ? c->GetValue() : -1;
}

int TGmlRtfFont::GetCharset() const {
  const TGmlRtfControl* c = group_ ? FirstControl(group_, "fcharset") : nullptr;
  return c && c->HasValue() ? c->GetValue() : 0;
}

AnsiString TGmlRtfFont::GetName() const {
  if (!group_) return {};
  for (int i = 0; i < group_->NodesCount(); ++i)
    if (auto* text = dynamic_cast<TGmlRtfText*>(group_->Node(i))) {
      AnsiString name = text->GetBody();
      // Example: "Arial;" gives "Arial". A name split over several text nodes yields only its
      // first piece.
      if (!name.empty() && name.back() == ';') name.pop_back();
      return name;
    }
  return {};
}

AnsiString TGmlRtfColor::Serialize() const {
  // GetValue throws for a component without a value. Example output: "\red255\green0\blue0".
  return rtl::Format("\\red%d\\green%d\\blue%d", {red_->GetValue(), green_->GetValue(), blue_->GetValue()});
}

// ---------------------------------------------------------------- TGmlRtf

TGmlRtf::TGmlRtf(const AnsiString& text) : text_(text), root_(std::make_unique<TGmlRtfNode>(this)) {
  // The root body spans the whole text; the root has no header.
  root_->body_ = {0, Length(), {}};
  // Parse needs first < last, so a text shorter than two characters fails here.
  std::unique_ptr<TGmlNodeList> nodes = Parse(0, Length() - 1);
  // Parse answers nullptr when nothing was recognised; the root then stays without a list.
  if (nodes) root_->subNodes_ = std::move(nodes);
  root_->UpdateParent();
  try {
    if (!root_->Empty()) {
      LoadFonts();
      LoadColors();
    }
  } catch (...) {
    root_->DestroyTree();  // the destructor does not run for a failed constructor
    throw;
  }
}

// root_ frees the root itself; DestroyTree frees everything below it first.
TGmlRtf::~TGmlRtf() { root_->DestroyTree(); }

std::unique_ptr<TGmlNodeList> TGmlRtf::Parse(std::int32_t first, std::int32_t last) {
  // The message shows the range as half-open, hence last + 1.
  if (first < 0 || first >= last || last >= Length())
    Fail("Range for parsing [%d, %d) is out of bounds [%d, %d)", {first, last + 1, 0, Length()});
  // Resetting the scanner state lets Parse be called again on another range of the same text. The
  // nodes it returns have no parents set; the caller attaches them.
  stack_.clear();
  depth_ = 0;
  position_ = first;
  last_ = last;
  std::unique_ptr<TGmlNodeList> result = SkipList();
  stack_.clear();
  // The backtracking stack is only needed during a parse, so its memory is released.
  stack_.shrink_to_fit();
  return result;
}

TGmlRtfFont TGmlRtf::Font(int index) const {
  if (index < 0 || index >= FontsCount()) return TGmlRtfFont();
  return TGmlRtfFont((*fonts_)[static_cast<std::size_t>(index)]);
}

const TGmlRtfColor* TGmlRtf::Color(int index) const {
  if (index < 0 || index >= ColorsCount()) return nullptr;
  // The pointer points into colors_ and stops being valid after a Forget erases entries.
  return &(*colors_)[static_cast<std::size_t>(index)];
}

char TGmlRtf::Char(std::int32_t offset) const {
  if (offset < 0 || offset >= Length())
    Fail("The specified index %d is out of bounds [%d, %d]", {offset, 0, Length() - 1});
  return text_[static_cast<std::size_t>(offset)];
}

std::int32_t TGmlRtf::Copy(std::int32_t offset, std::int32_t length, char* buffer) const {
  // An offset outside the text or a length of zero copies nothing instead of throwing.
  if (offset < 0 || length <= 0 || offset >= Length()) return 0;
  // Example: offset 8 and length 5 in a 10-byte text copy 2 bytes.
  const std::int32_t n = std::min(length, Length() - offset);
  std::copy_n(text_.data() + offset, n, buffer);
  return n;
}

AnsiString TGmlRtf::Copy(std::int32_t offset, std::int32_t length) const {
  if (length < 0) Fail("Failed to allocate %d bytes", {length});
  AnsiString s(static_cast<std::size_t>(length), '\0');
  // The string is shrunk to the bytes actually copied, so an offset past the end gives an empty
  // string.
  s.resize(static_cast<std::size_t>(Copy(offset, length, s.data())));
  return s;
}

std::uint8_t TGmlRtf::HexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  // 255 is the out-of-range marker; callers test for values above 15.
  return 255;
}

void TGmlRtf::Forget(TGmlNode* node) {
  auto* rtf = dynamic_cast<TGmlRtfNode*>(node);
  if (!rtf) return;
  // The set holds the node itself as well as its whole subtree.
  std::unique_ptr<TGmlNodeList> gone = rtf->FindAll({}, 0);
  Forget(std::unordered_set<const TGmlNode*>(gone->begin(), gone->end()));
}

void TGmlRtf::Forget(const std::unordered_set<const TGmlNode*>& set) {
  if (set.empty()) return;
  if (fonts_)
    fonts_->erase(std::remove_if(fonts_->begin(), fonts_->end(), [&](TGmlRtfNode* f) { return set.count(f) > 0; }),
                  fonts_->end());
  if (colors_)
    colors_->erase(std::remove_if(colors_->begin(), colors_->end(),
                                  [&](const TGmlRtfColor& c) {
                                    // A colour is dropped when any one of its three control words
                                    // is going.
                                    return set.count(c.Red()) || set.count(c.Green()) || set.count(c.Blue());
                                  }),
                   colors_->end());
}

// ---------------------------------------------------------------- scanner

char TGmlRtf::Current() const { return position_ > last_ ? '\0' : text_[static_cast<std::size_t>(position_)]; }

char TGmlRtf::Get() {
  const char c = Current();
  // At the end the position does not move, so every later Get also answers NUL. A NUL byte inside
  // the range reads as the end too.
  if (c != '\0') ++position_;
  return c;
}

// Each Push in a Skip function is balanced by exactly one Pop: Pop(false) rewinds a failed try,
// and Pop(true) keeps the progress.
void TGmlRtf::Push() { stack_.push_back(position_); }

void TGmlRtf::Pop(bool keep) {
  if (stack_.empty()) throw EGmlError("Parser stack is empty");
  if (!keep) position_ = stack_.back();
  stack_.pop_back();
}

int TGmlRtf::Prepare() {
  const char c = Get();
  switch (c) {
    case '\0': return kEnd;
    case '{': return kOpen;
    case '}': return kClose;
    case '\\': {
      const char next = Current();
      // The escapes "\\", "\{" and "\}" answer the escaped byte rather than kControl. SkipControl
      // rejects them, and SkipControlSymbol picks them up.
      if (next == '\\' || next == '{' || next == '}') return static_cast<unsigned char>(Get());
      return kControl;
    }
    // Read as unsigned, bytes 0x80..0xFF stay below the kControl, kOpen and kClose values.
    default: return static_cast<unsigned char>(c);
  }
}

bool TGmlRtf::SkipAlpha() {
  if (!IsAlpha(Current())) return false;
  Get();
  return true;
}

bool TGmlRtf::SkipDigit() {
  if (!IsDigit(Current())) return false;
  Get();
  return true;
}

std::unique_ptr<TGmlNodeList> TGmlRtf::SkipList() {
  auto list = std::make_unique<TGmlNodeList>();
  try {
    for (;;) {
      // The order matters: a failed SkipControl lets SkipNumber claim "\'e9" before
      // SkipControlSymbol can. With bad hex digits, "\'" becomes a symbol and the digits become
      // text.
      TGmlRtfNode* node = SkipControl();
      if (!node) node = SkipGroup();
      if (!node) node = SkipNumber();
      if (!node) node = SkipControlSymbol();
      if (!node) node = SkipText();
      // A "}", the end of the range, or a "{" that no group accepts ends the list and stays unread
      // for the caller.
      if (!node) break;
      list->push_back(node);
    }
  } catch (...) {
    // A number out of range ends the parse: free what was built.
    for (TGmlNode* n : *list) {
      n->DestroyTree();
      delete n;
    }
    throw;
  }
  if (list->empty()) return nullptr;
  return list;
}

TGmlRtfNode* TGmlRtf::SkipControl() {
  Push();
  const std::int32_t start = position_;
  if (Prepare() != kControl) {
    Pop(false);
    return nullptr;
  }
  const std::int32_t letters = position_;
  // At most 32 letters are taken; a 33rd letter starts the next node as text.
  for (int i = 0; i < 32 && SkipAlpha(); ++i) {
  }
  if (position_ == letters) {
    Pop(false);
    return nullptr;
  }
  auto control = std::make_unique<TGmlRtfControl>(this);
  control->header_ = {letters, position_ - letters, {}};
  const std::int32_t signAt = position_;
  const char sign = Current();
  if (sign == '+' || sign == '-') Get();
  const std::int32_t digits = position_;
  // At most 10 digits are taken; any further digits become text.
  for (int i = 0; i < 10 && SkipDigit(); ++i) {
  }
  if (position_ > digits) {
    // The sign belongs to the number; "+" is not written back.
    const AnsiString number = (sign == '-' ? "-" : "") + Copy(digits, position_ - digits);
    // Ten digits at most: the value fits 64 bits, and one beyond 32 bits is
    // the document's fault, said in the user's words.
    const long long value = std::stoll(number);
    if (value < INT32_MIN || value > INT32_MAX)
      throw rtl::EConvertError(vuzOwnText("zrRtfNumberRange", {rtl::Variant(number)}));
    control->SetValue(static_cast<std::int32_t>(value));
  } else {
    // A sign without digits is not the control word's: it stays text.
    position_ = signAt;
  }
  // One blank after the word is consumed and counted in its body.
  if (Current() == ' ') Get();
  control->body_ = {start, position_ - start, {}};
  Pop(true);
  return control.release();
}

TGmlRtfNode* TGmlRtf::SkipGroup() {
  Push();
  const std::int32_t start = position_;
  // At the depth limit the "{" is left unread, which ends the enclosing list.
  if (Prepare() != kOpen || depth_ >= kMaxGroupDepth) {
    Pop(false);
    return nullptr;
  }
  auto group = std::make_unique<TGmlRtfGroup>(this);
  ++depth_;  // Parse starts again from 0 after a failure
  std::unique_ptr<TGmlNodeList> contents = SkipList();
  --depth_;
  if (contents) group->subNodes_ = std::move(contents);
  // An empty group "{}" is a group too: the text after it is not lost.
  if (Prepare() != kClose) {
    group->DestroyTree();
    Pop(false);
    return nullptr;
  }
  // The body spans both braces.
  group->body_ = {start, position_ - start, {}};
  Pop(true);
  return group.release();
}

TGmlRtfNode* TGmlRtf::SkipNumber() {
  // All four bytes at position_..position_+3 must lie within the range being parsed.
  if (position_ + 3 > last_) return nullptr;
  const char* p = text_.data() + position_;
  if (p[0] != '\\' || p[1] != '\'') return nullptr;
  const std::uint8_t hi = HexDigit(p[2]), lo = HexDigit(p[3]);
  if (hi > 15 || lo > 15) return nullptr;
  auto* number = new TGmlRtfNumber(this, static_cast<std::uint8_t>(hi * 16 + lo));
  // No Push is needed: the bytes were checked by direct look before anything was consumed.
  number->body_ = {position_, 4, {}};
  position_ += 4;
  return number;
}

TGmlRtfNode* TGmlRtf::SkipControlSymbol() {
  if (Current() != '\\') return nullptr;
  Push();
  const std::int32_t start = position_;
  Get();
  // At the end of the range this is NUL; see TGmlRtfSymbol::Serialize.
  const char symbol = Get();
  // A letter starts a control word, so it is not taken as a symbol.
  if (IsAlpha(symbol)) {
    Pop(false);
    return nullptr;
  }
  auto* node = new TGmlRtfSymbol(this, symbol);
  node->body_ = {start, position_ - start, {}};
  Pop(true);
  return node;
}

TGmlRtfNode* TGmlRtf::SkipText() {
  const std::int32_t start = position_;
  while (!IsSpecChar(Current())) Get();
  if (position_ == start) return nullptr;
  auto* text = new TGmlRtfText(this);
  text->body_ = {start, position_ - start, {}};
  return text;
}

void TGmlRtf::LoadFonts() {
  // Entries are the groups that follow the "fonttbl" control word in its parent. Example:
  // "{\fonttbl{\f0 Arial;}{\f1 Times;}}" gives two entries.
  TGmlRtfNode* table = root_->Find("fonttbl");
  if (!table) return;
  fonts_ = std::make_unique<std::vector<TGmlRtfNode*>>();
  // Find found the table below the root, so it has a parent.
  auto* parent = static_cast<TGmlRtfNode*>(table->Parent());
  for (int i = table->SelfSubIndex() + 1; i < parent->NodesCount(); ++i)
    if (auto* group = dynamic_cast<TGmlRtfGroup*>(parent->Node(i))) fonts_->push_back(group);
}

void TGmlRtf::LoadColors() {
  TGmlRtfNode* table = root_->Find("colortbl");
  if (!table) return;
  colors_ = std::make_unique<std::vector<TGmlRtfColor>>();
  auto* parent = static_cast<TGmlRtfNode*>(table->Parent());
  TGmlRtfControl* slots[3] = {nullptr, nullptr, nullptr};
  static const char* const names[3] = {"red", "green", "blue"};
  int separators = 0;
  // Example: "{\colortbl;\red255\green0\blue0;}" counts the first ";" and then completes red,
  // green and blue, giving one colour numbered 1.
  for (int i = table->SelfSubIndex() + 1; i < parent->NodesCount(); ++i) {
    TGmlRtfNode* node = parent->Node(i);
    if (dynamic_cast<TGmlRtfText*>(node)) {
      const AnsiString text = node->GetBody();
      separators += static_cast<int>(std::count(text.begin(), text.end(), ';'));
      continue;
    }
    auto* control = dynamic_cast<TGmlRtfControl*>(node);
    if (!control) continue;
    const AnsiString name = control->GetHeader();
    for (int s = 0; s < 3; ++s) {
      if (name != names[s]) continue;
      // A component repeated before its triple is complete throws; the constructor then frees the
      // tree.
      if (slots[s]) throw EGmlError("Invalid RTF color table");
      slots[s] = control;
    }
    if (slots[0] && slots[1] && slots[2]) {
      colors_->emplace_back(slots[0], slots[1], slots[2], separators);
      slots[0] = slots[1] = slots[2] = nullptr;
    }
  }
  // An incomplete triple at the end of the table throws as well.
  if (slots[0] || slots[1] || slots[2]) throw EGmlError("Invalid RTF color table");
}

}  // namespace report
