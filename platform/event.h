#pragma once
// A list of listeners raised in subscription order. Raising works on a copy, so a listener may
// subscribe or unsubscribe others while it runs.
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;

  int Subscribe(Listener fn) {
    listeners_.push_back({++lastToken_, std::move(fn)});
    return lastToken_;
  }
  int AddListener(Listener fn) { return Subscribe(std::move(fn)); }
  void Unsubscribe(int token) {
    std::erase_if(listeners_, [token](const Entry& e) { return e.token == token; });
  }
  void RemoveAllListeners() { listeners_.clear(); }
  size_t ListenerCount() const { return listeners_.size(); }

  void Raise(Args... args) const {
    auto copy = listeners_;
    for (auto& e : copy) e.fn(args...);
  }
  void Invoke(Args... args) const { Raise(args...); }

 private:
  struct Entry {
    int token;
    Listener fn;
  };
  std::vector<Entry> listeners_;
  int lastToken_ = 0;
};

}  // namespace engine
