// AppLovin event texts, one a line, handed to the game's handler as the network would.
#include "ads/lovin_varnok.h"
#include "ads/rewarded_ad_payout.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/fuzz_world.h"

CARCOMBAT_FUZZ_TARGET(applovin_events) {
  fuzz::QuietWorld quiet;
  int paid = 0;
  // The callback holds a reference to the local count, so the Disconnect at the end must run
  // before this function returns.
  game::RewardedAdPayout::Connect([&paid] {
    ++paid;
    return true;
  });
  auto* obj = engine::GameObject::Create("Lovin_Varnok");
  auto* handler = obj->AddComponent<game::Lovin_Varnok>();
  quiet.world->Frame(1.0f / 60.0f);
  std::string_view text = fuzz::Text(data, size);
  int lines = 0;
  while (lines++ < 256) {
    const size_t end = text.find('\n');
    // When no newline is left, end is npos and substr takes the whole rest; empty input still
    // delivers one empty event.
    handler->onAppLovinEventReceived(std::string(text.substr(0, end)));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  quiet.world->Frame(1.0f / 60.0f);
  game::RewardedAdPayout::Disconnect();
  return 0;
}
