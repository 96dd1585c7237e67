/*
 * Runs coroutines as tasks that are resumed frame by frame. Start makes a task and Drive resumes
 * its innermost sequence until it waits; the awaiters note on the task what it waits for, and
 * ResumeWaiting or ResumeEndOfFrame drive it again once that has come. Kill destroys the coroutine
 * frames but leaves a dead entry in tasks_, which Compact removes later, so stopping a task does
 * not disturb a pass over the list.
 */
#include "platform/routine.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/world.h"

namespace engine {

struct RoutineTask {
  std::vector<Routine::Handle> stack;  // innermost sequence last
  Ref<Component> owner;
  // Tells a task that never had an owner from one whose owner is gone; only the latter is ended.
  bool owned = false;
  bool isInvoke = false;
  WaitKind wait = WaitKind::None;
  // An absolute time, on the game clock or the unscaled one depending on wait.
  double until = 0;
  // The frame count when the wait began; ResumeWaiting skips the task during that same frame.
  long frame = 0;
  std::shared_ptr<RoutineState> waitOn;
  std::function<bool()> condition;
  std::shared_ptr<RoutineState> state;
  bool executing = false;
  // Set when the task is stopped while its own code runs; Drive carries it out once the coroutine
  // gives control back.
  bool stopRequested = false;
  bool dead = false;
};

namespace {
// Makes up for rounding in summed frame times: a wait until 0.3 ends at 0.29999999 and not a frame
// later.
constexpr double kEpsilon = 1e-7;
}

void Routine::promise_type::YieldValue(std::any value) {
  task->state->lastValue = std::move(value);
  task->wait = WaitKind::NextFrame;
  task->frame = World::Get().frameCount();
}

// The child joins the parent's task and goes on top of its stack, so later resumes reach the
// child. Returning its handle starts it at once, without a trip through the scheduler.
std::coroutine_handle<> Routine::NestedAwaiter::await_suspend(Handle parent) {
  RoutineTask* task = parent.promise().task;
  child.promise().task = task;
  task->stack.push_back(child);
  return child;
}

void RoutineHandle::Stop() {
  if (state_ && state_->running) World::Get().routines().Stop(*state_);
}

const std::any& RoutineHandle::LastValue() const {
  static const std::any kNone;
  return state_ ? state_->lastValue : kNone;
}

void RoutineHandle::Awaiter::await_suspend(Routine::Handle h) {
  RoutineTask* task = h.promise().task;
  task->wait = WaitKind::Routine;
  // Shares the state, so the running flag can still be read after the other task has been removed.
  task->waitOn = state;
  task->frame = World::Get().frameCount();
}

void WaitAwaiter::await_suspend(Routine::Handle h) {
  RoutineTask* task = h.promise().task;
  World& w = World::Get();
  task->wait = kind;
  task->frame = w.frameCount();
  // Time 10 plus 2.5 seconds gives an until of 12.5.
  if (kind == WaitKind::GameTime) task->until = w.time() + seconds;
  if (kind == WaitKind::RealTime) task->until = w.unscaledTime() + seconds;
  if (kind == WaitKind::Until) task->condition = until;
}

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() {
  Clear();
}

// Runs the routine up to its first wait before returning, so the handle may already belong to a
// finished one.
RoutineHandle Scheduler::Start(Routine routine, Component* owner, bool isInvoke) {
  if (!routine.Valid()) return {};
  auto task = std::make_unique<RoutineTask>();
  task->state = std::make_shared<RoutineState>();
  task->state->task = task.get();
  task->owner = owner;
  task->owned = owner != nullptr;
  task->isInvoke = isInvoke;
  Routine::Handle h = routine.Release();
  h.promise().task = task.get();
  task->stack.push_back(h);
  // The body may start further routines and make tasks_ grow; the reference holds, because the
  // list stores pointers to the tasks.
  RoutineTask& ref = *task;
  RoutineHandle handle(task->state);
  tasks_.push_back(std::move(task));
  Drive(ref);
  return handle;
}

// When a nested sequence finishes, the loop pops it and resumes its parent within the same call.
// An exception is logged and ends the whole task; it is not passed on to the parent.
void Scheduler::Drive(RoutineTask& task) {
  task.executing = true;
  while (!task.stack.empty() && !task.stopRequested) {
    task.wait = WaitKind::None;
    task.stack.back().resume();
    // Look at the innermost frame, not the one resumed: a nested sequence that ended without
    // ever waiting is on top now, finished, with its parent suspended beneath it.
    Routine::Handle top = task.stack.back();
    if (top.promise().error) {
      Debug::LogException(top.promise().error);
      task.stopRequested = true;
      break;
    }
    if (!top.done()) break;  // waiting
    task.stack.pop_back();
    top.destroy();
  }
  task.executing = false;
  if (task.stack.empty() || task.stopRequested) Kill(task);
}

void Scheduler::Kill(RoutineTask& task) {
  // A running coroutine must not be destroyed, so this only leaves a request for Drive.
  if (task.executing) {
    task.stopRequested = true;
    return;
  }
  if (task.dead) return;
  // Set before the frames are destroyed: a destructor in them that stops this task again then
  // returns at once.
  task.dead = true;
  // Innermost first, as the frames were entered.
  while (!task.stack.empty()) {
    task.stack.back().destroy();
    task.stack.pop_back();
  }
  task.state->running = false;
  task.state->task = nullptr;
  task.condition = nullptr;
  task.waitOn.reset();
}

void Scheduler::Stop(RoutineState& state) {
  if (state.task) Kill(*state.task);
}

void Scheduler::StopAllOf(const Component* owner, bool invokesOnly) {
  for (auto& t : tasks_)
    if (!t->dead && t->owned && t->owner.get() == owner && (!invokesOnly || t->isInvoke)) Kill(*t);
}

bool Scheduler::HasInvokes(const Component* owner) const {
  return std::any_of(tasks_.begin(), tasks_.end(), [owner](const auto& t) {
    return !t->dead && t->isInvoke && t->owned && t->owner.get() == owner;
  });
}

void Scheduler::ResumeWaiting(long frame, double gameTime, double realTime) {
  const size_t n = tasks_.size();  // sequences started during this pass wait for the next one
  // Goes by index, since driving a task can append to tasks_ and invalidate iterators.
  for (size_t i = 0; i < n; ++i) {
    RoutineTask* t = tasks_[i].get();
    if (t->dead || t->executing) continue;
    if (t->owned && !t->owner) {
      Kill(*t);
      continue;
    }
    if (t->frame >= frame) continue;  // suspended during this frame
    bool ready = false;
    switch (t->wait) {
      case WaitKind::NextFrame:
        ready = true;
        break;
      case WaitKind::GameTime:
        ready = gameTime + kEpsilon >= t->until;
        break;
      case WaitKind::RealTime:
        ready = realTime + kEpsilon >= t->until;
        break;
      case WaitKind::Routine:
        // If the awaited routine ends during this pass, a waiter further down the list goes on in
        // the same pass, an earlier one in the next.
        ready = !t->waitOn || !t->waitOn->running;
        break;
      case WaitKind::Until:
        ready = !t->condition || t->condition();
        break;
      case WaitKind::EndOfFrame:
      case WaitKind::None:
        break;
    }
    if (ready) Drive(*t);
  }
}

void Scheduler::ResumeEndOfFrame(long frame) {
  const size_t n = tasks_.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineTask* t = tasks_[i].get();
    if (t->dead || t->executing || t->wait != WaitKind::EndOfFrame) continue;
    if (t->owned && !t->owner) {
      Kill(*t);
      continue;
    }
    // A wait begun during this frame's end-of-frame pass belongs to the next frame.
    (void)frame;
    Drive(*t);
  }
}

void Scheduler::EndOwnerless() {
  for (auto& t : tasks_)
    if (!t->dead && t->owned && !t->owner) Kill(*t);
}

// Not for use inside a resume pass: it shifts the indices the pass relies on and frees tasks.
void Scheduler::Compact() {
  std::erase_if(tasks_, [](const auto& t) { return t->dead; });
}

void Scheduler::Clear() {
  for (auto& t : tasks_) {
    // Kill would only leave a request on a task marked as executing, and the list is emptied right
    // after.
    t->executing = false;
    Kill(*t);
  }
  tasks_.clear();
}

// Dead tasks still waiting for Compact are not counted.
size_t Scheduler::Count() const {
  return static_cast<size_t>(
      std::count_if(tasks_.begin(), tasks_.end(), [](const auto& t) { return !t->dead; }));
}

}  // namespace engine
