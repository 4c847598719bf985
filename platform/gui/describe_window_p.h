// Platform-internal: the widgets of any window, the toolkit's own dialogs
// included, for the text-fits rules (text_fits.h).
#pragma once
#include <vector>

class QWidget;

namespace gui {
struct TWidgetFit;
}

namespace gui::detail {

std::vector<TWidgetFit> DescribeQtWindow(QWidget* window);

}  // namespace gui::detail
