#pragma once
// The store screen: coin packs paid for finished rewarded videos, a progress label per pack, the
// coin balance and a five-minute countdown.
#include <string>
#include <vector>

#include "platform/ads/videonet.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace game {

class Store : public engine::Component {
 public:
  engine::Ref<engine::Text> coinsText;
  engine::Ref<engine::Text> reward1Text, reward2Text, reward3Text, reward4Text;
  engine::Ref<engine::Text> specialOfferTime;
  engine::Ref<engine::GameObject> storePanel;

  void RewardCoinPack1();
  void RewardCoinPack2();
  void RewardCoinPack3();
  void RewardCoinPack4();
  void ShowRewardedAd();
  // Result of a VideoNet rewarded video started here.
  void HandleShowResult(engine::VideoNetResult result);
  // Pays one finished video toward the pack picked last; reached through
  // Data_Varnok::RewardedAdWatched. True when a pack counted it.
  bool RewardUser();
  void OpenStore();
  void CloseStore();

  int currentRewardPack() const { return currentReward; }
  // Forgets the finished videos kept for a later showing (a fresh run of the app).
  static void ResetForNewRun() { keptVideos_.clear(); }

  void OnEnable() override;
  void OnUpdate() override;

 private:
  engine::Routine Countdown();
  void CountVideo(int& count, int target, int coins, const engine::Ref<engine::Text>& label,
                  const char* key);
  bool Credit(int pack);
  void CreditKeptVideos();
  // pack: the one picked when the video was asked for.
  static void ReportShowResult(engine::VideoNetResult result, int pack);

  int v1Count = 0, v2Count = 0, v3Count = 0, v4Count = 0;
  int v1Target = 1, v2Target = 5, v3Target = 8, v4Target = 12;
  int currentReward = 0;
  engine::RoutineHandle timer;
  double wait = 1.0;
  std::string colonText = " : ";
  // Packs of VideoNet videos that finished while no store was shown to count them, oldest first;
  // the next store shown in the run credits them.
  static inline std::vector<int> keptVideos_;
};

}  // namespace game
