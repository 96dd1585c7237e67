#include "frontend/store.h"

#include <string>
#include <utility>

#include "frontend/data_varnok.h"
#include "frontend/menu_widgets.h"
#include "platform/ads/applovin.h"
#include "platform/device.h"
#include "profile/player_prefs_handler.h"

namespace game {

namespace {

const char* const kRewardedPlacement = "rewardedVideo";

void SetProgress(const engine::Ref<engine::Text>& label, int count, int target) {
  if (auto* t = label.get()) t->text = std::to_string(count) + " / " + std::to_string(target);
}

}  // namespace

void Store::OnEnable() {
  SetProgress(reward1Text, 0, v1Target);
  SetProgress(reward2Text, v2Count, v2Target);
  SetProgress(reward3Text, v3Count, v3Target);
  SetProgress(reward4Text, v4Count, v4Target);
  CreditKeptVideos();
}

void Store::OnUpdate() {
  SetNumber(coinsText, PlayerPrefsHandler::Coins());
}

void Store::RewardCoinPack1() {
  currentReward = 1;
  ShowRewardedAd();
}
void Store::RewardCoinPack2() {
  currentReward = 2;
  ShowRewardedAd();
}
void Store::RewardCoinPack3() {
  currentReward = 3;
  ShowRewardedAd();
}
void Store::RewardCoinPack4() {
  currentReward = 4;
  ShowRewardedAd();
}

void Store::ShowRewardedAd() {
  // AppLovin's reward comes back later through its event handler, not through a callback here.
  auto& applovin = engine::AppLovin::Current();
  if (applovin.IsRewardedVideoReady()) {
    applovin.ShowRewardedVideo();
    return;
  }
  auto& videonet = engine::VideoNet::Current();
  if (videonet.IsReady(kRewardedPlacement)) {
    // The result may come after this store is closed or gone (a scene load); it is reported all
    // the same, for the pack picked now.
    const int pack = currentReward;
    videonet.Show(kRewardedPlacement,
                  [pack](engine::VideoNetResult result) { ReportShowResult(result, pack); });
    return;
  }
  engine::Device::ShowToast("Video ad not available at this time");
}

void Store::HandleShowResult(engine::VideoNetResult result) {
  ReportShowResult(result, currentReward);
}

void Store::ReportShowResult(engine::VideoNetResult result, int pack) {
  switch (result) {
    case engine::VideoNetResult::Failed:
      engine::Device::ShowToast("The ad failed to load");
      engine::Debug::LogError("The ad failed to be shown.");
      break;
    case engine::VideoNetResult::Skipped:
      engine::Debug::Log("The ad was skipped before reaching the end.");
      engine::Device::ShowToast("try again to get reward");
      break;
    case engine::VideoNetResult::Finished:
      engine::Debug::Log("The ad was successfully shown.");
      if (Data_Varnok::RewardedAdWatched()) {
        engine::Device::ShowToast("Reward hase added");
      } else if (pack >= 1 && pack <= 4) {
        // No shown store counted it: kept for the pack, and announced when it is credited.
        keptVideos_.push_back(pack);
        if (auto* store = engine::FindObjectOfType<Store>(); store && store->isActiveAndEnabled())
          store->CreditKeptVideos();
      }
      break;
    default:
      break;
  }
}

bool Store::RewardUser() {
  return Credit(currentReward);
}

bool Store::Credit(int pack) {
  switch (pack) {
    case 1:
      SetNumber(coinsText, AddCoins(500));
      return true;
    case 2:
      CountVideo(v2Count, v2Target, 4000, reward2Text, "Video2Count");
      return true;
    case 3:
      CountVideo(v3Count, v3Target, 10000, reward3Text, "Video3Count");
      return true;
    case 4:
      CountVideo(v4Count, v4Target, 15000, reward4Text, "Video4Count");
      return true;
    default:
      return false;
  }
}

void Store::CreditKeptVideos() {
  if (keptVideos_.empty()) return;
  for (int pack : std::exchange(keptVideos_, {})) Credit(pack);
  engine::Device::ShowToast("Reward hase added");
}

void Store::CountVideo(int& count, int target, int coins, const engine::Ref<engine::Text>& label,
                       const char* key) {
  ++count;
  if (count >= target) {
    count = 0;
    SetNumber(coinsText, AddCoins(coins));
  }
  SetProgress(label, count, target);
  engine::PlayerPrefs::SetInt(key, count);
}

void Store::OpenStore() {
  engine::SetShown(storePanel, true);
  // A second open restarts the countdown instead of running two that fight over the label.
  timer.Stop();
  timer = StartCoroutine(Countdown());
}

void Store::CloseStore() {
  engine::SetShown(storePanel, false);
  timer.Stop();
}

// Five minutes down to 0 : 1 in whole seconds of game time; the label keeps its last text.
engine::Routine Store::Countdown() {
  for (int t = 300; t > 0; --t) {
    if (auto* label = specialOfferTime.get())
      label->text = std::to_string(t / 60) + colonText + std::to_string(t % 60);
    co_await engine::WaitForSeconds(wait);
  }
}

}  // namespace game
