/*
 * Checks the player's saved values, the older GameData accessors and the links record, mostly by
 * writing through one side and reading through the other. Values set through typed accessors are
 * read back from PlayerPrefs under literal keys, and the reverse, which pins the key spellings
 * that saved profiles depend on. Later tests cover lifetimes: which objects outlive a scene load,
 * which of two duplicates stays registered, and when the links record is loaded, kept or refused.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/vehicle_kit.h"
#include "platform/weapon_kit.h"
#include "profile/constants.h"
#include "profile/game_data.h"
#include "profile/keys.h"
#include "profile/player_prefs_handler.h"
#include "support/temp_dir.h"
#include "support/world_fixture.h"

namespace game {
namespace {

using engine::GameObject;
using engine::PlayerPrefs;

class ProfileTest : public testsupport::WorldTest {
 protected:
  void TearDown() override {
    // The record found by GameDataTolvek::Instance is kept between calls, so it is dropped here,
    // before the world goes. Otherwise a later test that expects no record could be given this
    // one.
    GameDataTolvek::ResetInstance();
    WorldTest::TearDown();
  }
};

TEST_F(ProfileTest, NewProfileReadsItsDefaults) {
  EXPECT_EQ(PlayerPrefsHandler::Coins(), 0);
  EXPECT_EQ(PlayerPrefsHandler::PlayerSelected(), 0);
  // The one value here that does not start at 0.
  EXPECT_EQ(PlayerPrefsHandler::UnlockedLevel(), 1);
  EXPECT_EQ(PlayerPrefsHandler::SelectedLevel(), 0);
  EXPECT_EQ(PlayerPrefsHandler::SelectedMode(), 0);
}

TEST_F(ProfileTest, PropertiesStoreUnderTheirKeysUnchecked) {
  // Pairs a setter with the literal key it must write. None of the values is -1, the fallback used
  // when reading back, so a missing key cannot pass.
  struct Case {
    void (*set)(int32_t);
    const char* key;
    int32_t value;
  };
  // Out-of-range values are stored as they are: nothing clamps them.
  const Case cases[] = {
      {PlayerPrefsHandler::SetCoins, "Coins", -42},
      {PlayerPrefsHandler::SetPlayerSelected, "playerSelected", 9},
      {PlayerPrefsHandler::SetUnlockedLevel, "UnlockedLevel", 99},
      {PlayerPrefsHandler::SetSelectedLevel, "SelectedLevel", 30},
      {PlayerPrefsHandler::SetSelectedMode, "SelectedMode", 7},
  };
  for (const auto& c : cases) {
    c.set(c.value);
    EXPECT_EQ(PlayerPrefs::GetInt(c.key, -1), c.value) << c.key;
  }
  // Keys are case-sensitive, so a value saved under one spelling is not seen under the other.
  EXPECT_FALSE(PlayerPrefs::HasKey("PlayerSelected"));  // the key starts lower-case
}

TEST_F(ProfileTest, CoinsWrittenThroughTheLiteralAreSeenAtOnceAndCanGoNegative) {
  // Written behind the handler's back, so the read that follows would fail if the handler kept its
  // own copy of the coins.
  PlayerPrefs::SetInt("Coins", 200);
  EXPECT_EQ(PlayerPrefsHandler::Coins(), 200);
  // 200 - 500 = -300: spending more than there is leaves a debt in the store and does not stop at
  // 0.
  PlayerPrefsHandler::IncreaseCoins(-500);
  EXPECT_EQ(PlayerPrefs::GetInt("Coins"), -300);
}

TEST_F(ProfileTest, ComposedKeysHaveNoSeparatorOrPadding) {
  EXPECT_EQ(Key("Vehicle", 1), "Vehicle1");
  EXPECT_EQ(Key("Vehicle", 10), "Vehicle10");
  EXPECT_EQ(Key("Achievement", 5, "Claimed"), "Achievement5Claimed");
  // The dash is the number's own minus sign, not a separator.
  EXPECT_EQ(Key("car", -1), "car-1");
}

// The texts are spelled out again on purpose of comparison, so changing a constant's value fails
// here even if all its users change along with it.
TEST_F(ProfileTest, ConstantsAreTheSharedLiterals) {
  EXPECT_EQ(Constants::playerTag, "Player");
  EXPECT_EQ(Constants::enemyTag, "Enemy");
  EXPECT_EQ(Constants::companionTag, "Companion");
  EXPECT_EQ(Constants::gamePlayName, "GamePlay");
  EXPECT_EQ(Constants::mainMenuName, "MainMenu");
}

TEST_F(ProfileTest, KitsStartAimedAtTheSharedTags) {
  // Nothing sets a target here: weapons find the enemy and drivers the player by themselves.
  auto tagged = [](const std::string& tag, float z) {
    auto* obj = GameObject::Create(tag);
    obj->tag = tag;
    obj->transform().SetPosition({0, 0, z});
    return obj;
  };
  // The companion is the nearest of the three to the origin, where the launcher and driver stand.
  // A search by distance alone would pick it, so the right answers below depend on the tags.
  tagged(Constants::companionTag, 3);
  auto* player = tagged(Constants::playerTag, 5);
  auto* enemy = tagged(Constants::enemyTag, 10);
  auto* launcher = GameObject::Create("Gun")->AddComponent<engine::WeaponLauncher>();
  auto* driver = GameObject::Create("Driver")->AddComponent<engine::AIDriver>();
  const auto* projectile = GameObject::Create("Shot")->AddComponent<engine::Projectile>();
  RunFrames(1);

  EXPECT_EQ(launcher->targetTags, std::vector<std::string>{Constants::enemyTag});
  EXPECT_EQ(projectile->targetTags, std::vector<std::string>{Constants::enemyTag});
  EXPECT_EQ(driver->targetTag, Constants::playerTag);
  EXPECT_EQ(launcher->NearestTarget(), enemy);
  EXPECT_EQ(driver->target(), player);
}

TEST_F(ProfileTest, LegacyAccessorsDefaultsAndKeys) {
  auto* data = GameObject::Create("data")->AddComponent<GameData>();
  // The component registers itself as it is added, before a frame has run.
  EXPECT_EQ(GameData::Instance.get(), data);
  // These three defaults are not zero, so the accessors must supply them when the key is absent.
  EXPECT_EQ(data->GetGraphicLevel(), 2);
  EXPECT_FLOAT_EQ(data->GetVolum(), 1.0f);
  EXPECT_FLOAT_EQ(data->GetSenstivty(), 3.0f);
  // Pointers to members let one loop run every integer accessor pair against its key.
  struct IntCase {
    int (GameData::*get)() const;
    void (GameData::*set)(int);
    const char* key;
  };
  // The keys must match letter for letter, however the accessors are named. With a changed
  // spelling, values already saved under the old key would no longer be read.
  const IntCase ints[] = {
      {&GameData::GetDefultGun, &GameData::SetDefultGun, "gunDefult"},
      {&GameData::GetPlayer, &GameData::SetPlayer, "Player"},
      {&GameData::GetPurchasedPlayer, &GameData::SetPurchasedPlayer, "purchaseItem"},
      {&GameData::GetWatchVideo1, &GameData::SetWatchVideo1, "GetWatchVideo1"},
      {&GameData::GetWatchVideo2, &GameData::SetWatchVideo2, "GetWatchVideo2"},
      {&GameData::GetWatchVideo3, &GameData::SetWatchVideo3, "GetWatchVideo3"},
      {&GameData::GetWatchVideo4, &GameData::SetWatchVideo4, "GetWatchVideo4"},
      {&GameData::GetFirestTimeRun, &GameData::SetFirstTimeRun, "isFirstTimeRun"},
      {&GameData::GetToutial, &GameData::SetToutial, "Toturial"},
      {&GameData::GetSelectedGun, &GameData::SetSelectedGun, "SelectedGun"},
      {&GameData::GetUnlockChapter, &GameData::SetUnlockChapter, "GetUnlcokChapter"},
      {&GameData::GetPlayFirstTime, &GameData::SetPlayFirstTime, "GetPlayFirstTime"},
      {&GameData::GetGraphicLevel, &GameData::SetGraphicLevel, "GraphicSetting"},
  };
  // Each setter gets its own number, from 11 for the first row to 23 for the last. If two rows
  // shared a key, the later one would fail its check for a default of 0.
  int n = 10;
  for (const auto& c : ints) {
    // Left out because its default is 2, checked above.
    if (c.get != &GameData::GetGraphicLevel) {
      EXPECT_EQ((data->*c.get)(), 0) << c.key;
    }
    (data->*c.set)(++n);
    EXPECT_EQ(PlayerPrefs::GetInt(c.key, -1), n) << c.key;
    EXPECT_EQ((data->*c.get)(), n) << c.key;
  }
  data->SetVolum(0.25f);
  data->SetSenstivty(5.5f);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("SoundVolume"), 0.25f);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("senstivity"), 5.5f);
}

TEST_F(ProfileTest, DeleteDataRemovesOnlyTheLegacyKeys) {
  auto* data = GameObject::Create("data")->AddComponent<GameData>();
  // "coins" and "Coins" differ only in case: deletion must take the first and spare the second,
  // which is the balance that PlayerPrefsHandler reads.
  for (const char* k : {"coins", "Guns", "PurchasedItem", "Ammo", "Coins"})
    PlayerPrefs::SetInt(k, 5);
  data->DeleteData();
  for (const char* k : {"coins", "Guns", "PurchasedItem", "Ammo"})
    EXPECT_FALSE(PlayerPrefs::HasKey(k)) << k;
  EXPECT_EQ(PlayerPrefsHandler::Coins(), 5);
}

TEST_F(ProfileTest, LegacyRecordsSurviveSceneLoadsAndDuplicatesStepAside) {
  // The builder runs at each load of the scene, so the second visit makes another pair of objects
  // beside the surviving ones.
  world->RegisterScene("Splash", 0, [] {
    GameObject::Create("data")->AddComponent<GameData>();
    GameObject::Create("holder")->AddComponent<M_GameData>();
  });
  world->RegisterScene("Other", 1, [] {});
  world->LoadSceneNow("Splash");
  RunFrames(1);
  auto* first = GameData::Instance.get();
  auto* holder = M_GameData::instance.get();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(holder, nullptr);
  // This scene builds nothing, so finding the same two pointers afterwards means that the objects
  // outlived the scene that made them.
  world->LoadScene("Other");
  RunFrames(1);
  EXPECT_EQ(GameData::Instance.get(), first);
  EXPECT_EQ(M_GameData::instance.get(), holder);

  // Back at the splash: the second holder destroys itself, the second GameData stays unregistered.
  world->LoadScene("Splash");
  // One frame more than the load of "Other" was given, which leaves time for the second holder to
  // be removed before the count.
  RunFrames(2);
  EXPECT_EQ(M_GameData::instance.get(), holder);
  EXPECT_EQ(world->FindObjectsOfType<M_GameData>().size(), 1u);
  EXPECT_EQ(GameData::Instance.get(), first);
  // The survivor and the one made by the second load both exist, so code that needs the registered
  // record must go through Instance and not through a search by type.
  EXPECT_EQ(world->FindObjectsOfType<GameData>().size(), 2u);
}

TEST_F(ProfileTest, AddressAssetLoadsOnceAndMissingOrWrongTypeReadsNone) {
  EXPECT_EQ(GameDataTolvek::Instance(), nullptr);
  // A resource of another type under the right name must read as none.
  engine::Resources::Add("GameData", std::make_shared<engine::Prefab>());
  EXPECT_EQ(GameDataTolvek::Instance(), nullptr);

  // Takes over the name from the prefab. The next lookup has to find it, so the two failed lookups
  // above must not be remembered as a final answer.
  world->AddResource("GameData", [] {
    auto a = std::make_shared<GameDataTolvek>();
    a->privacyPolicyURL = "file:///privacy.html";
    return a;
  }());
  // The earlier lookups may have added to this count, so only the difference is checked: two calls
  // to Instance, one load.
  int before = world->ResourceLoads("GameData");
  auto a = GameDataTolvek::Instance();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->privacyPolicyURL, "file:///privacy.html");
  EXPECT_EQ(GameDataTolvek::Instance(), a);
  EXPECT_EQ(world->ResourceLoads("GameData"), before + 1);
}

TEST_F(ProfileTest, LinksRecordFileGivesItsAddressesOrSaysWhyNot) {
  testsupport::TempDir dir;
  // What a record holds for a field that its file leaves out or gives with the wrong type.
  const std::string kMore = "http://127.0.0.1/more-games";
  const std::string kPolicy = "http://127.0.0.1/privacy-policy";
  const struct {
    const char* what;
    std::optional<std::string> text;  // unset: no file
    bool loads;
    std::string more, policy;
    // Number of log entries expected. A missing field is silent, while a field of the wrong type
    // costs one error and the record still loads.
    int errors;
  } cases[] = {
      {"both",
       R"({"moreGamesURL": "https://a.example/m", "privacyPolicyURL": "https://a.example/p"})",
       true, "https://a.example/m", "https://a.example/p", 0},
      {"policy only", R"({"privacyPolicyURL": "https://a.example/p"})", true, kMore,
       "https://a.example/p", 0},
      {"empty object", "{}", true, kMore, kPolicy, 0},
      {"policy not a text", R"({"privacyPolicyURL": 7})", true, kMore, kPolicy, 1},
      {"not JSON", "{privacy", false, "", "", 1},
      {"a list", R"(["https://a.example/p"])", false, "", "", 1},
      {"too large", std::string(70 * 1024, ' ') + "{}", false, "", "", 1},
      {"no file", std::nullopt, false, "", "", 1},
  };
  // The "too large" text is 70 * 1024 spaces and then an empty object, 71682 bytes. Leading blanks
  // are valid JSON, so it can only be refused for its size.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Errors are counted for each case, so entries from the case before must go.
    log.clear();
    const auto file = dir.path() / "links.json";
    // Clears away the file of the case before, without which "no file" would find one. Removing a
    // file that does not exist does nothing.
    std::filesystem::remove(file);
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before LoadFile opens it.
    if (c.text) std::ofstream(file) << *c.text;
    auto record = GameDataTolvek::LoadFile(file);
    // Stops the test on a mismatch, so the fields are compared only where a record was expected
    // and given.
    ASSERT_EQ(record != nullptr, c.loads);
    if (record) {
      EXPECT_EQ(record->moreGamesURL, c.more);
      EXPECT_EQ(record->privacyPolicyURL, c.policy);
    }
    EXPECT_EQ(static_cast<int>(log.size()), c.errors);
    for (auto& e : log) EXPECT_EQ(e.level, engine::LogLevel::Error);
  }
}

TEST_F(ProfileTest, TheShippedLinksRecordStaysOnThisMachine) {
  // Must come before the lookup, which would otherwise have no record to find in this new world.
  GameDataTolvek::Ship();
  auto record = GameDataTolvek::Instance();
  ASSERT_NE(record, nullptr);
  // rfind with position 0 looks only at the start of the text, so it returns 0 just when the
  // address begins with the prefix. The prefix ends in a slash, so a longer host name starting
  // with the same digits would fail.
  for (const auto& url : {record->moreGamesURL, record->privacyPolicyURL})
    EXPECT_EQ(url.rfind("http://127.0.0.1/", 0), 0u) << url;
  // Loading the shipped record must not log anything, not even a warning.
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace game
