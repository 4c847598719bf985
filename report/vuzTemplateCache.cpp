/*
 * Plans an attribute text once per class and format, then replays the plan on later objects.
 * PlanTemplate walks the attributes with ForEachAttribute, and PlanStep resolves the property each
 * name leads to and converts its value ahead of time. The cache keeps each plan keyed by where the
 * text lies. ApplyTemplate finds or builds the plan and runs its steps: RunStep sets a prepared
 * value directly while the object's classes still match the plan, and any step it declines goes to
 * ApplyAttribute, with exceptions collected through AddError. Steps hold views into the plan's own
 * copy of the text, and their hops index a list shared by the whole plan.
 */
#include "report/vuzTemplateCache.h"

#include <exception>
#include <utility>

#include "platform/rtl/format.h"
#include "platform/rtl/textcase.h"
#include "report/res/vuzRes.h"
#include "report/text/vuzUnicodeUtils.h"
#include "report/vuzUtils.h"
#include "report/vuzXMLSerializer.h"

namespace report {

const TfrxTemplateCache::Plan* TfrxTemplateCache::Find(const rtl::TClassInfo& cls, bool oldFormat,
                                                       std::string_view text) const {
  auto it = plans_.find(Key{text.data(), text.size(), &cls, oldFormat});
  // The key holds only the text's address and length, so a hit is confirmed against the copy the
  // plan kept. A different text now lying at the same address gives nullptr.
  if (it == plans_.end() || std::string_view(it->second->text) != text) return nullptr;
  return it->second.get();
}

const TfrxTemplateCache::Plan* TfrxTemplateCache::Keep(const rtl::TClassInfo& cls, bool oldFormat,
                                                       std::string_view text, std::unique_ptr<Plan> plan) {
  // operator[] makes an empty slot for a new key. For an existing key, the assignment destroys the
  // plan held there, together with the Step views into its text copy.
  std::unique_ptr<Plan>& slot = plans_[Key{text.data(), text.size(), &cls, oldFormat}];
  slot = std::move(plan);
  return slot.get();
}

namespace {

using Step = TfrxTemplateCache::Step;

rtl::TPersistent* AsPersistentObject(rtl::TObject* object) {
  // A null object, or one whose class does not descend from TPersistent, gives nullptr, which ends
  // a dotted path.
  if (!object || !object->ClassType().InheritsFrom(rtl::TPersistent::StaticClass())) return nullptr;
  return static_cast<rtl::TPersistent*>(object);
}

// The steps these names make are skipped by ApplyTemplate when skipText is asked and the object
// has lines.
bool SetsWholeText(std::string_view name) { return name == "u" || name == "x" || name == "Text"; }

}  // namespace

// Mirrors ApplyAttribute and ApplyProperty; whatever they would do with more
// than the class and the text stays a plain read (kRead).
void TfrxXMLSerializer::PlanStep(TfrxTemplateCache::Plan& plan, Step& step, rtl::TPersistent* object) {
  std::string_view rest = step.name;
  const bool dotted = rest.find('.') != std::string_view::npos;
  // Undotted one-letter names are the short attributes. u and x stay reads; l, t, w and h become
  // geometry steps only on TfrxComponent descendants; any other letter is taken as a property
  // name.
  if (!dotted && rest.size() == 1) {
    const char letter = rest[0];
    if (letter == 'u' || letter == 'x') return;
    if (letter == 'l' || letter == 't' || letter == 'w' || letter == 'h') {
      if (!object->ClassType().InheritsFrom(TfrxComponent::StaticClass())) return;
      // The value is converted before kind is set, so a value that throws here leaves the step
      // kRead.
      step.number = vuzStrToFloat(AnsiString(step.value));
      step.kind = letter == 'l'   ? Step::kLeft
                  : letter == 't' ? Step::kTop
                  : letter == 'w' ? Step::kWidth
                                  : Step::kHeight;
      return;
    }
  }
  // This step's hops are appended to the plan's shared list from this index. A return before the
  // end leaves pushed hops behind, and PlanTemplate trims them back.
  const auto firstHop = static_cast<std::uint32_t>(plan.hops.size());
  rtl::TPersistent* target = object;
  // Each segment before a dot must be an object property whose value is a TPersistent. For
  // example, Font.Size records one hop (the object's class, Font), then continues with rest = Size
  // on the font.
  for (std::size_t dot = rest.find('.'); dot != std::string_view::npos; dot = rest.find('.')) {
    const rtl::TPropInfo* p = vuzCachedProperty(target->ClassType(), rest.substr(0, dot));
    if (!p || !rtl::IsObjectKind(p->Kind)) return;
    plan.hops.push_back({&target->ClassType(), p});
    target = AsPersistentObject(p->GetObject(*target));
    if (!target) return;
    rest.remove_prefix(dot + 1);
  }
  if (rest == "Text" || rest == "PropData") return;
  // A component's name is kept unique among its owner's, which is more than
  // the class and the text; a sub-object's (a font's) is a plain property.
  if (rtl::SameText(rest, "Name") && target->ClassType().InheritsFrom(rtl::TComponent::StaticClass())) return;
  const rtl::TPropInfo* p = vuzCachedProperty(target->ClassType(), rest);
  // A missing property, or one without a setter, stays a read, so the read raises its own message.
  if (!p || !p->HasSetter()) return;
  const AnsiString value(step.value);
  switch (p->Kind) {
    case rtl::pkEnumeration: {
      std::int64_t ordinal = 0;
      // An enumeration value may be a number or a name. A name the type does not know, or a
      // property without enum type info, leaves the step a read.
      if (!rtl::TryStrToInt64(value, ordinal)) {
        ordinal = p->EnumType ? p->EnumType->ValueOf(value) : -1;
        if (ordinal < 0) return;  // the read raises its message
      }
      step.ord = ordinal;
      step.kind = Step::kOrd;
      break;
    }
    case rtl::pkFloat:
      step.number = vuzStrToFloat(value);
      step.kind = Step::kFloat;
      break;
    case rtl::pkString:
      step.str = DecodeString(value);
      step.kind = Step::kStr;
      break;
    case rtl::pkWideString:
      // The decoding depends on OldFormat, so one text plans differently per format; this is why
      // the format is part of the cache key.
      step.wide = OldFormat ? rtl::AnsiToWide(vuzXMLToStr(value)) : rtl::Utf8ToWide(vuzXMLToUtf8(value));
      step.kind = Step::kWideStr;
      break;
    case rtl::pkVariant:
      step.str = DecodeString(value);
      step.kind = Step::kVariant;
      break;
    case rtl::pkInteger:
    case rtl::pkChar:
    case rtl::pkWideChar:
    case rtl::pkSet:
      // StrToInt throws on a non-number, which leaves the step a read.
      step.ord = rtl::StrToInt(value);
      step.kind = Step::kOrd;
      break;
    case rtl::pkInt64:
      step.ord = rtl::StrToInt64(value);
      step.kind = Step::kOrd;
      break;
    default: return;  // references, objects and events
  }
  // This is reached only after a kind was chosen. RunStep uses these fields to replay and check
  // the path.
  step.firstHop = firstHop;
  step.hops = static_cast<std::uint32_t>(plan.hops.size()) - firstHop;
  step.targetClass = &target->ClassType();
  step.property = p;
}

std::unique_ptr<TfrxTemplateCache::Plan> TfrxXMLSerializer::PlanTemplate(std::string_view text,
                                                                         rtl::TPersistent* object) {
  auto plan = std::make_unique<TfrxTemplateCache::Plan>();
  // The plan owns a copy of the text, and every name and value view is taken from that copy, so
  // the views do not depend on the caller's buffer.
  plan->text.assign(text);
  const std::string_view own(plan->text);
  detail::ForEachAttribute(own, [&](std::string_view name, std::size_t from, std::size_t to) {
    Step step;
    step.name = name;
    step.value = own.substr(from, to - from);
    step.text = SetsWholeText(name);
    // The hop count before planning, so that a step ending as a read can drop the hops it pushed.
    const std::size_t hops = plan->hops.size();
    try {
      PlanStep(*plan, step, object);
    } catch (const std::exception&) {
      // A value that does not convert: read at its turn, which reports it.
    }
    // A step that stayed a read is rebuilt from a fresh Step, clearing any number or string
    // PlanStep filled in before giving up. Only text, name and value carry over.
    if (step.kind == Step::kRead) {
      plan->hops.resize(hops);
      Step read;
      read.text = step.text;
      read.name = step.name;
      read.value = step.value;
      step = std::move(read);
    }
    plan->steps.push_back(std::move(step));
  });
  return plan;
}

// Answers true when it set the value itself, and false when the caller must read the attribute the
// ordinary way.
bool TfrxXMLSerializer::RunStep(const TfrxTemplateCache::Plan& plan, const Step& step, rtl::TPersistent* object,
                                const ObjectTraits& traits) {
  switch (step.kind) {
    case Step::kRead: return false;
    case Step::kLeft:
    case Step::kTop:
    case Step::kWidth:
    case Step::kHeight: {
      TfrxComponent* c = traits.component;
      // An object without a component in traits leaves geometry to ApplyAttribute.
      if (!c) return false;
      if (step.kind == Step::kLeft) c->SetLeft(step.number);
      if (step.kind == Step::kTop) c->SetTop(step.number);
      if (step.kind == Step::kWidth) c->SetWidth(step.number);
      if (step.kind == Step::kHeight) c->SetHeight(step.number);
      return true;
    }
    default: break;
  }
  rtl::TPersistent* target = object;
  // Replays the dotted path, requiring exactly the class recorded at each hop; a sub-object of any
  // other class, even a descendant, gives false and the attribute is read.
  for (std::uint32_t i = 0; i < step.hops; ++i) {
    const TfrxTemplateCache::Hop& hop = plan.hops[step.firstHop + i];
    if (&target->ClassType() != hop.cls) return false;
    target = AsPersistentObject(hop.property->GetObject(*target));
    if (!target) return false;
  }
  // This is an exact class match, not InheritsFrom.
  if (&target->ClassType() != step.targetClass) return false;
  const rtl::TPropInfo& p = *step.property;
  switch (step.kind) {
    case Step::kOrd: p.SetOrd(*target, step.ord, step.name); break;
    case Step::kFloat: p.SetFloat(*target, step.number); break;
    case Step::kStr: p.SetStr(*target, step.str); break;
    case Step::kWideStr: p.SetWideStr(*target, step.wide); break;
    case Step::kVariant: p.SetVariant(*target, rtl::Variant(step.str)); break;
    default: return false;
  }
  return true;
}

void TfrxXMLSerializer::ApplyTemplate(std::string_view text, rtl::TPersistent* object, const ObjectTraits& traits,
                                      bool skipText) {
  // A null object is left untouched.
  if (!object) return;
  // An empty text, or no cache, is read directly by XMLToObj.
  if (text.empty() || !templateCache_) return XMLToObj(text, object, traits, skipText);
  const rtl::TClassInfo& cls = object->ClassType();
  const TfrxTemplateCache::Plan* plan = templateCache_->Find(cls, OldFormat, text);
  if (!plan) {
    // When the cache is full or the text is longer than kMaxTextSize, the text is read directly
    // each time and never planned.
    if (!templateCache_->CanKeep(text)) return XMLToObj(text, object, traits, skipText);
    // The plan is built against this object, but the classes it records are checked again on every
    // run, so later objects of the same class can reuse it safely.
    plan = templateCache_->Keep(cls, OldFormat, text, PlanTemplate(text, object));
  }
  for (const Step& step : plan->steps) {
    if (skipText && traits.lines && step.text) continue;
    try {
      // A step that throws is recorded as an error, and the remaining steps still run.
      if (!RunStep(*plan, step, object, traits)) ApplyAttribute(object, traits, step.name, step.value);
    } catch (const std::exception& e) {
      AddError(vuzExceptionText(e));
    }
  }
}

}  // namespace report
