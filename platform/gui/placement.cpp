/*
 * Centres a frame on a rectangle and keeps it inside a work area, using 64-bit arithmetic so
 * coordinates near the ends of the int range cannot overflow.
 */
#include "platform/gui/placement.h"

#include <algorithm>

namespace gui {

TPoint CentredFramePos(const TRect& on, int frameWidth, int frameHeight, const TRect& workArea) {
  // In 64 bits: rectangles near the ends of the int range must not overflow.
  auto centre = [](long long from, long long span, long long size) { return from + (span - size) / 2; };
  long long x = centre(on.Left, on.Width(), frameWidth);
  long long y = centre(on.Top, on.Height(), frameHeight);
  if (!workArea.IsEmpty()) {
    // min comes before max, so the left and top edges win: a frame 1200 wide in a work area from 0
    // to 1000 gets max(min(x, -200), 0) = 0.
    x = std::max<long long>(std::min<long long>(x, static_cast<long long>(workArea.Right) - frameWidth), workArea.Left);
    y = std::max<long long>(std::min<long long>(y, static_cast<long long>(workArea.Bottom) - frameHeight),
                            workArea.Top);
  }
  auto toInt = [](long long v) { return static_cast<int>(std::clamp<long long>(v, -2147483647LL - 1, 2147483647LL)); };
  return {toInt(x), toInt(y)};
}

}  // namespace gui
