// The RTF parser and node tree: what text becomes which nodes, how it is
// written back, the font and colour tables, the tree operations and errors.
#include <gtest/gtest.h>

#include <random>

#include "export/rtf/vuzGML.h"
#include "platform/rtl/exceptions.h"

namespace {

using report::EGmlError;
using report::TGmlNode;
using report::TGmlNodeList;
using report::TGmlRtf;
using report::TGmlRtfControl;
using report::TGmlRtfGroup;
using report::TGmlRtfNode;
using report::TGmlRtfNumber;
using report::TGmlRtfSymbol;
using report::TGmlRtfText;

// Serializes the whole tree into a memory stream and returns its bytes, so every check on written
// output goes through the same writer.
std::string Written(const TGmlRtf& rtf) {
  rtl::TMemoryStream out;
  rtf.Serialize(out);
  return out.Bytes();
}

// Parses the text and writes it back. A difference between input and result shows what the parser
// or writer normalises.
std::string RoundTrip(const std::string& text) {
  TGmlRtf rtf(text);
  return Written(rtf);
}

// A complete document with a one-entry font table and a colour table whose first entry is empty
// before its ";". The body holds hex-escaped bytes. Several tests read the tables and find nodes
// in it.
const char kDocument[] =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fcharset204 Arial;}}"
    "{\\colortbl ;\\red255\\green0\\blue0;}"
    "\\viewkind4\\uc1\\pard\\f0\\cf1\\fs20 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 world\\par\r\n}";

// Where input and output differ, the case names the rule. For "\\b1bold" the digits end the value,
// so "bold" is read as text and the writer puts a blank between "\\b1" and it.
TEST(GmlRtf, WritesBackWhatItReads) {
  struct Case {
    const char* what;
    std::string in, out;
  };
  // With "b" appended the word has 33 letters, and the expected output shows the last one read as
  // text. A control word therefore takes at most 32 letters here.
  const std::string a32(32, 'a');
  const Case cases[] = {
      {"plain document", "{\\rtf1\\ansi hello}", "{\\rtf1\\ansi hello}"},
      {"blank after a value, then text", "\\fs20 text", "\\fs20 text"},
      {"blank before a control word is not needed", "\\par \\pard x", "\\par\\pard x"},
      {"text right after digits gets its blank", "\\b1bold", "\\b1 bold"},
      {"several blanks: one goes with the control", "\\b   x", "\\b   x"},
      {"hex in lower case", "\\'E0\\'e0\\'aF", "\\'e0\\'e0\\'af"},
      {"\\' before a non-hex character", "\\'zz", "\\'zz"},
      {"\\' with one hex digit", "\\'az", "\\'az"},
      {"escaped specials", "\\\\\\{\\}x", "\\\\\\{\\}x"},
      {"control symbols", "\\~\\-\\_\\*x", "\\~\\-\\_\\*x"},
      {"33-letter word: the 33rd letter is text", "\\" + a32 + "b", "\\" + a32 + " b"},
      {"minus sign", "\\li-120 x", "\\li-120 x"},
      {"plus sign is dropped", "\\li+120 x", "\\li120 x"},
      {"a sign without digits stays text", "\\foo-bar", "\\foo -bar"},
      {"CR and LF dropped", "{\\rtf1 a\r\nb\rc\nd}\r\n", "{\\rtf1 abcd}"},
      {"line break after a control word", "\\par\r\nNext", "\\par Next"},
      {"empty group keeps the rest", "{\\rtf1{}after{}}", "{\\rtf1{}after{}}"},
      {"empty group alone", "{}", "{}"},
      {"raw 8-bit text that looks like structure", "\\par \x81\x82\x83 x", "\\par \x81\x82\x83 x"},
      {"backslash at the very end", "ab\\", "ab\\"},
      {"unbalanced close ends the parse", "ab}cd", "ab"},
      {"unclosed group is not a group", "x{\\b y", "x"},
  };
  // The case's description is streamed into the failure message, so a failing case is named.
  for (const Case& c : cases) EXPECT_EQ(RoundTrip(c.in), c.out) << c.what;
}

// The text yields seven top-level nodes in this order: control "b" with value 1, text "x", the
// number 0xE0, a "'" symbol, text "zz", a group holding one control, and a backslash symbol. The
// "'" symbol and the "zz" text come from "\\'zz", whose letters are not hex.
TEST(GmlRtf, NodeKinds) {
  TGmlRtf rtf("\\b1 x\\'e0\\'zz{\\i}\\\\");
  TGmlRtfNode* root = rtf.Root();
  ASSERT_EQ(root->NodesCount(), 7);
  auto* b = dynamic_cast<TGmlRtfControl*>(root->Node(0));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetHeader(), "b");
  EXPECT_EQ(b->GetValue(), 1);
  auto* x = dynamic_cast<TGmlRtfText*>(root->Node(1));
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->GetBody(), "x") << "the blank went with the control word";
  auto* hex = dynamic_cast<TGmlRtfNumber*>(root->Node(2));
  ASSERT_NE(hex, nullptr);
  EXPECT_EQ(hex->Value(), 0xE0);
  auto* quote = dynamic_cast<TGmlRtfSymbol*>(root->Node(3));
  ASSERT_NE(quote, nullptr);
  EXPECT_EQ(quote->Symbol(), '\'');
  EXPECT_EQ(root->Node(4)->GetBody(), "zz");
  auto* group = dynamic_cast<TGmlRtfGroup*>(root->Node(5));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->NodesCount(), 1);
  EXPECT_EQ(group->Node(0)->Parent(), group);
  EXPECT_EQ(dynamic_cast<TGmlRtfSymbol*>(root->Node(6))->Symbol(), '\\');
  // Indices outside [0, NodesCount()) give nullptr rather than an error, both one past the end and
  // negative.
  EXPECT_EQ(root->Node(7), nullptr);
  EXPECT_EQ(root->Node(-1), nullptr);
  // "\\i" has no digits, so HasValue is false. GetValue on such a node throws, as
  // TreeOperationErrors shows.
  EXPECT_FALSE(dynamic_cast<TGmlRtfControl*>(group->Node(0))->HasValue());
}

// Font(i) converts to false for an index with no entry. The colour entry left empty before its ";"
// yields no colour, so Color(0) is the red one and Color(1) is nullptr.
TEST(GmlRtf, FontAndColourTables) {
  TGmlRtf rtf(kDocument);
  ASSERT_EQ(rtf.FontsCount(), 1);
  EXPECT_EQ(rtf.Font(0).GetIndex(), 0);
  EXPECT_EQ(rtf.Font(0).GetCharset(), 204);
  EXPECT_EQ(rtf.Font(0).GetName(), "Arial");
  EXPECT_FALSE(rtf.Font(1));
  EXPECT_FALSE(rtf.Font(-1));
  ASSERT_EQ(rtf.ColorsCount(), 1) << "the automatic entry makes no colour";
  EXPECT_EQ(rtf.Color(0)->Serialize(), "\\red255\\green0\\blue0");
  EXPECT_EQ(rtf.Color(1), nullptr);
  // "\\pard" sits inside the outer "{\\rtf1 ...}" group, and that group is a subnode of the root.
  TGmlRtfNode* pard = rtf.Root()->Find("pard");
  ASSERT_NE(pard, nullptr);
  EXPECT_EQ(pard->Parent()->Parent(), rtf.Root());
  // A blank keeps a control word from text that follows it (";" too), the
  // one before "\\'cf" goes, and the line break at the end leaves a blank.
  EXPECT_EQ(RoundTrip(kDocument),
            "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fcharset204 Arial;}}{\\colortbl ;\\red255\\green0\\blue0 ;}"
            "\\viewkind4\\uc1\\pard\\f0\\cf1\\fs20\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 world\\par }");
}

// An entry without "\\f" digits has index -1, one without "\\fcharset" has charset 0, and one
// trailing ";" is cut from the name. Entries not wrapped in their own groups give no fonts, yet
// the table is still detected.
TEST(GmlRtf, FontTableVariants) {
  struct Case {
    const char* text;
    int count, index, charset;
    const char* name;
  };
  const Case cases[] = {
      {"{\\fonttbl{\\f0\\fcharset204 Arial;}{\\f1\\fnil Courier New;}}", 2, 0, 204, "Arial"},
      {"{\\fonttbl{\\fnil Times;}}", 1, -1, 0, "Times"},  // no number, no charset
      {"{\\fonttbl{\\f3\\fcharset0}}", 1, 3, 0, ""},      // no name
      {"{\\fonttbl{\\f2 Name;;}}", 1, 2, 0, "Name;"},     // one ";" removed
      {"{\\fonttbl\\f0\\fnil Arial;}", 0, -1, 0, ""},     // entries without groups
  };
  for (const Case& c : cases) {
    TGmlRtf rtf(c.text);
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(rtf.HasFontTable());
    ASSERT_EQ(rtf.FontsCount(), c.count);
    // With no entries Font(0) has nothing to check.
    if (c.count == 0) continue;
    EXPECT_EQ(rtf.Font(0).GetIndex(), c.index);
    EXPECT_EQ(rtf.Font(0).GetCharset(), c.charset);
    EXPECT_EQ(rtf.Font(0).GetName(), c.name);
  }
  TGmlRtf none("{\\rtf1 x}");
  EXPECT_FALSE(none.HasFontTable());
  EXPECT_FALSE(none.HasColorTable());
}

// The expected texts are compared whole, so a change in wording fails here. A colour entry missing
// its blue part, or naming red twice, makes the whole table invalid.
TEST(GmlRtf, Errors) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"", "Range for parsing [0, 0) is out of bounds [0, 0)"},
      {"x", "Range for parsing [0, 1) is out of bounds [0, 1)"},
      {"{\\colortbl;\\red255\\green0;}", "Invalid RTF color table"},  // no blue
      {"{\\colortbl;\\red1\\red2\\green0\\blue0;}", "Invalid RTF color table"},
  };
  for (const Case& c : cases) {
    try {
      TGmlRtf rtf(c.text);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const EGmlError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // Values beyond int raise rtl::EConvertError, not EGmlError. 99999999999 and 2147483648 exceed
  // 2147483647, while -2147483648 is the smallest int and is accepted.
  EXPECT_THROW(TGmlRtf("\\li99999999999 x"), rtl::EConvertError);
  EXPECT_THROW(TGmlRtf("{\\b\\li2147483648}"), rtl::EConvertError);
  EXPECT_NO_THROW(TGmlRtf("\\li-2147483648 x"));
}

// Returns the EGmlError text, or "no error" when f returns normally. Other exception types
// propagate and fail the test.
template <class F>
std::string MessageOf(F f) {
  try {
    f();
  } catch (const EGmlError& e) {
    return e.what();
  }
  return "no error";
}

TEST(GmlRtf, TreeOperationErrors) {
  // The text is 13 characters long, so character indices run 0..12 and index 12 is "x". The root
  // holds three nodes (the group, "\\b" and "x"), so the inclusive range [0, 3] passes the last
  // one and [2, 1] is reversed.
  TGmlRtf rtf("{\\rtf1 a}\\b x");
  TGmlRtfNode* root = rtf.Root();
  rtl::TMemoryStream out;
  EXPECT_EQ(MessageOf([&] { rtf.Char(13); }), "The specified index 13 is out of bounds [0, 12]");
  EXPECT_EQ(MessageOf([&] { rtf.Char(-1); }), "The specified index -1 is out of bounds [0, 12]");
  EXPECT_EQ(rtf.Char(12), 'x');
  EXPECT_EQ(MessageOf([&] { root->Select(2, 1); }), "Invalid range of subnodes [2, 1]");
  EXPECT_EQ(MessageOf([&] { root->Select(0, 3); }), "Invalid range of subnodes [0, 3]");
  EXPECT_EQ(MessageOf([&] { root->SerializeSubNodes(out, 2, 1); }), "Invalid range [2, 1] for serialization");
  EXPECT_EQ(MessageOf([&] { static_cast<TGmlRtfControl*>(root->Node(1))->GetValue(); }),
            "RTF control word doesn't have a value");
  EXPECT_EQ(MessageOf([&] { rtf.Parse(3, 3); }), "Range for parsing [3, 4) is out of bounds [0, 13)");
  EXPECT_EQ(MessageOf([&] { rtf.Parse(0, 13); }), "Range for parsing [0, 14) is out of bounds [0, 13)");
  // The count is cut at the text's end: from index 11 only " x" remains. A start past the end
  // gives an empty string, and a negative count reaches the allocator and fails.
  EXPECT_EQ(rtf.Copy(11, 100), " x");
  EXPECT_EQ(rtf.Copy(20, 2), "");
  EXPECT_EQ(MessageOf([&] { rtf.Copy(0, -1); }), "Failed to allocate -1 bytes");
  // A node whose parent no longer lists it.
  TGmlRtfNode* inner = root->Node(0)->Node(0);
  // Select with one argument takes the subnodes from that index on as an owned list. Holding it
  // keeps the inner nodes alive while the group gets an empty list.
  auto detached = root->Node(0)->Select(0);  // keep the nodes reachable for freeing
  root->Node(0)->SetSubNodes(std::make_unique<report::TGmlNodeList>());
  // inner still names the group as its parent, but the group's list no longer holds it, so
  // SelfSubIndex throws. After the list is restored it is index 0 again, and the root, which has
  // no parent, gives -1.
  EXPECT_EQ(MessageOf([&] { inner->SelfSubIndex(); }), "RTF node is not contained in the list of parent's subnodes");
  root->Node(0)->SetSubNodes(std::move(detached));
  EXPECT_EQ(inner->SelfSubIndex(), 0);
  EXPECT_EQ(root->SelfSubIndex(), -1);
}

TEST(GmlRtf, FindSelectAndRemove) {
  TGmlRtf rtf(kDocument);
  TGmlRtfNode* root = rtf.Root();
  // An empty name matches every node, starting with the node searched from. The second argument
  // caps how many are returned.
  auto all = root->FindAll("");
  EXPECT_EQ((*all)[0], root) << "the node itself comes first";
  auto cfs = root->FindAll("cf");
  ASSERT_EQ(cfs->size(), 1u);
  EXPECT_EQ(static_cast<TGmlRtfControl*>((*cfs)[0])->GetValue(), 1);
  EXPECT_EQ(root->FindAll("f", 1)->size(), 1u);
  EXPECT_EQ(root->FindAll("", 3)->size(), 3u);
  EXPECT_EQ(root->Find("nothing"), nullptr);
  EXPECT_EQ(root->Find("FS"), nullptr) << "names are case-sensitive";

  // What the RTF export does with a memo: the body from the paragraph reset
  // on, without resets, renumbered.
  TGmlRtfNode* pard = rtf.Root()->Find("pard");
  // body is the group holding "\\pard", and at is "\\pard"'s position in it, taken before the
  // resets go. After removal, index at holds the node that followed "\\pard", so the selection
  // starts at "\\f0".
  auto* body = static_cast<TGmlRtfNode*>(pard->Parent());
  const int at = pard->SelfSubIndex();
  const auto resets = root->FindAll("pard");
  for (auto* n : *resets) n->Remove(true);
  // The group is tied to rtf but not placed in its tree. It receives the selected nodes as its own
  // list.
  TGmlRtfGroup group(&rtf);
  group.SetSubNodes(body->Select(at));
  const auto colours = group.FindAll("cf");
  // Only the value changes, so the output reads "\\cf7" where the document had "\\cf1".
  for (auto* n : *colours) static_cast<TGmlRtfControl*>(n)->SetValue(7);
  rtl::TMemoryStream out;
  group.Serialize(out);
  EXPECT_EQ(out.Bytes(), "{\\f0\\cf7\\fs20\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 world\\par }");
  // The group frees only its list: the tree is intact.
  EXPECT_EQ(rtf.Root()->Find("viewkind")->Parent(), body);

  // Removing a table entry drops it from the tables instead of leaving a
  // dangling entry behind.
  rtf.Font(0).Node()->Remove(true);
  EXPECT_EQ(rtf.FontsCount(), 0);
  static_cast<TGmlRtfNode*>(rtf.Root()->Find("colortbl")->Parent())->Remove(true);
  EXPECT_EQ(rtf.ColorsCount(), 0);
  EXPECT_EQ(Written(rtf).find("colortbl"), std::string::npos);
}

// Removing many nodes at once leaves what removing them one by one leaves:
// the same text, the same tables; a node inside another one of the list
// goes with it, a node named twice goes once.
TEST(GmlRtf, RemoveAllIsRemoveOfEach) {
  // Three "\\pard" words, one of them inside a nested group, and two font entries.
  const std::string text =
      "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier;}}{\\colortbl;\\red1\\green2\\blue3;}"
      "\\pard a\\par{\\pard\\b b\\par}\\pard c\\par}";
  TGmlRtf each(text), all(text);
  const auto resets = each.Root()->FindAll("pard");
  for (auto* n : *resets) n->Remove(true);
  each.Font(1).Node()->Remove(true);
  // The list holds every "\\pard", the second font entry, a control inside that entry, and the
  // first "\\pard" again. RemoveAll must handle both the nested node and the duplicate.
  TGmlNodeList chosen = *all.Root()->FindAll("pard");
  chosen.push_back(all.Font(1).Node());
  chosen.push_back(all.Font(1).Node()->Find("f"));  // inside the entry
  chosen.push_back(chosen.front());                 // twice
  TGmlNode::RemoveAll(chosen, true);
  EXPECT_EQ(Written(all), Written(each));
  EXPECT_EQ(Written(all).find("pard"), std::string::npos);
  EXPECT_EQ(all.FontsCount(), 1);
  EXPECT_EQ(all.Font(0).GetName(), "Arial");
  EXPECT_EQ(all.ColorsCount(), 1);

  // Without freeing, the nodes are only taken out of their lists.
  TGmlRtf kept("\\b x\\i y");
  TGmlRtfNode* bold = kept.Root()->Node(0);
  // With false, bold is unlinked but not freed. The test then owns it and deletes it.
  TGmlNode::RemoveAll({bold}, false);
  EXPECT_EQ(bold->Parent(), nullptr);
  EXPECT_EQ(Written(kept), "x\\i y");
  delete bold;

  // A node missing from its parent's list fails before any list changes.
  TGmlRtf broken("{\\b x}\\i y");
  TGmlRtfNode* group = broken.Root()->Node(0);
  // As in TreeOperationErrors, the group's list is swapped for an empty one, so its node is no
  // longer listed by its parent. The failure must leave "\\i" in place, and the root keeps its
  // three nodes.
  auto inner = group->Select(0);
  group->SetSubNodes(std::make_unique<TGmlNodeList>());
  EXPECT_EQ(MessageOf([&] {
              TGmlNode::RemoveAll({(*inner)[0], broken.Root()->Node(1)}, true);
            }),
            "RTF node is not contained in the list of parent's subnodes");
  EXPECT_EQ(broken.Root()->NodesCount(), 3);
  // Giving the list back lets the tree free those nodes.
  group->SetSubNodes(std::move(inner));
}

TEST(GmlRtf, SetHeaderAndBodyReplaceTheSlices) {
  // The writer uses the new name and text in place of the parsed ones, and Find matches the new
  // name.
  TGmlRtf rtf("\\b bold\\i0 x");
  rtf.Root()->Node(0)->SetHeader("ul");
  rtf.Root()->Node(1)->SetBody("under");
  EXPECT_EQ(Written(rtf), "\\ul under\\i0 x");
  EXPECT_EQ(rtf.Root()->Find("ul"), rtf.Root()->Node(0));
}

// Hostile texts end in a tree or an error, never in a crash.
TEST(GmlRtf, HostileTexts) {
  // Texts covering 200000 unclosed braces, 5000 nested groups and 100001 backslashes. The loop
  // only requires parsing and writing to finish.
  const std::string deep(200000, '{');
  const std::string deepClosed = std::string(5000, '{') + "x" + std::string(5000, '}');
  const std::string backslashes(100001, '\\');
  // Exactly kMaxGroupDepth nested groups are written back unchanged. The 5000-level text is
  // expected to come back empty, so it lies past the limit.
  const std::string nested = [] {
    std::string s;
    for (int i = 0; i < report::TGmlRtf::kMaxGroupDepth; ++i) s += "{\\b";
    s += " x";
    for (int i = 0; i < report::TGmlRtf::kMaxGroupDepth; ++i) s += "}";
    return s;
  }();
  for (const std::string* text : {&deep, &deepClosed, &backslashes, &nested}) {
    TGmlRtf rtf(*text);
    Written(rtf);
  }
  EXPECT_EQ(RoundTrip(nested), nested) << "groups up to the depth limit are read";
  EXPECT_EQ(RoundTrip(deepClosed), "") << "deeper groups are not";
}

// Well-formed RTF in the form the writer uses (a blank after a control word
// exactly when text follows, lower-case hex, no "+" signs, no leading zeros)
// with line breaks anywhere in text: parsing and writing back gives the text
// without its CR and LF.
class RtfGenerator {
 public:
  // The seed makes each document reproducible, and a failing seed is printed.
  explicit RtfGenerator(unsigned seed) : random_(seed) {}

  // State is reset, so one generator can build several documents. A third of the documents get
  // text after the outer group.
  std::string Document() {
    out_.clear();
    lastWasControl_ = false;
    Group(0);
    if (Chance(3)) Text();
    return out_;
  }

 private:
  // Chance(n) is true with probability 1/n. Between includes both ends.
  bool Chance(int oneIn) { return std::uniform_int_distribution<int>(0, oneIn - 1)(random_) == 0; }
  int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }

  void Emit(const std::string& s, bool control) {
    out_ += s;
    lastWasControl_ = control;
  }

  // Names have 1 to 10 letters, about a quarter of them upper case. Half the words get a value up
  // to 999999999, which fits in int, and a minus sign goes only on nonzero values.
  void Control() {
    std::string word = "\\";
    for (int n = Between(1, 10); n > 0; --n)
      word += static_cast<char>(Chance(4) ? 'A' + Between(0, 25) : 'a' + Between(0, 25));
    if (Chance(2)) {
      const int value = Between(0, 999999999);
      if (value != 0 && Chance(3)) word += '-';  // "-0" would come back as "0"
      word += std::to_string(value);
    }
    Emit(word, true);
  }

  // A run after a control word starts with the blank the writer would put there. About a tenth of
  // picks add CR LF and a tenth add CR or LF alone. The pool holds no backslash or brace, so text
  // never reads as structure.
  void Text() {
    static const std::string chars = "abcXYZ 0123456789.,;:'\"!?()[]<>-+=*/&%$#@^_~|`\xC0\xE0\xFF\x80\x81\x82\x83\t";
    std::string text = lastWasControl_ ? " " : "";
    for (int n = Between(1, 12); n > 0; --n) {
      const int kind = Between(0, 9);
      if (kind == 0)
        text += "\r\n";
      else if (kind == 1)
        text += Chance(2) ? "\r" : "\n";
      else
        text += chars[static_cast<std::size_t>(Between(0, static_cast<int>(chars.size()) - 1))];
    }
    Emit(text, false);
  }

  // Each group has up to 8 picks. Kinds 8 and 9, a second text run in a row, and a group past
  // depth 6 emit nothing, so nesting stays at most 7 levels.
  void Group(int depth) {
    Emit("{", false);
    bool lastText = false;
    for (int n = Between(0, 8); n > 0; --n) {
      const int kind = Between(0, 9);
      if (kind <= 2) {
        Control();
        lastText = false;
      } else if (kind <= 4 && !lastText) {
        Text();  // two text runs in a row would read as one
        lastText = true;
      } else if (kind == 5 && depth < 6) {
        Group(depth + 1);
        lastText = false;
      } else if (kind == 6) {
        static const char hex[] = "0123456789abcdef";
        Emit(std::string("\\'") + hex[Between(0, 15)] + hex[Between(0, 15)], false);
        lastText = false;
      } else if (kind == 7) {
        // Besides the escaped specials this includes "\\|" and "\\:".
        static const std::string symbols = "\\{}~-_*|:";
        Emit(std::string("\\") + symbols[static_cast<std::size_t>(Between(0, 8))], false);
        lastText = false;
      }
    }
    Emit("}", false);
  }

  std::mt19937 random_;
  std::string out_;
  bool lastWasControl_ = false;
};

// The expected output, since the parser drops every CR and LF.
std::string WithoutLineBreaks(std::string s) {
  s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n'; }), s.end());
  return s;
}

TEST(GmlRtf, RoundTripOfWellFormedTextsDropsOnlyLineBreaks) {
  // ASSERT stops at the first failing seed, whose number and document are printed.
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    RtfGenerator generator(seed);
    const std::string text = generator.Document();
    ASSERT_EQ(RoundTrip(text), WithoutLineBreaks(text)) << "seed " << seed << ": " << text;
  }
}

}  // namespace
