// A unit of a subfolder and one of its parent folder that include each other:
// every include is allowed by the layers, but the two folders cannot be
// understood one without the other.
#pragma once
#include "report/pages_index.h"  // expect: cycle
