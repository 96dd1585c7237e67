#pragma once
// A scripted ping service: every ping it starts is kept, so a test can finish it when it likes.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net_ping.h"

namespace testsupport {

class ScriptedPing : public engine::Ping {
 public:
  explicit ScriptedPing(std::string ip) : address(std::move(ip)) {}
  bool isDone() const override { return done; }
  int time() const override { return replyTime; }
  const std::string& ip() const override { return address; }
  void Answer(int ms) {
    done = true;
    replyTime = ms;
  }

  std::string address;
  bool done = false;
  int replyTime = kFailedTime;
};

class PingDouble : public engine::PingService {
 public:
  std::shared_ptr<engine::Ping> Start(const std::string& address) override {
    auto p = std::make_shared<ScriptedPing>(address);
    if (answerAtOnce) p->Answer(*answerAtOnce);
    started.push_back(p);
    return p;
  }
  ScriptedPing* Last() const { return started.empty() ? nullptr : started.back().get(); }

  std::optional<int> answerAtOnce;  // set: every ping is done on start with this time
  std::vector<std::shared_ptr<ScriptedPing>> started;
};

}  // namespace testsupport
