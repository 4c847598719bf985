// The application's global component of a name (a form, a data module), as
// the finder the GUI layer installed (vuzSetGlobalComponentFinder) tells it;
// nil without a finder or such a component. Defined in vuzUtils.cpp.
#pragma once
#include "platform/rtl/components.h"
#include "platform/rtl/strings.h"

namespace report {

rtl::TComponent* vuzFindGlobalComponent(const rtl::AnsiString& name);

}  // namespace report
