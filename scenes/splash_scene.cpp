#include "scenes/splash_scene.h"

#include "ads/admob_varnok.h"
#include "ads/ads_ids_varnok.h"
#include "ads/lovin_varnok.h"
#include "frontend/data_varnok.h"
#include "frontend/scene_switch_varnok.h"
#include "platform/engine.h"
#include "profile/game_data.h"

namespace game::scenes {

namespace {

// Seconds the splash stays before the menu loads.
constexpr int kSplashSeconds = 2;

}  // namespace

void RegisterSplashScene(AdIdentifiers ids) {
  engine::World::Get().RegisterScene(kSplashName, kSplashPosition, [ids] {
    // Created first: the ad configuration hands its identifiers to the two wrappers below
    // before either of them first runs.
    auto* config = engine::GameObject::Create("AdsIds");
    auto* adsIds = config->AddComponent<AdsIds_Varnok>();
    adsIds->chartboostId = ids.chartboostId;
    adsIds->chartboostSignature = ids.chartboostSignature;
    adsIds->adAppId = ids.adAppId;
    adsIds->adMobBanner = ids.adMobBanner;
    adsIds->adMobInterstitial = ids.adMobInterstitial;
    adsIds->applovinSdkKey = ids.applovinSdkKey;
    adsIds->videoNetAdsId = ids.videoNetAdsId;
    adsIds->OnValidate();  // hands Chartboost its app id and signature
    // It stays with the splash: what it decides lives in class-wide values for the whole run.

    engine::GameObject::Create("AdMob")->AddComponent<AdMob_Varnok>();
    // AppLovin delivers its event texts to the receiver registered under this object's name.
    engine::GameObject::Create("Lovin_Varnok")->AddComponent<Lovin_Varnok>();
    engine::GameObject::Create("Data_Varnok")->AddComponent<Data_Varnok>();
    engine::GameObject::Create("GameData")->AddComponent<GameData>();
    engine::GameObject::Create("M_GameData")->AddComponent<M_GameData>();

    auto* splash = engine::GameObject::Create("SceneSwitch");
    splash->AddComponent<SceneSwitch_Varnok>()->time = kSplashSeconds;
  });
}

}  // namespace game::scenes
