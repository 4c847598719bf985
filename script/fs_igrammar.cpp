/*
 * Compiles a language's XML grammar text into a linked tree of nodes and hands out one shared
 * compiled grammar per language. The constructor loads the document and picks out the parser,
 * types and errors sections. It then compiles every child of the root as a rule through the
 * recursive Compile, and links each reference node to its rule by name once all rules exist.
 * ApplyTo later copies the parser section's keywords and options onto a lexer. fsGetGrammar keeps
 * compiled grammars in a process-wide cache behind a mutex and drops them all when the language
 * registry's generation changes.
 */
#include "script/fs_igrammar.h"

#include <map>
#include <mutex>

#include "platform/rtl/textcase.h"
#include "script/fs_ilanguages.h"

namespace script {

namespace {

// Names arrive here already in small letters from Compile, so the table keys are lower case; any
// name not in the table, such as "expr", is taken as a reference to the rule of that name.
TfsGrammarNode::Kind KindOf(const AnsiString& name) {
  // The transparent comparator std::less<> lets find look up an AnsiString without building a
  // std::string key each call.
  static const std::map<std::string, TfsGrammarNode::Kind, std::less<>> kinds = {
      {"char", TfsGrammarNode::Char},
      {"keyword", TfsGrammarNode::Keyword},
      {"ident", TfsGrammarNode::Ident},
      {"number", TfsGrammarNode::Number},
      {"string", TfsGrammarNode::String},
      {"frstring", TfsGrammarNode::FRString},
      {"eol", TfsGrammarNode::EOL},
      {"eof", TfsGrammarNode::EndOfText},
      {"sequence", TfsGrammarNode::Sequence},
      {"switch", TfsGrammarNode::Switch},
      {"optionalswitch", TfsGrammarNode::OptionalSwitch},
      {"loop", TfsGrammarNode::Loop},
      {"optionalloop", TfsGrammarNode::OptionalLoop},
      {"optional", TfsGrammarNode::Optional},
  };
  auto it = kinds.find(name);
  return it == kinds.end() ? TfsGrammarNode::Reference : it->second;
}

// Tolerates a null parent and answers null, so lookups can be chained through sections the grammar
// may lack (errors_ under a missing parser_ stays null).
const TfsXMLItem* ChildNamed(const TfsXMLItem* item, std::string_view name) {
  if (!item) return nullptr;
  int i = item->Find(name);
  return i < 0 ? nullptr : item->Items(i);
}

}  // namespace

// The order matters: errors_ must be set before any Compile call, because Compile resolves each
// node's err attribute through it.
TfsGrammar::TfsGrammar(std::string_view text) {
  document_.LoadFromString(text);
  const TfsXMLItem* root = document_.Root();
  parser_ = ChildNamed(root, "parser");
  types_ = ChildNamed(root, "types");
  errors_ = ChildNamed(parser_, "errors");
  if (parser_)
    for (int i = 0; i < parser_->Count(); ++i) {
      const TfsXMLItem* option = parser_->Items(i);
      // Only an explicit text="0" turns variable declaration off; any other value or a missing
      // option leaves the default true.
      if (rtl::AnsiLowerCase(option->Name) == "declarevars" && option->GetProp("text") == "0") declareVars_ = false;
    }
  if (const TfsXMLItem* syntax = ChildNamed(errors_, "syntaxerror")) syntaxError_ = syntax->GetProp("text");
  for (int i = 0; i < root->Count(); ++i) {
    // Each child of the root is a rule definition, while its descendants get their kinds from
    // KindOf.
    const TfsGrammarNode* rule = Compile(root->Items(i), true);
    rules_.emplace(rule->name, rule);  // the first rule of a name wins
  }
  // References are linked only after every rule is compiled, so a rule may refer to one defined
  // later in the text; a name with no rule leaves rule null.
  for (TfsGrammarNode* reference : references_) reference->rule = FindRule(reference->name);
  program_ = FindRule("program");
  if (!program_) {
    // nodes_ is a deque, so adding a node never moves the ones whose addresses are already held in
    // children, rules_ and references_.
    TfsGrammarNode& empty = nodes_.emplace_back();
    empty.kind = TfsGrammarNode::Rule;
    empty.name = "program";
    program_ = &empty;
  }
}

// Builds nodes depth first: the node is placed in nodes_ before its children are compiled, so a
// parent's address is fixed while its subtree is added.
const TfsGrammarNode* TfsGrammar::Compile(const TfsXMLItem* item, bool isRule) {
  TfsGrammarNode& node = nodes_.emplace_back();
  node.name = rtl::AnsiLowerCase(item->Name);
  node.kind = isRule ? TfsGrammarNode::Rule : KindOf(node.name);
  // text and node are folded to small letters for comparison, while add and addText keep their
  // case because they are written out as given.
  node.text = rtl::AnsiLowerCase(item->GetProp("text"));
  node.node = rtl::AnsiLowerCase(item->GetProp("node"));
  node.add = item->GetProp("add");
  node.hasAddText = item->PropExists("addtext");
  node.addText = item->GetProp("addtext");
  AnsiString err = item->GetProp("err");
  if (!err.empty())
    if (const TfsXMLItem* message = ChildNamed(errors_, err)) node.errMessage = message->GetProp("text");
  AnsiString skip = item->GetProp("skip");
  // skip="0" sets noSkip and skip="1" sets loopSkip; any other value, or none, leaves both false.
  node.noSkip = skip == "0";
  node.loopSkip = skip == "1";
  node.term = item->GetProp("term") == "1";
  if (node.kind == TfsGrammarNode::Reference) references_.push_back(&node);
  for (int i = 0; i < item->Count(); ++i) node.children.push_back(Compile(item->Items(i), false));
  return &node;
}

const TfsGrammarNode* TfsGrammar::FindRule(std::string_view name) const {
  // Rule keys are element names folded to small letters by Compile, so the query is folded the
  // same way to ignore case.
  auto it = rules_.find(rtl::AnsiLowerCase(name));
  return it == rules_.end() ? nullptr : it->second;
}

void TfsGrammar::ApplyTo(TfsParser& parser) const {
  if (!parser_) return;
  // Each child element of the keywords section contributes its element name as a keyword.
  if (const TfsXMLItem* keywords = ChildNamed(parser_, "keywords"))
    for (int i = 0; i < keywords->Count(); ++i) parser.AddKeyword(keywords->Items(i)->Name);
  for (int i = 0; i < parser_->Count(); ++i) {
    const TfsXMLItem* option = parser_->Items(i);
    AnsiString name = rtl::AnsiLowerCase(option->Name);
    AnsiString value = option->GetProp("text");
    if (name == "identchars")
      parser.ConstructCharset(value);
    else if (name == "commentline1")
      parser.CommentLine1 = value;
    else if (name == "commentline2")
      parser.CommentLine2 = value;
    else if (name == "commentblock1")
      parser.SetCommentBlock1(value);
    else if (name == "commentblock2")
      parser.SetCommentBlock2(value);
    else if (name == "stringquotes")
      parser.StringQuotes = value;
    else if (name == "hexsequence")
      parser.HexSequence = value;
    else if (name == "specstrchar")
      parser.SpecStrChar = parser.SpecStrChar || value == "1";
    else if (name == "casesensitive")
      parser.CaseSensitive = parser.CaseSensitive || value == "1";
    else if (name == "skipeol")
      parser.SkipEOL = parser.SkipEOL && value != "0";
    else if (name == "skipchar")
      parser.SkipChar = value;
  }
}

std::shared_ptr<const TfsGrammar> fsGetGrammar(const AnsiString& language) {
  // The mutex covers the generation check, the lookup and the compile, so two threads asking for
  // the same new language compile it once.
  static std::mutex lock;
  static std::map<std::string, std::shared_ptr<const TfsGrammar>> cache;
  static unsigned cachedGeneration = 0;
  std::lock_guard guard(lock);
  unsigned generation = fsLanguageGeneration();
  // The text is fetched before the cache is consulted, so an unregistered name raises even while
  // an old entry could still match.
  AnsiString text = fsGetLanguage(language);  // raises for an unregistered name
  // A changed registry generation means any language may have been replaced, so every cached
  // grammar is dropped; callers holding a shared_ptr keep theirs alive.
  if (generation != cachedGeneration) {
    cache.clear();
    cachedGeneration = generation;
  }
  // Keys are upper-cased, so "Pascal" and "PASCAL" share one compiled grammar.
  AnsiString key = rtl::AnsiUpperCase(language);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  auto grammar = std::make_shared<const TfsGrammar>(text);
  cache.emplace(key, grammar);
  return grammar;
}

}  // namespace script
