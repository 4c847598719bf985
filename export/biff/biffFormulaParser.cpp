/*
 * Turns formula text into reverse-Polish tokens. The lexer splits 8-bit text into spaces, digit
 * runs, names, quoted strings, operators and other symbols, keeping the wide characters of the
 * optional source for non-Latin names and strings. Parse drops every space except those between
 * two terms, which become the intersection operator. A recursive descent (Formula, PPTerm, Term
 * and its alternatives) then feeds TBiffFormulaRPNStack, which orders operators by priority within
 * frames opened for each call and each argument. Alternatives that fail rewind through Save and
 * Restore, and each Save is met by one Restore or Drop on every path.
 */
#include "export/biff/biffFormulaParser.h"

#include <algorithm>
#include <memory>

#include "export/core/vuzCryptoAssert.h"
#include "platform/rtl/format.h"
#include "platform/rtl/scope_guard.h"
#include "platform/rtl/textcase.h"
#include "platform/rtl/variant.h"
#include "report/res/vuzRes.h"

namespace report {

namespace {

constexpr const char* kUnit = "biffFormulaParser";
const char* const kInvalid = "Invalid formula";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A letter of a name, as a sheet's name is written unquoted: a Latin letter,
// a letter of 1251, or a character 1251 lacks (its byte is '?', the source
// holds it) other than a blank.
bool IsNameLetter(const AnsiString& text, const TBiffFormulaSource* source, std::size_t i) {
  const auto u = static_cast<unsigned char>(text[i]);
  if (IsLetter(text[i]) || u >= 0xC0 || u == 0xA8 || u == 0xB8) return true;
  // A '?' counts only when the source holds a character for it, so a real question mark, or any
  // text without a source, ends the name.
  if (!source || text[i] != '?' || (*source)[i].empty()) return false;
  const char16_t w = (*source)[i][0];
  return w >= 0x80 && !(w >= 0x2000 && w <= 0x200F) && w != 0x3000 && w != 0xFEFF;
}

}  // namespace

// --- lexer ---------------------------------------------------------------------

void TBiffFormulaLexer::Analyse(const AnsiString& text, const TBiffFormulaSource* source) {
  // A source of another length cannot line up index by index with the bytes, so it is ignored.
  if (source && source->size() != text.size()) source = nullptr;
  lexems_.clear();
  const std::size_t n = text.size();
  std::size_t i = 0;
  auto run = [&](auto pred) {
    const std::size_t start = i;
    while (i < n && pred(text[i])) ++i;
    return text.substr(start, i - start);
  };
  while (i < n) {
    const char c = text[i];
    const auto u = static_cast<unsigned char>(c);
    // Control bytes and blanks, 1 to 32, collapse into one space lexem however many there are.
    if (u >= 1 && u <= 32) {
      run([](char x) { return static_cast<unsigned char>(x) >= 1 && static_cast<unsigned char>(x) <= 32; });
      lexems_.push_back({flkSpace, {}, {}});
      continue;
    }
    if (IsDigit(c)) {
      lexems_.push_back({flkInt, run(IsDigit), {}});
      continue;
    }
    if (IsNameLetter(text, source, i)) {
      // A name beyond Latin letters keeps its characters as written.
      const std::size_t start = i;
      rtl::WideString wide;
      bool latin = true;
      for (; i < n && IsNameLetter(text, source, i); ++i) {
        // The wide form is kept only for a name with a non-Latin letter; an all-Latin name gets an
        // empty Wide.
        latin = latin && IsLetter(text[i]);
        if (source) wide += (*source)[i];
      }
      lexems_.push_back({flkName, text.substr(start, i - start), latin ? rtl::WideString() : wide});
      continue;
    }
    // An unclosed quote falls through and becomes a one-character symbol, which no term accepts.
    if (c == '"' || c == '\'') {
      // Up to the next quote of the same kind that is not doubled; a doubled
      // quote stands for one.
      std::size_t j = i + 1;
      AnsiString body;
      rtl::WideString wide;
      bool closed = false;
      while (j < n) {
        if (text[j] == c) {
          if (j + 1 < n && text[j + 1] == c) {
            body += c;
            wide += static_cast<char16_t>(c);
            j += 2;
            continue;
          }
          closed = true;
          break;
        }
        if (source) wide += (*source)[j];
        body += text[j++];
      }
      if (closed) {
        lexems_.push_back({flkString, body, source ? wide : rtl::WideString()});
        i = j + 1;
        continue;
      }
    }
    if (c == '<' || c == '>') {
      AnsiString op(1, c);
      // The two-character operators are <=, >= and <>; a lone < or > stays one character.
      if (i + 1 < n && (text[i + 1] == '=' || (c == '<' && text[i + 1] == '>'))) op += text[i + 1];
      lexems_.push_back({flkOp, op, {}});
      i += op.size();
      continue;
    }
    if (AnsiString("!%&*+-/:=^").find(c) != AnsiString::npos) {
      lexems_.push_back({flkOp, AnsiString(1, c), {}});
      ++i;
      continue;
    }
    // Anything else, such as parentheses, separators, "$" and ".", becomes a one-character symbol.
    lexems_.push_back({flkSymbol, AnsiString(1, c), {}});
    ++i;
  }
}

const TBiffFormulaLexem& TBiffFormulaLexer::GetLexem(int index) const {
  VUZ_ASSERT(index >= 0 && index < GetLexemsCount(), "", kUnit);
  return lexems_[static_cast<std::size_t>(index)];
}

// --- RPN stack -------------------------------------------------------------------

int TBiffFormulaRPNStack::OpPriority(TBiffFormulaOperatorKind op) {
  // A higher priority pops earlier. "&" has no entry and falls to 0 with the non-operators, so it
  // ranks below the comparisons and 1&2=3 groups as 1&(2=3).
  switch (op) {
    case fokPush: return 8;
    case fokArea:
    case fokColon: return 7;
    case fokExt: return 6;
    case fokDiv100:
    case fokNeg: return 5;
    case fokPow: return 4;
    case fokMul:
    case fokDiv:
    case fokIsect: return 3;
    case fokAdd:
    case fokSub: return 2;
    case fokL:
    case fokG:
    case fokE:
    case fokNE:
    case fokLE:
    case fokGE: return 1;
    default: return 0;
  }
}

int TBiffFormulaRPNStack::FrameArguments() const {
  return values_ - (frames_.empty() ? 0 : frames_.back().ValuesAtOpen);
}

std::size_t TBiffFormulaRPNStack::FrameOperators() const {
  return operators_.size() - (frames_.empty() ? 0 : frames_.back().OperatorsAtOpen);
}

void TBiffFormulaRPNStack::PushArg(TBiffFormulaOperatorKind op, const AnsiString& text, int value,
                                   const rtl::WideString& wide) {
  output_.push_back({ftkArg, op, text, value, wide});
  ++values_;
}

void TBiffFormulaRPNStack::PushOp(TBiffFormulaOperatorKind op, const AnsiString& text, int operands) {
  // "push" binds tightest, so the next operator would move it to the output
  // first anyway; doing it now keeps it with its operand when a frame (an
  // argument after a missing one) opens before any operator comes.
  if (op == fokPush) {
    output_.push_back({ftkOp, op, text, operands, {}});
    values_ += 1 - operands;
    return;
  }
  for (;;) {
    // Pops operators of the current frame while they rank at least as high, so equal ranks group
    // from the left: 1-2-3 becomes (1-2)-3. "^" over "^" stays on the stack, so 2^3^2 groups as
    // 2^(3^2). Operators below the frame's start are never popped.
    if (FrameOperators() == 0 || OpPriority(operators_.back().Op) < OpPriority(op) ||
        (operators_.back().Op == fokPow && op == fokPow)) {
      operators_.push_back({ftkOp, op, text, operands, {}});
      return;
    }
    const TBiffFormulaToken top = operators_.back();
    operators_.pop_back();
    output_.push_back(top);
    // values_ counts operands on the output: an operator of n operands replaces n values with 1.
    values_ += 1 - top.Value;
  }
}

void TBiffFormulaRPNStack::PushFrame(const AnsiString& functionName) {
  frames_.push_back({functionName, operators_.size(), values_});
}

void TBiffFormulaRPNStack::PopFrame() {
  VUZ_ASSERT(!frames_.empty(), "", kUnit);
  while (FrameOperators() > 0) {
    const TBiffFormulaToken top = operators_.back();
    operators_.pop_back();
    // An operator with fewer operands in this frame than it needs fails here; "()" fails this way,
    // as its group marker needs one.
    if (FrameArguments() < top.Value) throw EBiffFormulaRPNStackError("RPN stack failed");
    output_.push_back(top);
    values_ += 1 - top.Value;
  }
  const Frame frame = frames_.back();
  const int arguments = FrameArguments();
  frames_.pop_back();
  // An unnamed frame (a formula or an argument) leaves its result in place. A named frame becomes
  // a function token whose count is the number of values produced inside it, one per argument.
  if (!frame.Name.empty()) {
    values_ += 1 - arguments;
    output_.push_back({ftkOp, fokFunc, frame.Name, arguments, {}});
  }
}

// --- parser ------------------------------------------------------------------------

const TBiffFormulaLexem& TBiffFormulaParser::Peek(int ahead) const {
  // Reads past the end give a void lexem, so lookahead needs no bounds checks.
  static const TBiffFormulaLexem kVoid;
  const std::size_t at = static_cast<std::size_t>(pos_ + ahead);
  return at < lexems_.size() ? lexems_[at] : kVoid;
}

bool TBiffFormulaParser::IsSymbol(const char* text, int ahead) const {
  const auto& l = Peek(ahead);
  // Operator lexems match too, so this tests for "-", "%", "!" and ":" as well as plain symbols.
  return (l.Kind == flkSymbol || l.Kind == flkOp) && l.Text == text;
}

bool TBiffFormulaParser::IsSeparator(int ahead) const {
  const auto& l = Peek(ahead);
  return l.Kind == flkSymbol && (l.Text == "," || l.Text == ";");
}

void TBiffFormulaParser::Parse(const AnsiString& text, const TBiffFormulaSource* source) {
  TBiffFormulaLexer lexer;
  lexer.Analyse(text, source);
  const auto& raw = lexer.Lexems();
  lexems_.clear();
  // A space becomes an intersection only between two terms: not next to an operator or separator,
  // not after "(" and not before ")". "A1:B2 C1:D4" gives an intersection, "SUM( A1 )" gives none,
  // and leading or trailing spaces are dropped.
  auto blocksSpace = [](const TBiffFormulaLexem& l, bool before) {
    if (l.Kind == flkOp) return true;
    if (l.Kind == flkSymbol && (l.Text == "," || l.Text == ";")) return true;
    return l.Kind == flkSymbol && l.Text == (before ? "(" : ")");
  };
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i].Kind != flkSpace) {
      lexems_.push_back(raw[i]);
      continue;
    }
    if (i == 0 || i + 1 >= raw.size()) continue;
    const auto& prev = raw[i - 1];
    const auto& next = raw[i + 1];
    if (prev.Kind == flkSpace || next.Kind == flkSpace || blocksSpace(prev, true) || blocksSpace(next, false)) continue;
    lexems_.push_back({flkOp, " ", {}});
  }
  pos_ = 0;
  nesting_ = 0;
  saved_.clear();
  auto rpn = std::make_unique<TBiffFormulaRPNStack>();
  // rpn_ points at the stack only while parsing; the unique_ptr frees the stack on every exit.
  rpn_ = rpn.get();
  Formula();
  // Whatever follows a complete expression ("1)", "A1B2") is not a formula.
  if (Peek().Kind != flkVoid) throw EBiffFormulaParserError(kInvalid);
  tokens_.clear();
  for (int i = 0; i < rpn->GetCount(); ++i) tokens_.push_back(rpn->GetInstruction(i));
  rpn_ = nullptr;
}

void TBiffFormulaParser::Formula() {
  static const struct {
    const char* text;
    TBiffFormulaOperatorKind op;
  } kBinary[] = {{" ", fokIsect}, {"!", fokExt}, {"&", fokJoin},  {"*", fokMul}, {"+", fokAdd},
                 {"-", fokSub},   {"/", fokDiv}, {":", fokColon}, {"<", fokL},   {"=", fokE},
                 {">", fokG},     {"^", fokPow}, {"<=", fokLE},   {">=", fokGE}, {"<>", fokNE}};
  // Each formula or argument runs in its own unnamed frame, so PopFrame flushes all of its
  // operators and none carry past a separator or a closing parenthesis.
  rpn_->PushFrame("");
  PPTerm();
  while (Peek().Kind == flkOp) {
    const AnsiString text = Peek().Text;
    TBiffFormulaOperatorKind op = fokVoid;
    for (const auto& b : kBinary)
      if (text == b.text) op = b.op;
    // An operator lexem not in the table, such as a second "%", fails here.
    if (op == fokVoid) throw EBiffFormulaParserError(rtl::Format("Operator \"%s\" is unknown", {text}));
    ++pos_;
    rpn_->PushOp(op, text, 2);
    PPTerm();
  }
  rpn_->PopFrame();
}

void TBiffFormulaParser::PPTerm() {
  // A leading minus goes on the operator stack before its term; a leading plus is dropped.
  if (IsSymbol("-")) {
    ++pos_;
    rpn_->PushOp(fokNeg, "-", 1);
  } else if (IsSymbol("+")) {
    ++pos_;
  }
  if (!Term()) throw EBiffFormulaParserError(kInvalid);
  if (IsSymbol("%")) {
    ++pos_;
    rpn_->PushOp(fokDiv100, "%", 1);
  }
}

bool TBiffFormulaParser::Term() {
  // Order matters. Sheet-qualified forms come first because they also start with a name or string.
  // A call comes before the name constants, so TRUE() is a call. An area comes before a lone cell.
  return ExtArea() || ExtCell() || FuncCall() || String() || Number() || NameConst() || Area() || [this] {
    CellRef cell;
    if (!Cell(cell)) return false;
    PushOperand(fokCell, cell.Text, cell.Flags);
    return true;
  }();
}

void TBiffFormulaParser::PushOperand(TBiffFormulaOperatorKind op, const AnsiString& text, int value,
                                     const rtl::WideString& wide) {
  rpn_->PushArg(op, text, value, wide);
  rpn_->PushOp(fokPush, "push", 1);
}

bool TBiffFormulaParser::Name(AnsiString& name) {
  if (Peek().Kind != flkName) return false;
  name = Peek().Text;
  ++pos_;
  // Digits right after a name join it, so "LOG10", "Sheet1" and "A1" each read as one name.
  if (Peek().Kind == flkInt) {
    name += Peek().Text;
    ++pos_;
  }
  return true;
}

bool TBiffFormulaParser::Sheet(AnsiString& name, rtl::WideString& wide) {
  if (Peek().Kind == flkString) {
    name = Peek().Text;
    wide = Peek().Wide;
    ++pos_;
    return true;
  }
  const rtl::WideString letters = Peek().Kind == flkName ? Peek().Wide : rtl::WideString();
  const std::size_t length = Peek().Text.size();
  if (!Name(name)) return false;
  // For a non-Latin name, the wide letters are joined with the digits that followed them.
  if (!letters.empty()) wide = letters + rtl::AnsiToWide(name.substr(length));
  return true;
}

bool TBiffFormulaParser::Cell(CellRef& cell) {
  Save();
  cell = {};
  if (IsSymbol("$")) {
    // Flag 2 marks "$" before the column and flag 1 "$" before the row, as ParseCell reads them;
    // "$A$1" sets both, giving 3.
    cell.Flags |= 2;
    ++pos_;
  }
  // A column is Latin letters only: "Я1" is no cell.
  if (Peek().Kind != flkName || !std::all_of(Peek().Text.begin(), Peek().Text.end(), IsLetter)) {
    Restore();
    return false;
  }
  cell.Text = Peek().Text;
  ++pos_;
  if (IsSymbol("$")) {
    cell.Flags |= 1;
    ++pos_;
  }
  if (Peek().Kind != flkInt) {
    Restore();
    return false;
  }
  cell.Text += Peek().Text;
  ++pos_;
  Drop();
  return true;
}

bool TBiffFormulaParser::ExtArea() {
  Save();
  AnsiString sheet;
  rtl::WideString wide;
  CellRef first, last;
  // Each comma expression steps over "!" or ":" before reading the next cell.
  if (Sheet(sheet, wide) && IsSymbol("!") && (++pos_, Cell(first)) && IsSymbol(":") && (++pos_, Cell(last))) {
    Drop();
    rpn_->PushArg(fokString, sheet, 0, wide);
    rpn_->PushArg(fokCell, first.Text, first.Flags);
    rpn_->PushArg(fokCell, last.Text, last.Flags);
    rpn_->PushOp(fokExt, "!", 3);
    return true;
  }
  Restore();
  return false;
}

bool TBiffFormulaParser::ExtCell() {
  Save();
  AnsiString sheet;
  rtl::WideString wide;
  CellRef cell;
  if (Sheet(sheet, wide) && IsSymbol("!") && (++pos_, Cell(cell))) {
    Drop();
    rpn_->PushArg(fokString, sheet, 0, wide);
    rpn_->PushArg(fokCell, cell.Text, cell.Flags);
    rpn_->PushOp(fokExt, "!", 2);
    return true;
  }
  Restore();
  return false;
}

bool TBiffFormulaParser::FuncCall() {
  Save();
  AnsiString name;
  // The name may be missing: a "(" alone opens a parenthesised group.
  Name(name);
  if (!IsSymbol("(")) {
    Restore();
    return false;
  }
  Drop();
  ++pos_;
  // The ScopeGuard undoes the increment on every exit, a throw included, so nesting_ counts only
  // open calls.
  if (nesting_ >= kMaxNesting) throw EBiffFormulaParserError(vuzOwnText("zrBiffFormulaDeep", {kMaxNesting}));
  ++nesting_;
  rtl::ScopeGuard level([this] { --nesting_; });
  rpn_->PushFrame(name);
  if (!IsSymbol(")")) {
    Formula();
    while (IsSeparator()) {
      ++pos_;
      // A separator right after another stands for a missing argument and pushes a null operand,
      // so "F(1,,2)" has three arguments. A trailing separator, as in "F(1,)", fails in Formula.
      if (IsSeparator())
        PushOperand(fokNull, "void", 0);
      else
        Formula();
    }
  }
  if (!IsSymbol(")")) throw EBiffFormulaParserError(kInvalid);
  ++pos_;
  // A group gets the one-operand id marker, which the compiler emits as the parenthesis token. Its
  // frame has no name, so no function token follows it.
  if (name.empty()) rpn_->PushOp(fokId, "id", 1);
  rpn_->PopFrame();
  return true;
}

bool TBiffFormulaParser::String() {
  if (Peek().Kind != flkString) return false;
  PushOperand(fokString, Peek().Text, 0, Peek().Wide);
  ++pos_;
  return true;
}

bool TBiffFormulaParser::Number() {
  if (Peek().Kind != flkInt) return false;
  AnsiString text = Peek().Text;
  ++pos_;
  if (IsSymbol(".")) {
    ++pos_;
    text += ".";
    if (Peek().Kind == flkInt) {
      text += Peek().Text;
      ++pos_;
    } else {
      // A point with no digits after it reads as ".0", so "5." becomes "5.0".
      text += "0";
    }
  }
  PushOperand(fokNumber, text, 0);
  return true;
}

bool TBiffFormulaParser::NameConst() {
  Save();
  AnsiString name;
  if (Name(name)) {
    const AnsiString upper = rtl::UpperCase(name);
    // Matched case-insensitively: "true" and "True" push the same value.
    if (upper == "TRUE" || upper == "FALSE") {
      Drop();
      PushOperand(fokBool, upper, upper == "TRUE" ? 1 : 0);
      return true;
    }
  }
  Restore();
  return false;
}

bool TBiffFormulaParser::Area() {
  Save();
  CellRef first, last;
  if (Cell(first) && IsSymbol(":") && (++pos_, Cell(last))) {
    Drop();
    // The corners are pushed without push tokens; the compiler reads them through the area
    // operator that follows.
    rpn_->PushArg(fokCell, first.Text, first.Flags);
    rpn_->PushArg(fokCell, last.Text, last.Flags);
    rpn_->PushOp(fokArea, ":", 2);
    return true;
  }
  Restore();
  return false;
}

}  // namespace report
