#pragma once
// Timed sequences on C++20 coroutines. A sequence is a function returning Routine; a component
// starts it and keeps a RoutineHandle. Inside, co_await one of the waits below; co_await on
// another Routine runs it nested (its waits become ours) and continues when it ends; co_await on
// a RoutineHandle waits until that sequence ends; co_yield value keeps the value as the
// sequence's last value and waits one frame.
#include <any>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/object.h"

namespace engine {

struct RoutineTask;

enum class WaitKind { None, NextFrame, EndOfFrame, GameTime, RealTime, Routine, Until };

// Shared by a running sequence and every handle to it.
struct RoutineState {
  bool running = true;
  std::any lastValue;
  RoutineTask* task = nullptr;  // null once the sequence has ended
};

class Routine {
 public:
  struct promise_type {
    RoutineTask* task = nullptr;
    std::exception_ptr error;

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
    template <class T>
    std::suspend_always yield_value(T&& value) {
      YieldValue(std::any(std::forward<T>(value)));
      return {};
    }

   private:
    void YieldValue(std::any value);
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Routine() {
    if (h_) h_.destroy();
  }
  bool Valid() const { return static_cast<bool>(h_); }
  Handle Release() { return std::exchange(h_, {}); }

  // Nested run: co_await SomeRoutine();
  struct NestedAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child; }
    std::coroutine_handle<> await_suspend(Handle parent);
    void await_resume() const noexcept {}
  };
  NestedAwaiter operator co_await() && { return NestedAwaiter{Release()}; }

 private:
  Handle h_;
};

class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::shared_ptr<RoutineState> s) : state_(std::move(s)) {}
  bool IsRunning() const { return state_ && state_->running; }
  void Stop();
  const std::any& LastValue() const;
  template <class T>
  std::optional<T> Last() const {
    if (!state_) return std::nullopt;
    if (auto* v = std::any_cast<T>(&state_->lastValue)) return *v;
    return std::nullopt;
  }
  bool operator==(const RoutineHandle& o) const { return state_ == o.state_; }
  explicit operator bool() const { return static_cast<bool>(state_); }
  const std::shared_ptr<RoutineState>& State() const { return state_; }

  // co_await handle: wait until that sequence ends.
  struct Awaiter {
    std::shared_ptr<RoutineState> state;
    bool await_ready() const noexcept { return !state || !state->running; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() const { return Awaiter{state_}; }

 private:
  std::shared_ptr<RoutineState> state_;
};

// The waits. Each suspends the current sequence until the scheduler's condition holds.
struct WaitAwaiter {
  WaitKind kind;
  double seconds = 0;
  std::function<bool()> until;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

inline WaitAwaiter NextFrame() {
  return {WaitKind::NextFrame, 0, nullptr};
}
inline WaitAwaiter EndOfFrame() {
  return {WaitKind::EndOfFrame, 0, nullptr};
}
inline WaitAwaiter WaitForSeconds(double gameSeconds) {
  return {WaitKind::GameTime, gameSeconds, nullptr};
}
inline WaitAwaiter WaitForSecondsRealtime(double realSeconds) {
  return {WaitKind::RealTime, realSeconds, nullptr};
}
inline WaitAwaiter WaitUntil(std::function<bool()> condition) {
  return {WaitKind::Until, 0, std::move(condition)};
}

class Component;

// Runs every sequence. Owned by the world; all calls on the frame thread.
class Scheduler {
 public:
  Scheduler();
  ~Scheduler();
  // Runs the sequence at once up to its first wait. owner may be null (the world's own).
  RoutineHandle Start(Routine routine, Component* owner, bool isInvoke = false);
  void Stop(RoutineState& state);
  void StopAllOf(const Component* owner, bool invokesOnly = false);
  bool HasInvokes(const Component* owner) const;
  // Frame phases.
  void ResumeWaiting(long frame, double gameTime, double realTime);
  void ResumeEndOfFrame(long frame);
  void EndOwnerless();  // ends sequences whose owner is gone
  void Compact();
  void Clear();
  size_t Count() const;

 private:
  void Drive(RoutineTask& task);
  void Kill(RoutineTask& task);
  std::vector<std::unique_ptr<RoutineTask>> tasks_;
};

}  // namespace engine
