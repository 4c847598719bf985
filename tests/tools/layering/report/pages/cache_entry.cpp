#include "report/pages/cache.h"
