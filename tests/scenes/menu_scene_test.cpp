/*
 * Drives the menu scene through its named buttons and checks the resulting panels, texts, sounds,
 * opened addresses and ad indicator. Most tests load the menu directly with LoadMenu, and one
 * arrives through the splash scene to see which objects outlive it. Saved preferences and prepared
 * web or ad responses have to be set before the load, since the menu reads them as it starts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ads/show_ads_varnok.h"
#include "crosspromo/self_cross_promotion_handler.h"
#include "platform/audio.h"
#include "platform/ui.h"
#include "profile/constants.h"
#include "profile/game_data.h"
#include "scenes/splash_scene.h"
#include "scenes_fixture.h"
#include "support/image_bytes.h"

namespace {

using game::SelfCrossPromotionHandler;

class MenuSceneTest : public testsupport::ScenesTest {
 protected:
  void SetUp() override {
    ScenesTest::SetUp();
    // The flag is static and would otherwise carry its value from one test into the next. It is
    // reset after the base set-up and before any scene loads.
    SelfCrossPromotionHandler::_updatesChecked = false;  // a fresh run of the application
  }

  void LoadMenu() {
    world->LoadSceneNow(game::Constants::mainMenuName);
    RunFrames(1);
  }

  // Gives null when the object, its image or the sprite is absent, so callers assert on it before
  // reading the name. The pointer is borrowed from the image; ask again after a press.
  const engine::Sprite* SoundFace() const {
    auto* obj = world->Find("SoundImage");
    auto* img = obj ? obj->GetComponent<engine::Image>() : nullptr;
    return img && img->sprite ? img->sprite.get() : nullptr;
  }
};

TEST_F(MenuSceneTest, SplashLeavesOnlyTheRunWideObjectsBehind) {
  world->LoadSceneNow(game::scenes::kSplashName);
  ASSERT_TRUE(RunUntilScene(game::Constants::mainMenuName));
  for (const char* survivor : {"AdMob", "Lovin_Varnok", "Data_Varnok", "GameData", "M_GameData"})
    EXPECT_TRUE(Shown(survivor)) << survivor;
  EXPECT_FALSE(Shown("AdsIds"));
  EXPECT_FALSE(Shown("SceneSwitch"));
}

TEST_F(MenuSceneTest, VehicleZeroIsOfferedForSelectionNotForSale) {
  LoadMenu();
  ASSERT_TRUE(Press("Play"));
  ASSERT_TRUE(Press("ArcadeMode"));
  RunFrames(1);
  EXPECT_TRUE(Shown("Select"));
  EXPECT_FALSE(Shown("Buy"));
  EXPECT_TRUE(Shown("Next"));
  EXPECT_FALSE(Shown("Previous"));
}

// Operations the menu offers that no other button reaches.
TEST_F(MenuSceneTest, EveryOperationHasAButton) {
  LoadMenu();
  // Nothing has opened the rewards yet, so this press relies on their panel being open when the
  // menu starts.
  ASSERT_TRUE(Press("CloseDailyRewards"));
  ASSERT_TRUE(Press("OpenDailyRewards"));
  EXPECT_TRUE(Shown("DailyRewardsPanel"));
  ASSERT_TRUE(Press("CloseDailyRewards"));

  // The store's own open begins its countdown; the plain store button does not.
  ASSERT_TRUE(Press("SpecialOffer"));
  EXPECT_TRUE(Shown("StorePanel"));
  EXPECT_EQ(Text("SpecialOfferTime"), "5 : 0");
  // Just over one second, enough for a single tick from 5:00 to 4:59. Seconds are shown without
  // padding, hence "5 : 0".
  RunSeconds(1.05);
  EXPECT_EQ(Text("SpecialOfferTime"), "4 : 59");
  ASSERT_TRUE(Press("CloseStore"));

  ASSERT_TRUE(Press("OpenSettings"));
  // Taken after the settings open, so the sound of opening them is not counted.
  auto clicks = audio->voices.size();
  ASSERT_TRUE(Press("CloseSettings"));
  EXPECT_FALSE(Shown("SettingsPanel"));
  EXPECT_EQ(audio->voices.size(), clicks + 1);  // closing from the menu clicks
}

TEST_F(MenuSceneTest, PrivacyPolicyButtonOpensTheShippedAddress) {
  LoadMenu();
  ASSERT_TRUE(Press("AcceptPolicy"));
  ASSERT_TRUE(Press("PrivacyPolicy"));
  auto links = game::GameDataTolvek::Instance();
  ASSERT_NE(links, nullptr);
  // Comparing the whole list also proves that accepting the policy opened no address and that the
  // link opened once.
  EXPECT_EQ(device->openedUrls, std::vector<std::string>{links->privacyPolicyURL});
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(MenuSceneTest, AnAvailableAchievementShowsItsBadgeFromTheMenuStart) {
  // Set before the load, because the badge has to be right from the start without the achievements
  // page being opened.
  engine::PlayerPrefs::SetInt("Achievement4Available", 1);
  LoadMenu();
  EXPECT_TRUE(Shown("AchievementNotification"));
  EXPECT_FALSE(Shown("AchievementsPanel"));
}

TEST_F(MenuSceneTest, SoundButtonShowsItsTwoFaces) {
  LoadMenu();
  ASSERT_TRUE(Press("OpenSettings"));
  RunFrames(1);
  ASSERT_NE(SoundFace(), nullptr);
  EXPECT_EQ(SoundFace()->name, "SoundOn");
  ASSERT_TRUE(Press("SoundButton"));
  // No frame runs after the press, so the face must change within the click itself.
  ASSERT_NE(SoundFace(), nullptr);
  EXPECT_EQ(SoundFace()->name, "SoundOff");
}

TEST_F(MenuSceneTest, SettingsSlidersSetTheInterfaceVolumes) {
  LoadMenu();
  ASSERT_TRUE(Press("OpenSettings"));
  for (auto [slider, source] : {std::pair{"SoundFxVolume", "Sounds"}, {"MusicVolume", "Music"}}) {
    auto* obj = world->Find(slider);
    ASSERT_NE(obj, nullptr) << slider;
    auto* control = obj->GetComponent<engine::Slider>();
    EXPECT_EQ(control->value(), 1.0f) << slider;  // starts at the source's level
    // 0.25 has an exact binary form, so the volume can be compared for equality.
    control->SetValue(0.25f);
    EXPECT_EQ(world->Find(source)->GetComponent<engine::AudioSource>()->volume(), 0.25f) << slider;
  }
}

TEST_F(MenuSceneTest, VideoNetInterstitialShowsTheFacadeIndicator) {
  ads.videonet->ready = {""};
  LoadMenu();
  ASSERT_NE(game::ShowAds_Varnok::Instance.get(), nullptr);
  EXPECT_FALSE(Shown("AdSimple"));
  game::ShowAds_Varnok::Instance->ShowVideoNet();
  EXPECT_TRUE(Shown("AdSimple"));
  // Asking the facade for another network must take down the indicator left by the first.
  game::ShowAds_Varnok::Instance->ShowVungle();
  EXPECT_FALSE(Shown("AdSimple"));
}

// The page fetches its descriptor and icons from the menu's start, whether or not the player has
// opened it, and a download that finishes after the page was closed still shows its app.
TEST_F(MenuSceneTest, MoreAppsPageIsPreparedWhileClosed) {
  // Never placed in the scene; it supplies the default addresses, so the test follows them if they
  // change.
  SelfCrossPromotionHandler defaults;
  http->Respond(defaults.configFileUrl,
                R"({"Version": 2, "AppsList-Android": [)"
                R"({"AppTitle": "Other", "IconUrl": "http://127.0.0.1/i.png", "Id": "com.x"}]})");
  http->Respond("http://127.0.0.1/i.png", testsupport::MakePng(4, 4));
  // Holding the replies keeps the downloads unfinished until the page has been opened and closed
  // again.
  http->hold = true;
  LoadMenu();
  ASSERT_TRUE(Press("MoreApps"));
  RunFrames(2);
  ASSERT_TRUE(Press("CloseMoreApps"));
  http->hold = false;
  // The icon's address is known only once the descriptor has arrived, so the two downloads follow
  // one another and need several frames.
  RunFrames(30);

  ASSERT_TRUE(Press("MoreApps"));
  RunFrames(1);
  EXPECT_EQ(Text("PromoTitle"), "Other");
  ASSERT_TRUE(Press("PromoPlay"));
  // Searches the list instead of comparing it whole, so other opened addresses would not fail the
  // test.
  EXPECT_NE(std::find(device->openedUrls.begin(), device->openedUrls.end(),
                      defaults.storePagePrefix + "com.x"),
            device->openedUrls.end());
  EXPECT_TRUE(Errors().empty()) << (Errors().empty() ? "" : Errors().front());
}

}  // namespace
