/*
 * Runs work on the main thread on behalf of other threads, and provides a joinable thread class
 * and an event. Synchronize and Queue, called from a worker, push a SyncItem onto one shared
 * queue. The main thread drains that queue in CheckSynchronize or while it waits in
 * TThread::WaitFor, and a Synchronize caller blocks until its Completion is marked done. One mutex
 * and one condition variable in SyncState guard the queue, every Completion and each thread's
 * finished flag. An optional wake hook tells an outer loop that work is waiting.
 */
#include "platform/rtl/threads.h"

#include <chrono>
#include <deque>
#include <memory>

#include "platform/rtl/clock.h"

namespace rtl {
namespace {

// Initialised dynamically, so it holds the id of the thread that runs static initialisation until
// SetMainThreadId replaces it.
std::atomic<std::thread::id> g_mainThread{std::this_thread::get_id()};

// Shared by the waiting worker and the main thread; both fields are read and written only under
// SyncState's mutex.
struct Completion {
  bool done = false;
  std::exception_ptr error;
};

struct SyncItem {
  std::function<void()> fn;
  std::shared_ptr<Completion> completion;  // null for queued (fire-and-forget) work
  const TThread* owner = nullptr;          // for RemoveQueuedEvents
};

// One lock and one condition serve the queue, the completions and the
// finishing of threads, so a waiting main thread wakes for any of them.
struct SyncState {
  std::mutex m;
  std::condition_variable cv;
  std::deque<SyncItem> queue;
  std::function<void()> wakeHook;
};

SyncState& State() {
  static SyncState s;
  return s;
}

void Enqueue(SyncItem item) {
  auto& s = State();
  std::function<void()> hook;
  {
    std::lock_guard lock(s.m);
    s.queue.push_back(std::move(item));
    // The hook is copied under the lock and called after the lock is released, so a hook that
    // takes the lock itself cannot block on it.
    hook = s.wakeHook;
  }
  // notify_all, because the one condition also serves waiters on completions and thread ends; a
  // single wake-up could go to one of those instead.
  s.cv.notify_all();
  if (hook) hook();
}

}  // namespace

std::thread::id MainThreadId() { return g_mainThread.load(); }
void SetMainThreadId(std::thread::id id) { g_mainThread.store(id); }
bool IsMainThread() { return std::this_thread::get_id() == g_mainThread.load(); }

void SetSynchronizeWakeHook(std::function<void()> hook) {
  auto& s = State();
  std::lock_guard lock(s.m);
  s.wakeHook = std::move(hook);
}

namespace {

void SynchronizeFor(const TThread* owner, const std::function<void()>& fn) {
  // Only the main thread drains the queue, so queueing from it would wait forever; the function
  // runs directly instead.
  if (IsMainThread()) {
    fn();
    return;
  }
  auto completion = std::make_shared<Completion>();
  Enqueue({fn, completion, owner});
  auto& s = State();
  std::unique_lock lock(s.m);
  // The predicate re-checks this item's flag, since the shared condition wakes for unrelated
  // events too. RemoveQueuedEvents may set done without running fn; error then stays null and the
  // call returns normally.
  s.cv.wait(lock, [&] { return completion->done; });
  // Take the exception out, so that it is released on this thread.
  std::exception_ptr error = std::move(completion->error);
  completion->error = nullptr;
  lock.unlock();
  if (error) std::rethrow_exception(error);
}

void QueueFor(const TThread* owner, std::function<void()> fn) {
  if (IsMainThread()) {
    fn();
    return;
  }
  // No completion is attached, so the caller returns at once.
  Enqueue({std::move(fn), nullptr, owner});
}

}  // namespace

void Synchronize(const std::function<void()>& fn) { SynchronizeFor(nullptr, fn); }
void Queue(std::function<void()> fn) { QueueFor(nullptr, std::move(fn)); }
void TThread::Synchronize(const std::function<void()>& fn) { SynchronizeFor(this, fn); }
void TThread::Queue(std::function<void()> fn) { QueueFor(this, std::move(fn)); }

void RemoveQueuedEvents(TThread* thread) {
  if (!thread) return;
  auto& s = State();
  {
    std::lock_guard lock(s.m);
    // Only items tagged with this thread go. Items from the free Synchronize and Queue carry a
    // null owner and never match a non-null thread.
    std::erase_if(s.queue, [&](SyncItem& item) {
      if (item.owner != thread) return false;
      if (item.completion) item.completion->done = true;  // released without running
      return true;
    });
  }
  s.cv.notify_all();
}

bool CheckSynchronize(int timeoutMs) {
  if (!IsMainThread()) return false;
  auto& s = State();
  std::deque<SyncItem> work;
  {
    std::unique_lock lock(s.m);
    if (timeoutMs > 0 && s.queue.empty())
      s.cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !s.queue.empty(); });
    // The whole queue is taken in one swap, so the functions run without the lock and may
    // themselves enqueue. Items added meanwhile wait for the next call.
    work.swap(s.queue);
  }
  if (work.empty()) return false;
  for (auto& item : work) {
    std::exception_ptr error;
    try {
      item.fn();
    } catch (...) {
      error = std::current_exception();
    }
    // The completion is filled under the lock because the waiting worker reads it under the same
    // lock.
    if (item.completion) {
      std::lock_guard lock(s.m);
      item.completion->error = std::move(error);
      item.completion->done = true;
    }
    // Queued work has nobody to report to; its exception is dropped.
  }
  s.cv.notify_all();
  return true;
}

TThread::TThread(bool createSuspended) {
  if (!createSuspended) Start();
}

TThread::~TThread() {
  if (started_) {
    Terminate();
    WaitFor();
  }
}

void TThread::Start() {
  if (started_) throw EThread("Нельзя запустить поток, который уже работает или приостановлен"_cp);
  started_ = true;
  // The new thread waits until thread_ holds it, so that it may detach itself.
  std::lock_guard gate(startGate_);
  thread_ = std::thread([this] { Run(); });
}

void TThread::Run() {
  { std::lock_guard gate(startGate_); }
  try {
    Execute();
  } catch (...) {
    // An exception leaving Execute would end the process, so it is kept in fatal_ instead.
    fatal_ = std::current_exception();
  }
  if (OnTerminate) {
    try {
      // OnTerminate runs on the main thread, tagged with this thread. Its exception is kept only
      // if Execute did not already fail.
      SynchronizeFor(this, [this] { OnTerminate(*this); });
    } catch (...) {
      if (!fatal_) fatal_ = std::current_exception();
    }
  }
  auto& s = State();
  bool freeSelf = FreeOnTerminate;
  if (freeSelf) thread_.detach();  // nobody joins a thread that frees itself
  {
    std::lock_guard lock(s.m);
    // Stored under the shared mutex, so a waiter that has just tested the flag cannot miss the
    // notify that follows.
    finished_.store(true);
  }
  s.cv.notify_all();
  // Last step: nothing of the object is touched after the delete.
  if (freeSelf) delete this;
}

int TThread::WaitFor() {
  if (!started_) return returnValue_;
  // A thread waiting on itself would never see finished_ become true, so the wait is refused.
  if (thread_.get_id() == std::this_thread::get_id()) throw EThread("Поток не может ждать сам себя"_cp);
  auto& s = State();
  if (IsMainThread()) {
    // Keep serving Synchronize calls while waiting.
    while (true) {
      // The main thread drains pending work on every pass, so a worker blocked in Synchronize
      // (OnTerminate included) can reach its end.
      CheckSynchronize();
      std::unique_lock lock(s.m);
      s.cv.wait(lock, [&] { return finished_.load() || !s.queue.empty(); });
      // Leaves only when the thread has finished and the queue is empty.
      if (finished_.load() && s.queue.empty()) break;
    }
  } else {
    std::unique_lock lock(s.m);
    s.cv.wait(lock, [&] { return finished_.load(); });
  }
  // A self-freeing thread has been detached, is not joinable, and is skipped.
  if (thread_.joinable()) thread_.join();
  return returnValue_;
}

void TEvent::SetEvent() {
  {
    std::lock_guard lock(m_);
    signalled_ = true;
  }
  // An auto-reset waiter clears the flag, so only one is woken; a manual event wakes all waiters.
  if (manual_)
    cv_.notify_all();
  else
    cv_.notify_one();
}

void TEvent::ResetEvent() {
  std::lock_guard lock(m_);
  signalled_ = false;
}

bool TEvent::IsSet() {
  std::lock_guard lock(m_);
  return signalled_;
}

TWaitResult TEvent::WaitFor(std::uint32_t timeoutMs) {
  std::unique_lock lock(m_);
  auto ready = [&] { return signalled_; };
  // With a test clock there is no wait on the condition variable: the clock's Sleep takes the
  // time-out's place, then the flag is checked once.
  if (timeoutMs != INFINITE && !signalled_ && !UsingSystemClock()) {
    // A test clock: the time-out passes on that clock, at once.
    lock.unlock();
    CurrentClock().Sleep(timeoutMs);
    lock.lock();
    if (!signalled_) return wrTimeout;
  } else if (timeoutMs == INFINITE) {
    cv_.wait(lock, ready);
  } else if (!cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
    return wrTimeout;
  }
  // Auto-reset: the waiter that passes clears the signal under the lock, so a second waiter does
  // not pass too.
  if (!manual_) signalled_ = false;
  return wrSignaled;
}

}  // namespace rtl
