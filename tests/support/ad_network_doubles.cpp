/*
 * Stands in for four ad networks by writing each network call as text into one shared log and
 * answering from fields the test fills in. A network call records first and touches its state
 * afterwards, so one scripted to throw is logged but changes nothing else. Nothing is reported
 * back by itself: a test ends a video with Finish and delivers AppLovin texts with Send.
 * InstallAdDoubles creates the doubles and has to run before game code looks the services up.
 */
#include "support/ad_network_doubles.h"

#include <algorithm>

#include "platform/scene_object.h"

namespace testsupport {

// Matches the whole text, arguments included: with "VideoNet.IsReady()" in the log, counting
// "VideoNet.IsReady" gives 0.
int AdCallLog::Count(const std::string& call) const {
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

// The push comes before the throw so that a failing call still counts. The name is the text before
// the first bracket; a text without a bracket is its own name.
void ScriptedCalls::Record(const std::string& call) {
  log->calls.push_back(call);
  const std::string name = call.substr(0, call.find('('));
  if (throwOn.contains(call) || throwOn.contains(name)) throw std::runtime_error(call + " failed");
}

// ---- Chartboost

void ChartboostDouble::SetAppSettings(std::string id, std::string signature) {
  Record("Chartboost.SetAppSettings(" + id + "," + signature + ")");
  appId = std::move(id);
  appSignature = std::move(signature);
}
bool ChartboostDouble::HasInterstitial(std::string_view location) {
  Record("Chartboost.HasInterstitial(" + std::string(location) + ")");
  return cached.contains(std::string(location));
}
void ChartboostDouble::CacheInterstitial(std::string_view location) {
  Record("Chartboost.CacheInterstitial(" + std::string(location) + ")");
}
void ChartboostDouble::ShowInterstitial(std::string_view location) {
  Record("Chartboost.ShowInterstitial(" + std::string(location) + ")");
}

// ---- AdMob

namespace {
// The lock keeps the network alive during the call. False means it is gone and nothing was logged,
// so callers leave their handle unchanged; a scripted throw passes through.
bool RecordThrough(const std::weak_ptr<AdMobDouble>& owner, const std::string& call) {
  auto o = owner.lock();
  return o && o->RecordFrom(call);
}
}  // namespace

// Gives the handles a public way to the protected Record; the constant true suits RecordThrough's
// combined check.
bool AdMobDouble::RecordFrom(const std::string& call) {
  Record(call);
  return true;
}

void AdMobDouble::Banner::LoadAd(const engine::AdMobRequest& request) {
  if (!RecordThrough(owner, "AdMob.Banner.LoadAd(" + unitId + ")")) return;
  requests.push_back(request);
}
void AdMobDouble::Banner::Hide() {
  if (!RecordThrough(owner, "AdMob.Banner.Hide(" + unitId + ")")) return;
  hidden = true;
}
void AdMobDouble::Banner::Destroy() {
  if (!RecordThrough(owner, "AdMob.Banner.Destroy(" + unitId + ")")) return;
  destroyed = true;
}
void AdMobDouble::Interstitial::LoadAd(const engine::AdMobRequest& request) {
  if (!RecordThrough(owner, "AdMob.Interstitial.LoadAd(" + unitId + ")")) return;
  requests.push_back(request);
  // Without fillOnLoad the flag stays as it was, and a test can set loaded itself for a late fill.
  // Show does not clear it.
  if (auto o = owner.lock(); o && o->fillOnLoad) loaded = true;
}
bool AdMobDouble::Interstitial::IsLoaded() {
  if (!RecordThrough(owner, "AdMob.Interstitial.IsLoaded(" + unitId + ")")) return false;
  return loaded;
}
void AdMobDouble::Interstitial::Show() {
  if (!RecordThrough(owner, "AdMob.Interstitial.Show(" + unitId + ")")) return;
  ++shows;
}
void AdMobDouble::Initialize(const std::string& appId) {
  Record("AdMob.Initialize(" + appId + ")");
}
std::shared_ptr<engine::AdMobBanner> AdMobDouble::CreateBanner(const std::string& unitId,
                                                               engine::AdMobSize size,
                                                               engine::AdMobPosition position) {
  Record("AdMob.CreateBanner(" + unitId + ")");
  // weak_from_this gives a working link only if a shared_ptr owns this double, as in
  // InstallAdDoubles. The list shares ownership, so a test can inspect a banner the game has
  // dropped.
  banners.push_back(std::make_shared<Banner>(weak_from_this(), unitId, size, position));
  return banners.back();
}
std::shared_ptr<engine::AdMobInterstitial> AdMobDouble::CreateInterstitial(
    const std::string& unitId) {
  Record("AdMob.CreateInterstitial(" + unitId + ")");
  interstitials.push_back(std::make_shared<Interstitial>(weak_from_this(), unitId));
  return interstitials.back();
}

// ---- VideoNet

void VideoNetDouble::Initialize(const std::string& gameId, bool testMode) {
  Record("VideoNet.Initialize(" + gameId + "," + (testMode ? "test" : "live") + ")");
}
bool VideoNetDouble::IsReady(std::string_view placement) {
  Record("VideoNet.IsReady(" + std::string(placement) + ")");
  return ready.contains(std::string(placement));
}
void VideoNetDouble::Show(std::string_view placement, ResultCallback onResult) {
  Record("VideoNet.Show(" + std::string(placement) + ")");
  results.push_back(std::move(onResult));
}
void VideoNetDouble::Finish(engine::VideoNetResult result) {
  if (results.empty()) return;
  // Taken off the queue before it runs, because the callback may start another show and so change
  // results.
  auto cb = std::move(results.front());
  results.erase(results.begin());
  if (cb) cb(result);
}

// ---- AppLovin

void AppLovinDouble::SetSdkKey(const std::string& key) {
  Record("AppLovin.SetSdkKey(" + key + ")");
}
void AppLovinDouble::InitializeSdk() {
  Record("AppLovin.InitializeSdk()");
}
void AppLovinDouble::SetEventReceiver(const std::string& objectName) {
  Record("AppLovin.SetEventReceiver(" + objectName + ")");
  receiver = objectName;
}
void AppLovinDouble::LoadRewardedVideo() {
  Record("AppLovin.LoadRewardedVideo()");
}
bool AppLovinDouble::IsRewardedVideoReady() {
  Record("AppLovin.IsRewardedVideoReady()");
  return rewardedReady;
}
void AppLovinDouble::ShowRewardedVideo() {
  Record("AppLovin.ShowRewardedVideo()");
}
void AppLovinDouble::PreloadInterstitial() {
  Record("AppLovin.PreloadInterstitial()");
}
bool AppLovinDouble::HasPreloadedInterstitial() {
  Record("AppLovin.HasPreloadedInterstitial()");
  return interstitialReady;
}
void AppLovinDouble::ShowInterstitial() {
  Record("AppLovin.ShowInterstitial()");
}
void AppLovinDouble::ShowBanner(engine::AppLovinHorizontal h, engine::AppLovinVertical v) {
  // Indexed by enum value, so both tables must keep the enums' order: values 1 and 2 give
  // "AppLovin.ShowBanner(Center,Bottom)".
  static const char* kH[] = {"Left", "Center", "Right"};
  static const char* kV[] = {"Top", "Center", "Bottom"};
  Record(std::string("AppLovin.ShowBanner(") + kH[static_cast<int>(h)] + "," +
         kV[static_cast<int>(v)] + ")");
}
void AppLovinDouble::HideBanner() {
  Record("AppLovin.HideBanner()");
}
void AppLovinDouble::Send(const std::string& text) {
  auto* target = engine::World::Get().Find(receiver);
  if (!target) return;
  // Works from a list taken beforehand, since a receiver may add or remove components while
  // handling the text, which would upset a loop over components().
  std::vector<engine::Component*> comps;
  for (auto& c : target->components())
    if (c->IsAlive()) comps.push_back(c.get());
  for (auto* c : comps)
    if (auto* r = dynamic_cast<engine::AppLovinEventReceiver*>(c)) r->onAppLovinEventReceived(text);
}

AdDoubles InstallAdDoubles(engine::World& world) {
  AdDoubles d;
  d.log = std::make_shared<AdCallLog>();
  d.chartboost = std::make_shared<ChartboostDouble>(d.log);
  d.admob = std::make_shared<AdMobDouble>(d.log);
  d.videonet = std::make_shared<VideoNetDouble>(d.log);
  d.applovin = std::make_shared<AppLovinDouble>(d.log);
  // Registered under the interface types, while d shares ownership, so the test scripts the same
  // objects the world hands out.
  world.SetService<engine::Chartboost>(d.chartboost);
  world.SetService<engine::AdMob>(d.admob);
  world.SetService<engine::VideoNet>(d.videonet);
  world.SetService<engine::AppLovin>(d.applovin);
  return d;
}

}  // namespace testsupport
