// The other half of the cycle with report/pages/store.h.
#pragma once
#include "report/pages/store.h"
