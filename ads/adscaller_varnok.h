#pragma once
// The interstitial placed at a fixed place of the game's flow (main menu, selection, pause,
// mission end). Each enabling of its panel asks the connectivity probe, then shows an ad by the
// location's rule or by the waterfall over the network order. Readiness is always asked at once;
// nothing here waits for an ad to load.
#include <functional>
#include <memory>

#include "platform/engine.h"
#include "platform/net_ping.h"

namespace game {

enum class AdLocation { MainMenu = 0, Selection = 1, Pause = 2, GameEnd = 3 };

class Adscaller_Varnok : public engine::Component {
 public:
  AdLocation adLocation = AdLocation::MainMenu;  // scene setting

  // Kept by this copy from one enabling to the next.
  int count = 0;  // next AdPriority position to try; 4 or more: the waterfall has run out
  bool isMainMenuEnd = false;
  bool isGameLoopEnd = false;
  bool isStatic = false;

  void OnEnable() override;
  void InternetResponce(bool verdict, std::shared_ptr<engine::Ping> ping);
  void AdsCall(AdLocation location);

  // Direct placements; each logs any exception it meets and leaves count alone.
  void ShowMainMenuAd();
  void ShowSelectionAd();
  void ShowPauseAd();
  void ShowGameEndAd();

  // The waterfall from position count, and one step by network number.
  void AdSequence();
  void AdCallMnager(int adnum);

  // Steps: a shown ad resets count to 0, an empty network moves the waterfall on.
  void ChartBoostInterstitalGameLoopEnd();
  void ChartBoostInterstitalStatic();
  void ChartBoostInterstitalMainMenuEnd();
  void ChartBoostInterstitalMainMenuStart();
  void AdmobInterstitail();
  void VideoNetInterstitail();
  void ApplovinInterstial();

 private:
  void ChartBoostStep(const std::string& location);
  void StepFailed();
  // Runs one network's try (true: an ad was shown): a shown ad resets the waterfall, none moves
  // it on, an exception is logged and ends the step.
  void GuardedStep(const std::function<bool()>& tryShow);
  void PauseOrGameEndFallback();
};

}  // namespace game
