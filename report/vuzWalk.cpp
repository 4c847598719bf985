#include "report/vuzWalk.h"

namespace report {

namespace {
thread_local int t_walks = 0;  // engine walks running on this thread
}  // namespace

bool vuzWalking() { return t_walks > 0; }
TfrxWalkScope::TfrxWalkScope() { ++t_walks; }
TfrxWalkScope::~TfrxWalkScope() { --t_walks; }

}  // namespace report
