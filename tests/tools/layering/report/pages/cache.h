// Units of one folder that include each other are the object model's own
// business: no fault.
#pragma once
#include "report/pages/cache_entry.h"
