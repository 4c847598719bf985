// Expression trees: building by priority, typing, compound-assignment
// recognition and evaluation.
#include "script/fs_iexpression.h"

#include <algorithm>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/rtl/object_handles.h"
#include "platform/rtl/plural.h"
#include "platform/rtl/textcase.h"
#include "script/fs_inesting.h"
#include "script/fs_itools.h"

namespace script {

using namespace rtl::literals;

namespace {

// An expression of more nodes than this cannot be evaluated within the
// nesting budget anyway; building stops with an error instead.
constexpr int kMaxExpressionNodes = 2000;

// "больше 2000 элементов": the count after "больше" takes the genitive.
AnsiString TooComplexText() {
  return "Слишком сложное выражение: больше "_cp + std::to_string(kMaxExpressionNodes) + " "_cp +
         rtl::PluralForm(kMaxExpressionNodes, "элемента"_cp, "элементов"_cp, "элементов"_cp);
}

// Booleans, the floating and currency kinds, and the string kinds map to their tags; every other
// raw type, Null included, is tagged fvtInt.
TfsVarType TagOfConstant(const Variant& value) {
  switch (value.RawType()) {
    case rtl::varBoolean: return fvtBool;
    case rtl::varSingle:
    case rtl::varDouble:
    case rtl::varCurrency:
    case rtl::varExtended: return fvtFloat;
    case rtl::varString:
    case rtl::varOleStr: return fvtString;
    default: return fvtInt;
  }
}

// Relies on the six comparison kinds lying contiguously in TfsOperatorType from opGreat to opEq.
bool IsRelation(TfsOperatorType op) { return op >= opGreat && op <= opEq; }

// The root placeholder while building.
class TNoneNode : public TfsOperatorNode {
 public:
  TNoneNode() : TfsOperatorNode(opNone) {}
  // Gives Null for an empty expression; Finalize removes this node before the tree is used.
  Variant GetValue() override { return LeftChild ? LeftValue() : Variant::Null(); }
};

class TLeftBracketNode : public TfsOperatorNode {
 public:
  TLeftBracketNode() : TfsOperatorNode(opLeftBracket) {}
  Variant GetValue() override { return LeftChild ? LeftValue() : Variant::Null(); }
};

class TRightBracketNode : public TfsOperatorNode {
 public:
  TRightBracketNode() : TfsOperatorNode(opRightBracket) {}
  // Never evaluated in a built tree, because AddOperator deletes closing brackets at once.
  Variant GetValue() override { return Variant::Null(); }
};

// Binary operators that evaluate left, then right, and combine.
template <TfsOperatorType Op, Variant (*Combine)(const Variant&, const Variant&)>
class TBinaryNode : public TfsOperatorNode {
 public:
  TBinaryNode() : TfsOperatorNode(Op) {}
  Variant GetValue() override {
    // The left value is held in a local so it is evaluated before the right one, whatever order
    // the compiler picks for Combine's arguments.
    Variant l = LeftValue();
    return Combine(l, RightValue());
  }
};

template <bool (*Compare)(const Variant&, const Variant&)>
Variant AsBooleanValue(const Variant& a, const Variant& b) {
  return Variant(Compare(a, b));
}
// Defined as the negation of VarEquals, so <> always gives the opposite of =.
Variant NotEqual(const Variant& a, const Variant& b) { return Variant(!rtl::VarEquals(a, b)); }
Variant StrCat(const Variant& a, const Variant& b) {
  // Joins when the left side is a string and adds otherwise, so 1 & 2 gives 3.
  return a.IsAnsiString() ? rtl::VarConcat(a, b) : rtl::VarAdd(a, b);
}

using TGreatNode = TBinaryNode<opGreat, AsBooleanValue<rtl::VarGreater>>;
using TLessNode = TBinaryNode<opLess, AsBooleanValue<rtl::VarLess>>;
using TLessEqNode = TBinaryNode<opLessEq, AsBooleanValue<rtl::VarLessEq>>;
using TGreatEqNode = TBinaryNode<opGreatEq, AsBooleanValue<rtl::VarGreaterEq>>;
using TNonEqNode = TBinaryNode<opNonEq, NotEqual>;
using TEqNode = TBinaryNode<opEq, AsBooleanValue<rtl::VarEquals>>;
using TPlusNode = TBinaryNode<opPlus, rtl::VarAdd>;
using TMinusNode = TBinaryNode<opMinus, rtl::VarSub>;
using TXorNode = TBinaryNode<opXor, rtl::VarXor>;
using TMulNode = TBinaryNode<opMul, rtl::VarMul>;
using TDivFloatNode = TBinaryNode<opDivFloat, rtl::VarDiv>;
using TDivIntNode = TBinaryNode<opDivInt, rtl::VarIntDiv>;
using TModNode = TBinaryNode<opMod, rtl::VarMod>;
using TShlNode = TBinaryNode<opShl, rtl::VarShl>;
using TShrNode = TBinaryNode<opShr, rtl::VarShr>;

// "+" of Basic's "&": joins when the left side is a string.
class TStrCatNode : public TBinaryNode<opPlus, StrCat> {};

class TAndNode : public TfsOperatorNode {
 public:
  TAndNode() : TfsOperatorNode(opAnd) {}
  Variant GetValue() override {
    Variant l = LeftValue();
    // ShortCircuit is set during typing when both operands are Boolean. The right side is then
    // evaluated only if the left is true, and a false left is returned as it is. Otherwise both
    // sides are evaluated and combined by VarAnd.
    if (ShortCircuit) return l.AsBoolean() ? RightValue() : l;
    return rtl::VarAnd(l, RightValue());
  }
};

class TOrNode : public TfsOperatorNode {
 public:
  TOrNode() : TfsOperatorNode(opOr) {}
  Variant GetValue() override {
    Variant l = LeftValue();
    // Mirror of And: with both sides Boolean, the right side is evaluated only when the left is
    // false.
    if (ShortCircuit) return l.AsBoolean() ? l : RightValue();
    return rtl::VarOr(l, RightValue());
  }
};

class TNotNode : public TfsOperatorNode {
 public:
  TNotNode() : TfsOperatorNode(opNot) {}
  Variant GetValue() override { return rtl::VarNot(LeftValue()); }
};

class TUnMinusNode : public TfsOperatorNode {
 public:
  TUnMinusNode() : TfsOperatorNode(opUnMinus) {}
  Variant GetValue() override { return rtl::VarNeg(LeftValue()); }
};

// Membership in a set constructor, or in a set kept in a variable (an array
// whose Null entries mark ranges).
class TInNode : public TfsOperatorNode {
 public:
  TInNode() : TfsOperatorNode(opIn) {}
  Variant GetValue() override {
    Variant l = LeftValue();
    // A set constructor is tested through its own set expression, without being turned into a
    // value first.
    if (auto* set = dynamic_cast<TfsSetNode*>(RightChild)) return Variant(set->OwnedSet->Check(l));
    Variant r = RightValue();
    if (!r.IsArray()) return Variant(false);
    // A stored set is a one-dimensional array in which a Null between two values marks a range.
    // For example, [1, Null, 5, 7] holds 1..5 and 7. Testing 3: r[0]=1 does not match, r[1] is
    // Null and 1<=3<=5, so the result is true.
    const int32_t low = rtl::VarArrayLowBound(r, 1), high = rtl::VarArrayHighBound(r, 1);
    for (int32_t i = low; i <= high; ++i) {
      if (l == r[i]) return Variant(true);
      // The i < high-1 test makes sure r[i+2] exists. After a range, i+=2 plus the loop's ++i
      // moves past the range's upper bound: testing 7 in the set above skips from index 0 to index
      // 3 and matches there.
      if (i < high - 1 && r[i + 1].IsNull()) {
        if (l >= r[i] && l <= r[i + 2]) return Variant(true);
        i += 2;
      }
    }
    return Variant(false);
  }
};

// The class test: only a live object's handle counts; nil, unknown and
// stale handles are never of any class.
class TIsNode : public TfsOperatorNode {
 public:
  TIsNode() : TfsOperatorNode(opIs) {}
  Variant GetValue() override {
    Variant l = LeftValue();
    // The left side must be an ordinal holding an object handle; the range test keeps the 64-bit
    // value within int32 before it is narrowed.
    if (!l.IsOrdinal()) return Variant(false);
    const int64_t handle = l.RawInt();
    if (handle <= 0 || handle > INT32_MAX || !rtl::ObjectHandles::IsValid(static_cast<int32_t>(handle)))
      return Variant(false);
    rtl::TObject* object = rtl::ObjectHandles::Resolve<rtl::TObject>(static_cast<int32_t>(handle));
    auto* designatorNode = dynamic_cast<TfsDesignatorNode*>(RightChild);
    // The right side must be a designator whose first step is a class item; anything else gives
    // false rather than an error.
    if (!designatorNode || designatorNode->OwnedDesignator->Count() == 0) return Variant(false);
    TfsCustomVariable* first = designatorNode->OwnedDesignator->GetItem(0)->StepItem;
    if (!first || first->Kind() != TfsItemKind::Class) return Variant(false);
    TClass cls = static_cast<TfsClassVariable*>(first)->HostClass;
    return Variant(object && cls && object->InheritsFrom(*cls));
  }
};

struct OperatorText {
  const char* text;
  TfsOperatorNode* (*make)();
};
template <class Node>
TfsOperatorNode* Make() {
  return new Node();
}
// Searched case-insensitively by fsCreateOperatorNode. The " " entry makes the root placeholder.
const OperatorText kOperators[] = {
    {" ", Make<TNoneNode>},    {">", Make<TGreatNode>},         {"<", Make<TLessNode>},
    {"<=", Make<TLessEqNode>}, {">=", Make<TGreatEqNode>},      {"<>", Make<TNonEqNode>},
    {"=", Make<TEqNode>},      {"+", Make<TPlusNode>},          {"STRCAT", Make<TStrCatNode>},
    {"-", Make<TMinusNode>},   {"OR", Make<TOrNode>},           {"XOR", Make<TXorNode>},
    {"*", Make<TMulNode>},     {"/", Make<TDivFloatNode>},      {"DIV", Make<TDivIntNode>},
    {"MOD", Make<TModNode>},   {"AND", Make<TAndNode>},         {"SHL", Make<TShlNode>},
    {"SHR", Make<TShrNode>},   {"(", Make<TLeftBracketNode>},   {")", Make<TRightBracketNode>},
    {"NOT", Make<TNotNode>},   {"UNMINUS", Make<TUnMinusNode>}, {"IN", Make<TInNode>},
    {"IS", Make<TIsNode>},
};

}  // namespace

// Returns a new node owned by the caller, or null for unknown text, in which case AddOperator
// ignores the operator.
TfsOperatorNode* fsCreateOperatorNode(std::string_view text) {
  for (const OperatorText& op : kOperators)
    if (rtl::SameText(op.text, text)) return op.make();
  return nullptr;
}

// ---- nodes -----------------------------------------------------------------

TfsExpressionNode::TfsExpressionNode(TfsVarType type) : TfsCustomExpression("", type, "") {
  kind_ = TfsItemKind::Expression;
}

// Children are detached onto a heap stack before each node is deleted, so every nested destructor
// finds no children and returns at once; a deep tree costs heap, not stack.
TfsExpressionNode::~TfsExpressionNode() {
  // Freed without recursion: a tree may be as deep as its element limit, and
  // a script may be freed on a thread with a small stack.
  if (!LeftChild && !RightChild) return;
  std::vector<TfsExpressionNode*> pending;
  auto detach = [&pending](TfsExpressionNode*& child) {
    if (child) pending.push_back(std::exchange(child, nullptr));
  };
  detach(LeftChild);
  detach(RightChild);
  while (!pending.empty()) {
    TfsExpressionNode* node = pending.back();
    pending.pop_back();
    detach(node->LeftChild);
    detach(node->RightChild);
    delete node;
  }
}

// Fills the left slot first, then the right; a third operand means a malformed expression and
// throws. The parent link set here is what AddOperator climbs.
void TfsExpressionNode::AddNode(TfsExpressionNode* node) {
  if (!LeftChild)
    LeftChild = node;
  else if (!RightChild)
    RightChild = node;
  else
    throw EScriptNestingError("Неверное выражение: у операции больше двух операндов"_cp);
  node->ParentNode = this;
}

// Only unlinks the node; it is neither freed nor given a new parent.
void TfsExpressionNode::RemoveNode(TfsExpressionNode* node) {
  if (LeftChild == node)
    LeftChild = nullptr;
  else if (RightChild == node)
    RightChild = nullptr;
}

TfsOperandNode::TfsOperandNode(const Variant& value) : TfsExpressionNode(TagOfConstant(value)) { Value = value; }

TfsDesignatorNode::TfsDesignatorNode(TfsDesignator* designator)
    : TfsOperandNode(Variant::Null()), OwnedDesignator(designator) {
  VarType = designator->VarType;
  TypeIdent = designator->TypeIdent;
  // For a plain-variable designator, Target is the variable itself, which lets SingleItem hand out
  // the variable directly; any other designator is its own target.
  Target = dynamic_cast<TfsVariableDesignator*>(designator) ? designator->LinkedItem : designator;
}

TfsDesignatorNode::~TfsDesignatorNode() { delete OwnedDesignator; }

TfsSetNode::TfsSetNode(TfsSetExpression* set) : TfsOperandNode(Variant::Null()), OwnedSet(set) { VarType = fvtVariant; }

TfsSetNode::~TfsSetNode() { delete OwnedSet; }

TfsOperatorNode::TfsOperatorNode(TfsOperatorType op) : OpKind(op) {}

// A lower number binds tighter: unary operators are 1, multiplicative 2, additive 3, relations 4.
// Brackets and the root placeholder rank above all operators, so AddOperator's climb stops at
// them.
int TfsOperatorNode::Priority() const {
  switch (OpKind) {
    case opNone: return 7;
    case opLeftBracket: return 6;
    case opRightBracket: return 5;
    case opGreat:
    case opLess:
    case opLessEq:
    case opGreatEq:
    case opNonEq:
    case opEq:
    case opIn:
    case opIs: return 4;
    case opPlus:
    case opMinus:
    case opOr:
    case opXor: return 3;
    case opMul:
    case opDivFloat:
    case opDivInt:
    case opMod:
    case opAnd:
    case opShl:
    case opShr: return 2;
    case opNot:
    case opUnMinus: return 1;
  }
  // Reached only for a kind outside the switch, which is then ranked like the root placeholder.
  return 7;
}

// Counts the operands a node requires, as LacksOperand checks them; a left bracket's one operand
// is its contents.
int TfsOperatorNode::Arity() const {
  switch (OpKind) {
    case opNone:
    case opRightBracket: return 0;
    case opLeftBracket:
    case opNot:
    case opUnMinus: return 1;
    default: return 2;
  }
}

// Every level of a tree evaluates its operands here, so the nesting guard
// sees each level: a long chain such as 1+1+...+1 is as deep as it is long
// and ends in the nesting error on a small stack, not in an overflow.
static Variant OperandValue(TfsExpressionNode* operand) {
  // An operator left without an operand, such as a trailing minus, throws here when evaluated.
  if (!operand) throw rtl::Exception("Неверное выражение: у операции нет операнда"_cp);
  TfsNestingGuard nesting;
  return operand->GetValue();
}

Variant TfsOperatorNode::LeftValue() const { return OperandValue(LeftChild); }
Variant TfsOperatorNode::RightValue() const { return OperandValue(RightChild); }

// ---- building --------------------------------------------------------------

TfsExpression::TfsExpression(TfsScript* script)
    : TfsCustomExpression("", fvtVariant, ""), LastNode(new TNoneNode), Root(LastNode), OwnerScript(script) {
  kind_ = TfsItemKind::Expression;
}

TfsExpression::~TfsExpression() { delete Root; }

void TfsExpression::AddOperand(TfsExpressionNode* node) {
  // Counts every operand and prefix node. The limit is checked before linking, so a refused node
  // is freed here and the tree stays consistent.
  if (++nodes_ > kMaxExpressionNodes) {
    delete node;
    throw EScriptNestingError(TooComplexText());
  }
  // The operand hangs under the last node, which is an operator or bracket waiting for its
  // operand. It then becomes the last node, so the next operator climbs from it.
  LastNode->AddNode(node);
  LastNode = node;
}

void TfsExpression::AddConst(const Variant& value) {
  auto* node = new TfsOperandNode(value);
  node->Position = Position;
  AddOperand(node);
}

void TfsExpression::AddDesignator(TfsDesignator* designator) {
  auto* node = new TfsDesignatorNode(designator);
  node->Position = Position;
  AddOperand(node);
}

void TfsExpression::AddSet(TfsSetExpression* set) {
  auto* node = new TfsSetNode(set);
  node->Position = Position;
  AddOperand(node);
}

static bool IsLeftBracket(const TfsExpressionNode* node) {
  auto* op = dynamic_cast<const TfsOperatorNode*>(node);
  return op && op->OpKind == opLeftBracket;
}

void TfsExpression::AddOperator(std::string_view text) {
  TfsOperatorNode* p = fsCreateOperatorNode(text);
  if (!p) return;
  p->Position = Position;

  // Prefix elements hang under the last node; what follows becomes their operand.
  if (p->OpKind == opLeftBracket || p->OpKind == opNot || p->OpKind == opUnMinus) {
    // Prefix nodes go through AddOperand, so they count toward the node limit as well.
    AddOperand(p);
    return;
  }

  if (p->OpKind == opRightBracket) {
    TfsExpressionNode* q = LastNode;
    while (q && p->Priority() >= q->Priority()) q = q->ParentNode;
    delete p;
    // Stopping at the placeholder, or climbing off the tree, means there is no open bracket to
    // match.
    if (!q || !IsLeftBracket(q) || !q->ParentNode) throw EScriptNestingError("Неверное выражение: непарные скобки"_cp);
    // The bracket node gives its place to the bracketed sub-tree.
    TfsExpressionNode* parent = q->ParentNode;
    TfsExpressionNode* inner = q->LeftChild;
    (parent->LeftChild == q ? parent->LeftChild : parent->RightChild) = inner;
    q->LeftChild = nullptr;
    delete q;
    if (inner) inner->ParentNode = parent;
    // Empty brackets leave the parent as the last node.
    LastNode = inner ? inner : parent;
    return;
  }

  // Counted only here: closing brackets returned above and are never kept in the tree.
  if (++nodes_ > kMaxExpressionNodes) {
    delete p;
    throw EScriptNestingError(TooComplexText());
  }
  // Reached only when an operator comes before any operand; the next operand then becomes its left
  // one.
  if (LastNode == Root) {
    Root->AddNode(p);
    LastNode = p;
    return;
  }
  TfsExpressionNode* q;
  TfsExpressionNode* c;
  // After an operand, the climb starts at its parent, with the operand as the sub-tree to move.
  // Right after an open bracket there is nothing to move, and the bracket itself is the start.
  if (!IsLeftBracket(LastNode)) {
    q = LastNode->ParentNode;
    c = LastNode;
  } else {
    q = LastNode;
    c = nullptr;
  }
  // Climbs while the new operator binds no tighter than q, so equal priorities group to the left.
  // For 1+2*3, * (2) does not pass + (3): 2 moves under * and * becomes the right operand of +.
  // For 1*2+3, + (3) climbs past * (2) and takes the whole product as its left operand.
  while (q->ParentNode && p->Priority() >= q->Priority()) {
    c = q;
    q = q->ParentNode;
  }
  if (c) q->RemoveNode(c);
  q->AddNode(p);
  if (c) p->AddNode(c);
  LastNode = p;
}

// ---- typing ----------------------------------------------------------------

namespace {

// Types the tree bottom-up, left operand first (so the first error found is
// the leftmost innermost one), without recursion: a chain such as
// 1+1+...+1 is as deep as it is long, and compiling may run on a thread
// with a small stack.
struct Typing {
  TfsScript* script;
  AnsiString firstError;

  TfsTypeRec TypeOf(TfsExpressionNode* root) {
    struct Step {
      TfsExpressionNode* node;
      bool operandsTyped;
    };
    // Post-order with an explicit stack: an operator is pushed back as typed, then its right and
    // left children, so the left is typed first and both results are on the types stack when the
    // operator is combined.
    std::vector<Step> pending{{root, false}};
    std::vector<TfsTypeRec> types;
    while (!pending.empty()) {
      const Step step = pending.back();
      pending.pop_back();
      auto* op = dynamic_cast<TfsOperatorNode*>(step.node);
      // Operands and null children each push one type, a null child as Variant, so a unary
      // operator still pops two.
      if (!op) {
        types.push_back(OperandType(step.node));
      } else if (!step.operandsTyped) {
        pending.push_back({op, true});
        pending.push_back({op->RightChild, false});
        pending.push_back({op->LeftChild, false});
      } else {
        const TfsTypeRec r = types.back();
        types.pop_back();
        const TfsTypeRec l = types.back();
        types.pop_back();
        types.push_back(OperatorType(op, l, r));
      }
    }
    // Exactly one type is left on the stack: the root's.
    return types.back();
  }

  static TfsTypeRec OperandType(TfsExpressionNode* node) {
    if (!node) return {fvtVariant, ""};
    if (auto* d = dynamic_cast<TfsDesignatorNode*>(node)) {
      // A designator node's type is refreshed from its designator instead of the copy taken when
      // the node was built.
      node->VarType = d->OwnedDesignator->VarType;
      node->TypeIdent = d->OwnedDesignator->TypeIdent;
    }
    return {node->VarType, node->TypeIdent};
  }

  TfsTypeRec OperatorType(TfsOperatorNode* op, const TfsTypeRec& l, const TfsTypeRec& r) {
    // Decided by type alone for any operator whose operands are both Boolean; only And and Or read
    // the flag.
    if (l.Typ == fvtBool && r.Typ == fvtBool) op->ShortCircuit = true;
    const TfsOperatorType k = op->OpKind;
    // Is between two classes is always accepted. Otherwise the operands must be compatible and the
    // operator must suit the left type: strings, for example, allow only comparisons, + and In.
    bool ok = (k == opIs && l.Typ == fvtClass && r.Typ == fvtClass);
    if (!ok && TypesCompatible(l, r, script)) {
      switch (l.Typ) {
        case fvtBool: ok = k == opNonEq || k == opEq || k == opOr || k == opXor || k == opAnd || k == opNot; break;
        case fvtChar:
        case fvtString: ok = IsRelation(k) || k == opPlus || k == opIn; break;
        case fvtClass:
        case fvtArray: ok = k == opNonEq || k == opEq; break;
        default: ok = true;
      }
    }
    // Only the first error's position is kept; an operator without a position reports 0:0.
    if (!ok && firstError.empty()) firstError = op->Position.empty() ? AnsiString("0:0") : op->Position;
    TfsTypeRec result = l;
    // Mixing Int and Float gives Float, and / on two Ints gives Float: 7/2 is typed Float, while 7
    // div 2 stays Int.
    if ((l.Typ == fvtInt && r.Typ == fvtFloat) || (l.Typ == fvtFloat && r.Typ == fvtInt) ||
        (l.Typ == fvtInt && r.Typ == fvtInt && k == opDivFloat))
      result = {fvtFloat, ""};
    // Comparisons, In and Is are Boolean whatever their operands.
    if (IsRelation(k) || k == opIn || k == opIs) result = {fvtBool, ""};
    op->VarType = result.Typ;
    op->TypeIdent = result.TypeName;
    return result;
  }
};

}  // namespace

// The placeholder is removed only on the first call, so Finalize can be run again to retype the
// tree, as Optimize does. An empty expression becomes a Null operand. The return value is the
// first type error's position.
AnsiString TfsExpression::Finalize() {
  if (!finalized_) {
    finalized_ = true;
    TfsExpressionNode* placeholder = Root;
    Root = placeholder->LeftChild;
    placeholder->LeftChild = nullptr;
    delete placeholder;
    if (!Root) Root = new TfsOperandNode(Variant::Null());
    Root->ParentNode = nullptr;
    LastNode = Root;
  }
  Typing typing{OwnerScript, {}};
  TfsTypeRec type = typing.TypeOf(Root);
  VarType = type.Typ;
  TypeIdent = type.TypeName;
  auto* designator = dynamic_cast<TfsDesignatorNode*>(Root);
  // Only an expression that is a single writable designator can be assigned to; any operator at
  // the root makes it read-only.
  ReadOnly = !designator || designator->OwnedDesignator->ReadOnly;
  return typing.firstError;
}

bool TfsExpression::LacksOperand() const {
  // Without recursion: a tree may be as deep as its element limit.
  std::vector<const TfsExpressionNode*> pending{Root};
  while (!pending.empty()) {
    const TfsExpressionNode* node = pending.back();
    pending.pop_back();
    if (!node) continue;
    if (auto* op = dynamic_cast<const TfsOperatorNode*>(node)) {
      const int arity = op->Arity();
      // An operator missing a required operand makes the expression incomplete.
      if ((arity >= 1 && !node->LeftChild) || (arity == 2 && !node->RightChild)) return true;
    }
    pending.push_back(node->LeftChild);
    pending.push_back(node->RightChild);
  }
  return false;
}

// ---- compound assignments --------------------------------------------------

// The node reads exactly this variable through a plain-variable designator.
static bool ReadsVariable(TfsExpressionNode* node, TfsCustomVariable* variable) {
  auto* d = dynamic_cast<TfsDesignatorNode*>(node);
  return d && dynamic_cast<TfsVariableDesignator*>(d->OwnedDesignator) && d->OwnedDesignator->LinkedItem == variable;
}

// Recognises target := target op expr. On a match it keeps only the other operand as the
// expression and returns the operator's text; otherwise it returns " " and leaves the tree alone.
// x := x - 1 gives "-" with the tree 1, and x := 2 * x gives "*" with 2, but x := 1 - x is not
// rewritten, because - and / depend on operand order.
AnsiString TfsExpression::Optimize(TfsDesignator* target) {
  auto* root = dynamic_cast<TfsOperatorNode*>(Root);
  auto* plain = dynamic_cast<TfsVariableDesignator*>(target);
  // Basic's "&" joins texts: rewriting it as an addition would add numbers.
  if (!root || !plain || dynamic_cast<TStrCatNode*>(root)) return " ";
  const TfsOperatorType k = root->OpKind;
  if (k != opPlus && k != opMinus && k != opMul && k != opDivFloat) return " ";
  const char* text = k == opPlus ? "+" : k == opMinus ? "-" : k == opMul ? "*" : "/";
  TfsCustomVariable* variable = plain->LinkedItem;

  TfsExpressionNode* keep = nullptr;
  if (ReadsVariable(root->LeftChild, variable)) {
    keep = root->RightChild;
    root->RightChild = nullptr;
  } else if ((k == opPlus || k == opMul) && ReadsVariable(root->RightChild, variable) &&
             variable->VarType != fvtString && variable->VarType != fvtVariant) {
    keep = root->LeftChild;
    root->LeftChild = nullptr;
  }
  if (!keep) return " ";
  // The kept operand was unlinked first, so deleting Root frees only the operator and the target's
  // own designator node.
  delete Root;
  Root = keep;
  LastNode = keep;
  keep->ParentNode = nullptr;
  // Retypes the kept sub-tree, so VarType, TypeIdent and ReadOnly describe it.
  Finalize();
  return text;
}

TfsCustomVariable* TfsExpression::SingleItem() const {
  if (auto* d = dynamic_cast<TfsDesignatorNode*>(Root)) return d->Target;
  // Uses typeid rather than dynamic_cast, because designator and set nodes derive from
  // TfsOperandNode and only a plain constant qualifies.
  if (Root && typeid(*Root) == typeid(TfsOperandNode)) return Root;
  return nullptr;
}

Variant TfsExpression::GetValue() {
  TfsNestingGuard nesting;
  return Root->GetValue();
}

void TfsExpression::SetValue(const Variant& value) {
  // Writes only through a root designator; in every other case nothing happens.
  if (ReadOnly) return;
  if (auto* d = dynamic_cast<TfsDesignatorNode*>(Root)) d->OwnedDesignator->SetValue(value);
}

}  // namespace script
