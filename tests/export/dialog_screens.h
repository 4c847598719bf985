// Screenshots of dialogs kept as fixtures in data/screens (the README there
// says how they were taken and looked at): a window is grabbed into the
// test's scratch folder, also into $ZARNIK_SCREENSHOT_DIR when set (how the
// kept ones are made, under Xvfb), and compared with the kept one by
// ImageMagick with room for another font rasteriser's anti-aliasing.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/gui/forms.h"
#include "tests/support/external_tools.h"
#include "tests/support/scratch_folder.h"

namespace export_test {

inline void Screenshot(gui::TForm& form, const std::string& name, const support::ScratchFolder& scratch) {
  const std::string file = name + ".png";
  const std::string grabbed = scratch.File(file);
  ASSERT_TRUE(gui::GrabToPng(form, grabbed));
  if (const char* dir = std::getenv("ZARNIK_SCREENSHOT_DIR")) gui::GrabToPng(form, std::string(dir) + "/" + file);
  const std::filesystem::path kept = std::filesystem::path(ENGINE_TEST_DATA) / "screens" / file;
  ASSERT_TRUE(std::filesystem::exists(kept)) << "no kept screenshot " << kept;
  const std::string compare = support::FindTool("compare");
  if (compare.empty()) GTEST_SKIP() << support::Missing("compare", "imagemagick");
  const std::string out =
      support::CommandOutput(compare + " -metric AE -fuzz 25% '" + kept.string() + "' '" + grabbed + "' null: 2>&1");
  const gui::TGrabbedImage img = gui::GrabImage(form);
  // A count, not an error such as pictures of different sizes.
  char* end = nullptr;
  const double differing = std::strtod(out.c_str(), &end);
  ASSERT_NE(end, out.c_str()) << name << ": " << out;
  // At most 2 % of the pixels differ beyond the fuzz.
  EXPECT_LT(differing, 0.02 * img.Width * img.Height) << name << ": " << out;
}

}  // namespace export_test
