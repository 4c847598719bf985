/*
 * Reads and sets report objects' properties by published name through the rtl reflection. A
 * missing property or a failed access becomes a fallback, an empty value or false instead of an
 * exception, except in object reads. The view accessors call the engine's own view classes
 * directly and use reflection only for other classes. Members a class keeps unpublished go through
 * one process-wide hook table, filled with defaults on first use and open to replacement by
 * callers. View geometry is turned into device rectangles with saturating integer arithmetic.
 */
#include "preview/vuzPreviewObjects.h"

#include "platform/rtl/classes.h"
#include "platform/rtl/format.h"
#include "platform/rtl/typinfo.h"
#include "report/vuzClassMemo.h"
#include "report/vuzClassPage.h"
#include "report/vuzClassView.h"
#include "report/vuzFastCast.h"

namespace preview {

namespace {

// FindPropPath names in holder the object that the property is read from or written to; a property
// found without a holder counts as absent. holder is reset first so callers never see a stale
// pointer.
const rtl::TPropInfo* Prop(TfrxComponent* object, const char* path, rtl::TObject*& holder) {
  holder = nullptr;
  if (!object) return nullptr;
  const rtl::TPropInfo* p = rtl::FindPropPath(*object, path, holder);
  return holder ? p : nullptr;
}

// Each default hook acts only when the object casts to the class it expects; any other object is
// ignored.
TfrxObjectHooks DefaultHooks() {
  TfrxObjectHooks h;
  // The text object keeps these as plain fields: they are not published.
  h.SetMemoPrintValues = [](TfrxComponent* object, int totalPages, int copyNo) {
    if (auto* memo = report::vuzFastCast<report::TfrxCustomMemoView>(object)) {
      memo->PageTotal = totalPages;
      memo->CopyNumber = copyNo;
    }
  };
  h.SetMemoPrintScale = [](TfrxComponent* object, long double printScale) {
    if (auto* memo = report::vuzFastCast<report::TfrxCustomMemoView>(object)) memo->PrintScale = printScale;
  };
  h.CreatePictureView = []() -> TfrxComponent* {
    // The picture class is found by its registered name; null when it is not registered, cannot be
    // created, or is not a component.
    const rtl::TClassInfo* info = rtl::GetClassInfo("TfrxPictureView");
    if (!info || !info->CanCreate()) return nullptr;
    // Created without an owner.
    return dynamic_cast<TfrxComponent*>(info->Create(nullptr));
  };
  h.ExtractMacros = [](TfrxComponent* object) {
    if (auto* memo = report::vuzFastCast<report::TfrxCustomMemoView>(object)) memo->ExtractMacros();
  };
  h.DrawPageBackground = [](TfrxComponent* page, gfx::TCanvas& canvas, long double sx, long double sy, long double ox,
                            long double oy) {
    // A report page draws through its own Draw; any other report component draws through the
    // component's Draw; anything else draws nothing.
    if (auto* reportPage = dynamic_cast<report::TfrxReportPage*>(page))
      reportPage->Draw(canvas, sx, sy, ox, oy);
    else if (auto* c = dynamic_cast<report::TfrxReportComponent*>(page))
      c->Draw(canvas, sx, sy, ox, oy);
  };
  return h;
}

}  // namespace

TfrxObjectHooks& vuzObjectHooks() {
  // Built once by DefaultHooks on first call; the reference is mutable, so a hook can be replaced
  // or cleared for everyone.
  static TfrxObjectHooks hooks = DefaultHooks();
  return hooks;
}

long long vuzOrdProp(TfrxComponent* object, const char* path, long long fallback) {
  rtl::TObject* holder = nullptr;
  const rtl::TPropInfo* p = Prop(object, path, holder);
  // Only ordinal kinds are read; a float, a string or a read failure gives the fallback.
  if (!p || !rtl::IsOrdinalKind(p->Kind)) return fallback;
  try {
    return p->GetOrd(*holder);
  } catch (const rtl::Exception&) {
    return fallback;
  }
}

long double vuzFloatPropOf(TfrxComponent* object, const char* path, long double fallback) {
  rtl::TObject* holder = nullptr;
  const rtl::TPropInfo* p = Prop(object, path, holder);
  if (!p) return fallback;
  try {
    // Floats are read directly and ordinals converted; any other kind, or a failed read, gives the
    // fallback.
    if (p->Kind == rtl::pkFloat) return p->GetFloat(*holder);
    if (rtl::IsOrdinalKind(p->Kind)) return static_cast<long double>(p->GetOrd(*holder));
  } catch (const rtl::Exception&) {
  }
  return fallback;
}

AnsiString vuzStrPropOf(TfrxComponent* object, const char* path) {
  rtl::TObject* holder = nullptr;
  const rtl::TPropInfo* p = Prop(object, path, holder);
  // Only string and wide-string kinds are read; any other kind gives an empty string.
  if (!p || (p->Kind != rtl::pkString && p->Kind != rtl::pkWideString)) return {};
  try {
    return p->GetStr(*holder);
  } catch (const rtl::Exception&) {
    return {};
  }
}

bool vuzSetProp(TfrxComponent* object, const char* path, const rtl::Variant& value) {
  rtl::TObject* holder = nullptr;
  const rtl::TPropInfo* p = Prop(object, path, holder);
  // A read-only property reports false before any write is tried; a conversion failure in SetValue
  // also gives false.
  if (!p || !p->HasSetter()) return false;
  try {
    p->SetValue(*holder, value);
    return true;
  } catch (const rtl::Exception&) {
    return false;
  }
}

rtl::TObject* vuzObjectProp(TfrxComponent* object, const char* path) {
  rtl::TObject* holder = nullptr;
  const rtl::TPropInfo* p = Prop(object, path, holder);
  // A property that is not of an object kind gives null.
  if (!p || !rtl::IsObjectKind(p->Kind)) return nullptr;
  return p->GetObject(*holder);
}

gfx::TPicture* vuzPictureOf(TfrxComponent* view, const char* path) {
  return dynamic_cast<gfx::TPicture*>(vuzObjectProp(view, path));
}

// The engine's views answer directly; other classes by their published names.
bool vuzIsPrintable(TfrxComponent* view) {
  if (auto* v = dynamic_cast<report::TfrxView*>(view)) return v->Printable();
  // The fallback 1 makes an object without a Printable property count as printable.
  return vuzOrdProp(view, "Printable", 1) != 0;
}

int vuzCursorOf(TfrxComponent* view) {
  if (auto* v = dynamic_cast<report::TfrxView*>(view)) return v->Cursor();
  return static_cast<int>(vuzOrdProp(view, "Cursor", 0));
}

AnsiString vuzURLOf(TfrxComponent* view) {
  if (auto* v = dynamic_cast<report::TfrxView*>(view)) return v->URL();
  return vuzStrPropOf(view, "URL");
}

AnsiString vuzHintOf(TfrxComponent* view) {
  if (auto* v = dynamic_cast<report::TfrxView*>(view)) return v->Hint();
  return vuzStrPropOf(view, "Hint");
}

bool vuzShowHintOf(TfrxComponent* view) {
  if (auto* v = dynamic_cast<report::TfrxView*>(view)) return v->ShowHint();
  return vuzOrdProp(view, "ShowHint", 0) != 0;
}

bool vuzSetColorOf(TfrxComponent* view, int color) {
  if (auto* v = dynamic_cast<report::TfrxView*>(view)) {
    v->SetColor(color);
    return true;
  }
  return vuzSetProp(view, "Color", rtl::Variant(color));
}

TfrxPageMargins vuzPageMargins(TfrxComponent* page) {
  TfrxPageMargins m;
  // Absent margins read as 0.
  m.Left = vuzFloatPropOf(page, "LeftMargin");
  m.Top = vuzFloatPropOf(page, "TopMargin");
  m.Right = vuzFloatPropOf(page, "RightMargin");
  m.Bottom = vuzFloatPropOf(page, "BottomMargin");
  return m;
}

bool vuzMirrorMargins(TfrxComponent* page) { return vuzOrdProp(page, "MirrorMargins", 0) != 0; }

bool vuzSetFloatProp(TfrxComponent* object, const char* path, long double value) {
  rtl::TObject* holder = nullptr;
  const rtl::TPropInfo* p = Prop(object, path, holder);
  // A property that is not a float or has no setter goes through the Variant path instead, so an
  // integer margin is still set when it has a setter.
  if (!p || p->Kind != rtl::pkFloat || !p->HasSetter()) return vuzSetProp(object, path, rtl::Variant(value));
  try {
    p->SetFloat(*holder, value);
    return true;
  } catch (const rtl::Exception&) {
    return false;
  }
}

// Both results are dropped, so a page lacking either margin is left partly unchanged.
void vuzSetLeftRightMargins(TfrxComponent* page, long double left, long double right) {
  vuzSetFloatProp(page, "LeftMargin", left);
  vuzSetFloatProp(page, "RightMargin", right);
}

void vuzSetMemoPrintValues(TfrxComponent* memo, int totalPages, int copyNo) {
  // The hook is looked up again for the call, and a cleared hook makes this a no-op.
  if (vuzObjectHooks().SetMemoPrintValues) vuzObjectHooks().SetMemoPrintValues(memo, totalPages, copyNo);
}

void vuzSetMemoPrintScale(TfrxComponent* memo, long double printScale) {
  if (vuzObjectHooks().SetMemoPrintScale) vuzObjectHooks().SetMemoPrintScale(memo, printScale);
}

TfrxComponent* vuzCreatePictureView() {
  return vuzObjectHooks().CreatePictureView ? vuzObjectHooks().CreatePictureView() : nullptr;
}

int vuzRoundClamped(long double value) {
  // NaN is the only value unequal to itself, and it gives 0; 3e9 gives 2147483647.
  if (!(value == value)) return 0;
  if (value >= 2147483647.0L) return 2147483647;
  if (value <= -2147483648.0L) return -2147483647 - 1;
  return static_cast<int>(rtl::Round(value));
}

// Offsets are rounded alone and then added with saturation. Slack widens the box outward: it is
// subtracted after rounding on the left and top, but added before rounding on the right and
// bottom.
TfrxDeviceRect vuzDeviceRect(TfrxComponent* view, long double sx, long double sy, long double ox, long double oy,
                             int slack) {
  const long double l = view->GetAbsLeft(), t = view->GetAbsTop();
  // The sum is taken in 64 bits and then pinned to the int range, so two large parts cannot wrap.
  const auto add = [](int a, int b) {
    const long long v = static_cast<long long>(a) + b;
    return static_cast<int>(v > 2147483647LL ? 2147483647LL : v < -2147483648LL ? -2147483648LL : v);
  };
  const int dx = vuzRoundClamped(ox), dy = vuzRoundClamped(oy);
  // For l 10, width 20, sx 2, ox 5, slack 1: Left is round(20) - 1 + 5 = 24, Right is round(60 +
  // 1) + 5 = 66.
  return {add(add(vuzRoundClamped(l * sx), -slack), dx), add(add(vuzRoundClamped(t * sy), -slack), dy),
          add(vuzRoundClamped((l + view->Width()) * sx + slack), dx),
          add(vuzRoundClamped((t + view->Height()) * sy + slack), dy)};
}

}  // namespace preview
