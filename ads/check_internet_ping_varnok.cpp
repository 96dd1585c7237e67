#include "ads/check_internet_ping_varnok.h"

namespace game {

void CheckInternetPing_Varnok::OnCreate() {
  if (!_instance) _instance = this;
}

void CheckInternetPing_Varnok::CheckInternetConnection(Callback action) {
  if (busy) return;
  busy = true;
  StartCoroutine(CheckPing(pingAddress, std::move(action)));
}

// The first pass runs inside the request, the others at each end of a frame. Only game time
// counts, so at a time scale of 0 the check waits for the ping alone.
engine::Routine CheckInternetPing_Varnok::CheckPing(std::string address, Callback action) {
  std::shared_ptr<engine::Ping> ping = engine::PingService::Current().Start(address);
  while (!ping->isDone() && tempTime < timeOut) {
    tempTime += engine::Time::deltaTime();
    co_await engine::EndOfFrame();
  }
  busy = false;
  const bool verdict = tempTime < timeOut && ping->time() < kMaxReplyMs;
  tempTime = 0;
  if (action) action(verdict, ping);
}

}  // namespace game
