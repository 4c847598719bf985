/*
 * Builds a tree of elements that keeps each element's attributes as one raw text, reads that tree
 * from a stream, writes it back, and escapes attribute values. Each item owns its children through
 * a vector of raw pointers and keeps a pointer back to its parent, which it uses to detach itself
 * when deleted. Deleting, copying and writing walk the tree with explicit stacks; only reading
 * recurses, and it stops at kMaxDepth. A document loads by clearing its root, checking the header
 * tag and letting the reader fill the root as the top element. GetProp and SetProp find a pair
 * with FindAttribute each time they are called, then unescape the value with XMLToStr or escape it
 * with StrToXML.
 */
#include "script/fs_xml.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/textcase.h"

namespace script {

using namespace rtl::literals;

namespace {

// The reader fetches this many bytes per stream call, and the writer flushes its line buffer once
// the buffer grows past this size.
constexpr std::int64_t kBufferSize = 4096;
// Deeper documents are refused: every reader and builder of the tree recurses.
constexpr int kMaxDepth = 2000;

// One name="value" pair located inside an attribute text.
struct AttributeSpan {
  // Where the pair's name begins; SetProp erases the old pair from here.
  std::size_t nameStart = 0;
  // The first byte after the opening quote.
  std::size_t valueStart = 0;
  std::size_t valueEnd = 0;  // the closing quote, or the text's end when unterminated
  // False when no closing quote follows; GetProp then answers empty, and SetProp replaces
  // everything up to the end of the text.
  bool terminated = false;
};

// Scans the pairs of an attribute text in order and answers the first whose
// name equals name. Values are skipped whole, so a value holding ` x="` is
// never mistaken for an attribute.
bool FindAttribute(std::string_view text, std::string_view name, AttributeSpan& found) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    while (i < n && static_cast<unsigned char>(text[i]) <= ' ') ++i;
    if (i >= n) break;
    std::size_t start = i;
    while (i < n && text[i] != '=' && static_cast<unsigned char>(text[i]) > ' ') ++i;
    std::string_view attrName = text.substr(start, i - start);
    if (i >= n || text[i] != '=') continue;  // a word without value: skip it
    ++i;
    if (i >= n || text[i] != '"') continue;  // unquoted value: read on as words
    ++i;
    std::size_t valueStart = i;
    // For `a="1" b="2"` and the name b: pair a closes at index 4, scanning resumes at 5, and b is
    // found as {6, 9, 10, true}.
    std::size_t close = text.find('"', i);
    bool terminated = close != std::string_view::npos;
    std::size_t valueEnd = terminated ? close : n;
    if (rtl::AnsiSameText(attrName, name)) {
      found = {start, valueStart, valueEnd, terminated};
      return true;
    }
    i = terminated ? close + 1 : n;
  }
  return false;
}

}  // namespace

// ---- TfsXMLItem ----

TfsXMLItem::~TfsXMLItem() {
  // The children go first; then the item leaves its parent's list, so the parent keeps no pointer
  // to freed memory.
  Clear();
  if (parent_) parent_->Detach(this);
}

void TfsXMLItem::Detach(TfsXMLItem* child) {
  // Searched from the end: the reader drops the child it just appended.
  auto it = std::find(children_.rbegin(), children_.rend(), child);
  // std::next(it).base() is the forward iterator to the same element the reverse iterator found; a
  // child that is not in the list is ignored.
  if (it != children_.rend()) children_.erase(std::next(it).base());
}

void TfsXMLItem::SetParent(TfsXMLItem* item) {
  if (parent_) parent_->Detach(this);
  parent_ = item;
}

void TfsXMLItem::Clear() {
  // Each item's children are taken out before it is deleted, so deleting
  // never recurses however deep the subtree is.
  std::vector<TfsXMLItem*> pending;
  // The swap empties this item's list before any deletion, so nothing is ever reached through it
  // again.
  pending.swap(children_);
  while (!pending.empty()) {
    TfsXMLItem* item = pending.back();
    pending.pop_back();
    pending.insert(pending.end(), item->children_.begin(), item->children_.end());
    // The item's own destructor then finds no children, because they already wait in pending.
    item->children_.clear();
    // A null parent keeps the destructor from calling Detach on a parent whose list has been
    // swapped out.
    item->parent_ = nullptr;
    delete item;
  }
}

TfsXMLItem* TfsXMLItem::Add() {
  auto* item = new TfsXMLItem;
  AddItem(item);
  return item;
}

void TfsXMLItem::AddItem(TfsXMLItem* item) {
  if (!item) throw rtl::EInvalidPointer("Ожидался элемент XML (TfsXMLItem)"_cp);
  // Only an item with children can be an ancestor: a new item is added at once.
  if (item == this || !item->children_.empty()) {
    // The check runs before any change, so when it throws the tree stays as it was.
    for (const TfsXMLItem* p = this; p; p = p->parent_)
      if (p == item) throw rtl::EInvalidOperation("Элемент XML нельзя вложить в него самого или в его потомка"_cp);
  }
  // An item that is already a child of this one is detached too, and so moves to the end.
  if (item->parent_) item->parent_->Detach(item);
  children_.push_back(item);
  item->parent_ = this;
}

void TfsXMLItem::InsertItem(int index, TfsXMLItem* item) {
  // AddItem does the checks and the detaching and appends the item; it is then moved to its place.
  // With two other children, index -3 puts it first and index 10 puts it last.
  AddItem(item);
  children_.pop_back();
  auto at = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(index, 0)), 0, children_.size());
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(at), item);
}

int TfsXMLItem::Find(std::string_view name) const {
  for (std::size_t i = 0; i < children_.size(); ++i)
    if (rtl::AnsiSameText(children_[i]->Name, name)) return static_cast<int>(i);
  return -1;
}

// Never answers null: looking up a missing name adds a child of that name.
TfsXMLItem* TfsXMLItem::FindItem(std::string_view name) {
  int i = Find(name);
  if (i >= 0) return children_[static_cast<std::size_t>(i)];
  TfsXMLItem* item = Add();
  item->Name = AnsiString(name);
  return item;
}

TfsXMLItem* TfsXMLItem::Root() {
  TfsXMLItem* item = this;
  while (item->parent_) item = item->parent_;
  return item;
}

int TfsXMLItem::IndexOf(const TfsXMLItem* item) const {
  auto it = std::find(children_.begin(), children_.end(), item);
  return it == children_.end() ? -1 : static_cast<int>(it - children_.begin());
}

void TfsXMLItem::Assign(const TfsXMLItem* item) {
  if (item == this) return;
  if (!item) {
    Clear();
    return;
  }
  // The source is copied whole before anything of this item changes: it may
  // lie inside this item's subtree (Clear would free it) or be one of its
  // ancestors (copying into the tree being read would never end). The copy
  // walks the tree without recursion, like deleting and writing.
  TfsXMLItem copy;
  // Each entry pairs a source item with the copy waiting to be filled; to->Add() creates the
  // copies of the children in source order, so the order holds however the stack is popped.
  std::vector<std::pair<const TfsXMLItem*, TfsXMLItem*>> pending{{item, &copy}};
  while (!pending.empty()) {
    auto [from, to] = pending.back();
    pending.pop_back();
    to->Name = from->Name;
    to->Text = from->Text;
    to->Data = from->Data;
    for (const TfsXMLItem* child : from->children_) pending.emplace_back(child, to->Add());
  }
  Clear();
  Name = copy.Name;
  Text = copy.Text;
  Data = copy.Data;
  // The copied children move over, and the local copy is destroyed with an empty list.
  children_.swap(copy.children_);
  // Add made the local copy their parent; without this they would point at a destroyed object.
  for (TfsXMLItem* child : children_) child->parent_ = this;
}

AnsiString TfsXMLItem::GetProp(std::string_view name) const {
  AttributeSpan span;
  // An unterminated value counts for PropExists but reads as empty here.
  if (!FindAttribute(Text, name, span) || !span.terminated) return {};
  return XMLToStr(std::string_view(Text).substr(span.valueStart, span.valueEnd - span.valueStart));
}

bool TfsXMLItem::PropExists(std::string_view name) const {
  AttributeSpan span;
  return FindAttribute(Text, name, span);
}

void TfsXMLItem::SetProp(std::string_view name, std::string_view value) {
  AnsiString attribute = AnsiString(name) + "=\"" + StrToXML(value) + "\"";
  AttributeSpan span;
  std::size_t at;
  // Found: the old pair is cut out and the new one goes in its place, with the name spelt as the
  // caller spells it. Not found: the pair is appended.
  if (FindAttribute(Text, name, span)) {
    std::size_t end = span.terminated ? span.valueEnd + 1 : Text.size();
    Text.erase(span.nameStart, end - span.nameStart);
    at = span.nameStart;
  } else {
    at = Text.size();
  }
  // Example: SetProp("b", "x") on `a="1"` gives `a="1" b="x"`, and SetProp("a", "9") on `a="1"
  // b="2"` gives `a="9" b="2"` with no blank added.
  if (at > 0 && Text[at - 1] != ' ') attribute.insert(attribute.begin(), ' ');
  Text.insert(at, attribute);
}

// ---- TfsXMLDocument ----

TfsXMLDocument::TfsXMLDocument() : root_(new TfsXMLItem) {}

TfsXMLDocument::~TfsXMLDocument() { delete root_; }

void TfsXMLDocument::Clear() { root_->Clear(); }

void TfsXMLDocument::LoadFromStream(rtl::TStream& stream) {
  // If a format error is raised midway, the root holds whatever was read before it.
  Clear();
  TfsXMLReader reader(stream);
  reader.ReadHeader();
  reader.ReadRootItem(root_);
}

void TfsXMLDocument::SaveToStream(rtl::TStream& stream) const {
  TfsXMLWriter writer(stream);
  writer.Indent = IndentOutput;
  writer.WriteHeader();
  writer.WriteRootItem(root_);
}

void TfsXMLDocument::LoadFromFile(const AnsiString& fileName) {
  rtl::TFileStream stream(fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
  LoadFromStream(stream);
}

void TfsXMLDocument::SaveToFile(const AnsiString& fileName) const {
  // Whole or not at all, through a link to its file, keeping its permissions.
  rtl::SaveFileAtomically(fileName, [this](rtl::TStream& stream) { SaveToStream(stream); });
}

void TfsXMLDocument::LoadFromString(std::string_view text) {
  rtl::TMemoryStream stream{std::string(text)};
  LoadFromStream(stream);
}

AnsiString TfsXMLDocument::SaveToString() const {
  rtl::TMemoryStream stream;
  SaveToStream(stream);
  return stream.Bytes();
}

// ---- TfsXMLReader ----

TfsXMLReader::TfsXMLReader(rtl::TStream& stream)
    : stream_(stream), buffer_(kBufferSize), position_(stream.Position()), size_(stream.Size()) {}

TfsXMLReader::~TfsXMLReader() {
  try {
    // position_ counts only consumed bytes, not buffered ones, so the stream ends up right behind
    // the last byte consumed.
    stream_.SetPosition(position_);
  } catch (...) {
    // A stream that cannot seek back leaves its position where reading stopped.
  }
}

void TfsXMLReader::ReadBuffer() {
  bufferFill_ = stream_.Read(buffer_.data(), kBufferSize);
  bufferIndex_ = 0;
}

void TfsXMLReader::SetPosition(std::int64_t pos) {
  position_ = pos;
  stream_.SetPosition(pos);
  // Any buffered bytes belong to the old position and are discarded.
  bufferFill_ = 0;
  bufferIndex_ = 0;
}

void TfsXMLReader::RaiseException() { throw rtl::Exception("Invalid file format"); }

int TfsXMLReader::NextByte() {
  // size_ is taken when the reader is built, so the reader stops there even if the stream has
  // grown since.
  if (position_ >= size_) return -1;
  if (bufferIndex_ >= bufferFill_) {
    ReadBuffer();
    // A stream that yields less than its size is treated as ended.
    if (bufferFill_ <= 0) {
      position_ = size_;
      return -1;
    }
  }
  ++position_;
  return static_cast<unsigned char>(buffer_[static_cast<std::size_t>(bufferIndex_++)]);
}

void TfsXMLReader::ReadItem(AnsiString& name, AnsiString& text) {
  // Outside a tag every byte up to the next '<' is dropped, so any text between tags is lost.
  // Quotes are not tracked, so any '>' ends the tag; StrToXML escapes '>' when values are written.
  enum { Outside, InTag, InComment } state = Outside;
  AnsiString tag;
  int dashes = 0;
  bool ended = false;
  while (!ended) {
    int c = NextByte();
    if (c < 0) {
      // The end of the stream inside a tag is an error; anywhere else it answers an empty name.
      if (state == InTag) RaiseException();
      tag.clear();
      break;
    }
    switch (state) {
      case Outside:
        if (c == '<') state = InTag;
        break;
      case InTag:
        if (c == '>') {
          ended = true;
        } else if (c == '<') {
          RaiseException();
        } else {
          tag.push_back(static_cast<char>(c));
          if (tag.size() == 3 && tag == "!--") {
            state = InComment;
            tag.clear();
            dashes = 0;
          }
        }
        break;
      case InComment:
        // dashes counts consecutive '-' up to two; a '>' right after two dashes closes the
        // comment, and the scan goes on for the next tag.
        if (dashes < 2)
          dashes = c == '-' ? dashes + 1 : 0;
        else if (c == '>')
          state = Outside;
        else
          dashes = 0;
        break;
    }
  }
  if (!tag.empty() && tag.back() == ' ') tag.pop_back();
  // The name runs up to the first blank. `<item name="x"/>` gives the name item and the text
  // `name="x"/`; ReadElement then strips the slash.
  std::size_t blank = tag.find(' ');
  if (blank == AnsiString::npos) {
    name = tag;
    text.clear();
  } else {
    name = tag.substr(0, blank);
    text = tag.substr(blank + 1);
  }
}

void TfsXMLReader::ReadHeader() {
  AnsiString name, text;
  ReadItem(name, text);
  // Only the name is checked; the header's attributes are ignored.
  if (name.compare(0, 4, "?xml") != 0) RaiseException();
}

void TfsXMLReader::ReadRootItem(TfsXMLItem* item) {
  AnsiString lastName;
  ReadElement(item, lastName, 0);
}

bool TfsXMLReader::ReadElement(TfsXMLItem* item, AnsiString& lastName, int depth) {
  if (depth > kMaxDepth) RaiseException();
  ReadItem(item->Name, item->Text);
  lastName = item->Name;
  // True for a closing tag and for the end of the stream, which gives an empty name.
  if (item->Name.empty() || item->Name[0] == '/') return true;
  if (item->Name.back() == '/') {
    item->Name.pop_back();
    return false;
  }
  if (!item->Text.empty() && item->Text.back() == '/') {
    item->Text.pop_back();
    return false;
  }
  // The child is appended before it is read, so it can fill itself in place; a child that met a
  // closing tag or the end is deleted, which also detaches it.
  for (;;) {
    auto* child = new TfsXMLItem;
    item->AddItem(child);
    if (ReadElement(child, lastName, depth + 1)) {
      delete child;
      break;
    }
  }
  // lastName is the tag that stopped the loop: it must be this element's own closing tag, case
  // ignored. At the end of the stream it is empty, and the check is skipped.
  if (!lastName.empty() && !rtl::AnsiSameText(lastName, "/" + item->Name)) RaiseException();
  return false;
}

// ---- TfsXMLWriter ----

void TfsXMLWriter::WriteLn(std::string_view s) {
  buffer_.append(s);
  // Without indenting there is no line end, so the whole document comes out as one line.
  if (Indent) buffer_.append("\r\n");
  if (buffer_.size() > static_cast<std::size_t>(kBufferSize)) FlushBuffer();
}

void TfsXMLWriter::FlushBuffer() {
  if (!buffer_.empty()) stream_.WriteString(buffer_);
  buffer_.clear();
}

void TfsXMLWriter::WriteHeader() { WriteLn("<?xml version=\"1.0\"?>"); }

void TfsXMLWriter::WriteItem(const TfsXMLItem* item, int level) {
  std::string line;
  if (Indent) line.assign(static_cast<std::size_t>(level), ' ');
  line += '<';
  line += item->Name;
  if (!item->Text.empty()) {
    // One blank separates the name from the attribute text unless the text already starts with
    // one.
    if (item->Text[0] != ' ') line += ' ';
    line += item->Text;
  }
  // A childless item is written as a self-closing tag, and WriteTree writes no closing tag for it.
  line += item->Count() > 0 ? ">" : "/>";
  WriteLn(line);
}

void TfsXMLWriter::WriteClosing(const TfsXMLItem* item, int level) {
  std::string line;
  if (Indent) line.assign(static_cast<std::size_t>(level), ' ');
  WriteLn(line + "</" + item->Name + ">");
}

void TfsXMLWriter::WriteTree(const TfsXMLItem* item, int level) {
  // Depth first with a stack of open elements, so any depth is written
  // without recursion.
  struct Open {
    const TfsXMLItem* item;
    int next;
    int level;
  };
  std::vector<Open> open;
  WriteItem(item, level);
  if (item->Count() > 0) open.push_back({item, 0, level});
  while (!open.empty()) {
    // top is not used after the push at the end of this pass, and that push may move the vector.
    Open& top = open.back();
    if (top.next == top.item->Count()) {
      WriteClosing(top.item, top.level);
      open.pop_back();
      continue;
    }
    const TfsXMLItem* child = top.item->Items(top.next++);
    // Each nesting level indents by two more blanks.
    const int childLevel = top.level + 2;
    WriteItem(child, childLevel);
    if (child->Count() > 0) open.push_back({child, 0, childLevel});
  }
}

void TfsXMLWriter::WriteRootItem(const TfsXMLItem* item) {
  WriteTree(item, 0);
  // The header is also still in the buffer if the tree was short, so this flush writes both.
  FlushBuffer();
}

// ---- text functions ----

AnsiString StrToXML(std::string_view s) {
  AnsiString out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      case '"': out += "&#34;"; break;
      case '&': out += "&#38;"; break;
      case '<': out += "&#60;"; break;
      case '>': out += "&#62;"; break;
      default: out += c;
    }
  }
  return out;
}

AnsiString XMLToStr(std::string_view s) {
  AnsiString out;
  out.reserve(s.size());
  const std::size_t n = s.size();
  std::size_t p = 0;
  // The last character is never the start of a reference.
  while (p + 1 < n) {
    if (s[p] != '&') {
      out += s[p++];
      continue;
    }
    // A numeric reference needs at least four bytes, "&#" plus one digit and ';', and the ';' is
    // looked for from the first digit on.
    if (p + 4 <= n && s[p + 1] == '#') {
      std::size_t semicolon = s.find(';', p + 3);
      if (semicolon != std::string_view::npos) {
        auto code = rtl::StrToInt(s.substr(p + 2, semicolon - p - 2));
        // Only the low byte is kept: "&#60;" gives '<', and "&#300;" gives 300 & 0xFF = 44, a
        // comma.
        out += static_cast<char>(code & 0xFF);
        p = semicolon + 1;
        continue;
      }
      // No terminator anywhere: the reference stays as it is.
    } else if (s.substr(p + 1, 5) == "quot;") {
      out += '"';
      p += 6;
      continue;
    }
    out += s[p++];
  }
  // The loop stops one byte short of the end, so "a&" yields 'a' in the loop and '&' here.
  if (p < n) out += s[p];
  return out;
}

AnsiString ValueToXML(const rtl::Variant& v) {
  switch (v.Type()) {
    case rtl::varSmallint:
    case rtl::varInteger:
    case rtl::varShortInt:
    case rtl::varByte:
    case rtl::varWord:
    case rtl::varLongWord:
    // Every integer type is widened to 64 bits; only string values need escaping, and a type not
    // listed becomes empty text.
    case rtl::varInt64: return rtl::IntToStr(v.AsInt64());
    case rtl::varSingle:
    case rtl::varDouble:
    case rtl::varExtended:
    case rtl::varCurrency: return rtl::FloatToStr(v.AsExtended());
    case rtl::varDate: return rtl::DateToStr(v.AsDate());
    case rtl::varBoolean: return v.AsBoolean() ? "1" : "0";
    case rtl::varString:
    case rtl::varOleStr: return StrToXML(v.AsString());
    default: return {};
  }
}

}  // namespace script
