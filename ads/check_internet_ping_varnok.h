#pragma once
// The connectivity probe: one ping to a configured address, judged against a time-out in game
// time and a limit on the reply time. One probe serves a scene through _instance.
#include <functional>
#include <memory>
#include <string>

#include "platform/engine.h"
#include "platform/net_ping.h"

namespace game {

class CheckInternetPing_Varnok : public engine::Component {
 public:
  using Callback = std::function<void(bool, std::shared_ptr<engine::Ping>)>;
  static constexpr int kMaxReplyMs = 120;

  static inline engine::Ref<CheckInternetPing_Varnok> _instance;

  // Scene settings.
  float timeOut = 1.0f;                   // seconds of game time
  std::string pingAddress = "127.0.0.1";  // a deployment sets a public resolver's IPv4 address

  void OnCreate() override;
  // Drops the request, without ever calling action, while a check is running.
  void CheckInternetConnection(Callback action);

  bool IsBusy() const { return busy; }
  float TempTime() const { return tempTime; }

 private:
  engine::Routine CheckPing(std::string address, Callback action);

  float tempTime = 0;
  bool busy = false;
};

}  // namespace game
