// Engine walks: while an engine walks a template on a thread (a run, or a
// band, page or column a script asked an engine for), it holds report
// objects by address wherever they stand, so scripts free and clear none of
// them until the walk ends (report/README.md, "Lifetime of report objects").
#pragma once

namespace report {

// True while a walk runs on this thread.
bool vuzWalking();

// Marks a walk for as long as it lives.
class TfrxWalkScope {
 public:
  TfrxWalkScope();
  ~TfrxWalkScope();
  TfrxWalkScope(const TfrxWalkScope&) = delete;
  TfrxWalkScope& operator=(const TfrxWalkScope&) = delete;
};

}  // namespace report
