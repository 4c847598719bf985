// The template cache of prepared pages against the plain template read: an
// object read from a template's attribute text and its own (the prepared
// page's) through the cache's plans must be the object the plain read
// makes, with the same name, the same error lines and the same exception,
// whether the plan is made by that read or was kept from an earlier one,
// and a different text lying where a planned one lay is read as itself.
// Any difference aborts.
// Input: the template text ("TfrxMemoView Left=\"1\" ..."), a line end, the
// object's own attribute text. Each input is read in both string forms
// (8-bit and UTF-8).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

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
  }
  return 0;
}
