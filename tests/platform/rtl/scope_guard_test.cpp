/*
 * Checks two scope helpers. ScopeGuard runs its action once when the scope ends, whether normally
 * or by exception, unless dismissed. ScopedValue sets a variable for a scope and restores the
 * earlier value on exit, nesting correctly.
 */
#include "platform/rtl/scope_guard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

TEST(ScopeGuard, RunsOnceOnEveryWayOutUnlessDismissed) {
  struct Case {
    const char* name;
    bool dismiss;
    bool raise;
    int runs;
  };
  const Case cases[] = {
      {"normal end", false, false, 1},
      {"exception", false, true, 1},
      {"dismissed", true, false, 0},
      {"dismissed, then exception", true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int runs = 0;
    try {
      rtl::ScopeGuard guard([&] { ++runs; });
      if (c.dismiss) guard.Dismiss();
      if (c.raise) throw std::runtime_error("leaving");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(runs, c.runs);
  }
}

TEST(ScopedValue, HoldsTheValueForTheScopeAndGivesBackTheEarlierOneEvenOnException) {
  std::string mode = "outer";
  try {
    rtl::ScopedValue<std::string> inner(mode, "inner");
    EXPECT_EQ(mode, "inner");
    {
      rtl::ScopedValue<std::string> innermost(mode, "innermost");
      EXPECT_EQ(mode, "innermost");
    }
    EXPECT_EQ(mode, "inner");
    // Unwinding through inner's destructor must restore outer.
    throw std::runtime_error("leaving");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(mode, "outer");
}

}  // namespace
