// The template cache of prepared pages against the plain template read: an
// object read from a template's attribute text and its own (the prepared
// page's) through the cache's plans must be the object the plain read
// makes, with the same name, the same error lines and the same exception,
// whether the plan is made by that read or was kept from an earlier one,
// and a different text lying where a planned one lay is read as itself.
// Any difference aborts.
// Each input also walks what a plan depends on besides the text: the
// template's attributes are read as each of ten classes (text, system
// text, picture, line, shape, subreport, data, group and child bands, a
// page), all at one place with one cache, so plans of different classes
// for the same text must stay apart; each with the object's own attribute
// text and with one that does the other about the template's text (sets
// the text, so the template's is skipped, or sets nothing).
// Input: the template text ("TfrxMemoView Left=\"1\" ..."), a line end, the
// object's own attribute text. Each input is read in both string forms
// (8-bit and UTF-8).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <string>
#include <string_view>

#include "first_line.h"
#include "platform/rtl/exceptions.h"
#include "report/vuzClass.h"
#include "report/vuzClassBands.h"
#include "report/vuzTemplateCache.h"
#include "report/vuzXMLSerializer.h"

namespace {

// What one read made: the object as the writer stores it with every
// property, its name, the error lines, or the exception that stopped it.
struct Made {
  std::string object, name, errors, raised;
  bool operator==(const Made&) const = default;
};

Made Read(std::string_view first, std::string_view more, bool oldFormat, report::TfrxTemplateCache* cache) {
  Made m;
  report::TfrxMasterData holder(nullptr);
  report::TfrxXMLSerializer reader(nullptr);
  reader.OldFormat = oldFormat;
  if (cache) reader.SetTemplateCache(cache);
  try {
    report::TfrxComponent* made = reader.ReadComponentStr(&holder, first, more, true);
    if (made) {
      report::TfrxXMLSerializer writer(nullptr);
      writer.SerializeDefaultValues = true;
      m.object = writer.WriteComponentStr(made);
      m.name = made->Name();
    } else {
      m.object = "nil";
    }
  } catch (const std::exception& e) {
    m.raised = e.what();
  }
  m.errors = reader.Errors().Text();
  return m;
}

void Compare(const char* when, const std::string& text, const Made& cached, const Made& plain) {
  if (cached == plain) return;
  std::fprintf(stderr,
               "the template cache (%s) differs from the plain read of \"%s\":\n"
               "  cached: %s | %s | %s | %s\n  plain:  %s | %s | %s | %s\n",
               when, text.substr(0, 300).c_str(), cached.object.c_str(), cached.name.c_str(), cached.errors.c_str(),
               cached.raised.c_str(), plain.object.c_str(), plain.name.c_str(), plain.errors.c_str(),
               plain.raised.c_str());
  std::abort();
}

// The template's attributes read as other classes, lying at one place.
void WalkClasses(std::string_view attributes, std::string_view more, bool oldFormat) {
  static constexpr const char* kClasses[] = {
      "TfrxMemoView",  "TfrxSysMemoView", "TfrxPictureView", "TfrxLineView", "TfrxShapeView",
      "TfrxSubreport", "TfrxMasterData",  "TfrxGroupHeader", "TfrxChild",    "TfrxReportPage",
  };
  constexpr std::size_t kNameRoom = 16;  // the longest name and its blank
  // Leading blanks are trimmed, so each name, right-aligned before the
  // attributes, leaves them where they are.
  std::string text(kNameRoom, ' ');
  text += attributes;
  auto named = [&](const char* name) {
    const std::string_view n(name);
    std::fill(text.begin(), text.begin() + kNameRoom, ' ');
    std::copy(n.begin(), n.end(), text.begin() + static_cast<std::ptrdiff_t>(kNameRoom - 1 - n.size()));
    return std::string_view(text);
  };
  report::TfrxTemplateCache cache;
  Made plain[std::size(kClasses)];
  for (std::size_t i = 0; i < std::size(kClasses); ++i) {
    plain[i] = Read(named(kClasses[i]), more, oldFormat, nullptr);
    Compare("planning among classes", text, Read(named(kClasses[i]), more, oldFormat, &cache), plain[i]);
  }
  for (std::size_t i = 0; i < std::size(kClasses); ++i)
    Compare("planned among classes", text, Read(named(kClasses[i]), more, oldFormat, &cache), plain[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = [] {
    report::ReportClassesStartup();
    return true;
  }();
  (void)started;
  // The template text stays where it lies for the whole run, as a report's
  // templates do while its pages are rebuilt: the cache finds it by place.
  auto [first, more] = fuzz_support::SplitFirstLine(data, size);
  for (const bool oldFormat : {true, false}) {
    const Made plain = Read(first, more, oldFormat, nullptr);
    report::TfrxTemplateCache cache;
    // The first read makes the plan, the later ones take it.
    for (const char* round : {"planning", "planned", "planned again"})
      Compare(round, first, Read(first, more, oldFormat, &cache), plain);
    // Another text where the planned one lay.
    if (!first.empty()) {
      char& c = first[first.size() / 2];
      const char kept = c;
      c = c == '1' ? '2' : '1';
      Compare("changed in place", first, Read(first, more, oldFormat, &cache), Read(first, more, oldFormat, nullptr));
      c = kept;
    }
    // The class name ends at the first blank after the leading ones.
    std::size_t start = 0;
    while (start < first.size() && static_cast<unsigned char>(first[start]) <= ' ') ++start;
    const std::size_t blank = first.find(' ', start);
    if (blank == std::string::npos) continue;
    const std::string_view attributes = std::string_view(first).substr(blank + 1);
    // The object's own attribute text, and one that does the other about
    // the template's text: skips it where the own one keeps it, or keeps it.
    bool moreSetsText = false;
    report::detail::ForEachAttribute(more, [&](std::string_view name, std::size_t, std::size_t) {
      moreSetsText = moreSetsText || name == "u" || name == "x" || name == "Text";
    });
    WalkClasses(attributes, more, oldFormat);
    WalkClasses(attributes, moreSetsText ? std::string_view() : std::string_view("u=\"w\""), oldFormat);
  }
  return 0;
}
