// How a canvas measures a text as it draws it.
#pragma once
#include <string_view>
#include <vector>

#include "platform/gfx/canvas.h"

namespace gfx {

// The advance each unit of a text is drawn at on the canvas: the font's,
// except that the cairo canvas draws a character the font lacks with a face
// that has it, at that face's advance. The canvas's measures are made of
// these, so a text's ink ends where its measure says.
std::vector<int> DrawnAdvances(const TCanvas& canvas, std::u16string_view text);

}  // namespace gfx
