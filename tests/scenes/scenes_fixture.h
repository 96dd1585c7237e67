#pragma once
// Every scene of the game registered in a world whose edges are scripted (ad networks, ping,
// HTTP, device), driven through the scenes' own buttons.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "ads/ads_fixture.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "profile/constants.h"
#include "profile/game_data.h"
#include "scenes/scenes.h"
#include "support/http_double.h"

namespace testsupport {

class ScenesTest : public AdsTest {
 protected:
  void SetUp() override {
    AdsTest::SetUp();
    http = HttpDouble::Install(*world);
    pings->answerAtOnce = 10;
    game::GameDataTolvek::ResetInstance();  // each world ships its own links record
    game::scenes::RegisterAllScenes();
  }
  void TearDown() override {
    game::GameDataTolvek::ResetInstance();
    AdsTest::TearDown();
  }

  // Presses the shown, usable button of that name; false when there is none.
  bool Press(std::string_view name) {
    for (auto* b : engine::FindObjectsOfType<engine::Button>())
      if (b->gameObject().name == name && b->IsInteractable()) return b->Click();
    ADD_FAILURE() << "no button " << name << " to press";
    return false;
  }
  bool Shown(std::string_view name) const { return world->Find(name) != nullptr; }
  std::string Text(std::string_view name) const {
    auto* obj = world->Find(name);
    auto* text = obj ? obj->GetComponent<engine::Text>() : nullptr;
    return text ? text->text : "<none>";
  }
  std::string Scene() const { return engine::SceneManager::GetActiveScene().name; }
  // Runs frames until the named scene is active (bounded).
  bool RunUntilScene(std::string_view name, int maxFrames = 600) {
    for (int i = 0; i < maxFrames && Scene() != name; ++i) RunFrames(1);
    return Scene() == name;
  }
  // Loads the main menu of a first start and closes what stands before it: the consent dialog
  // (accepted) and the daily prize. False when either was not there to press.
  bool OpenMainMenu() {
    world->LoadSceneNow(game::Constants::mainMenuName);
    RunFrames(2);
    if (!Press("AcceptPolicy")) return false;
    RunFrames(1);
    if (!Press("CloseDailyRewards")) return false;
    RunFrames(1);
    return true;
  }
  // Error lines logged so far: a scene that is authored right logs none.
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (auto& e : log)
      if (e.level == engine::LogLevel::Error) out.push_back(e.text);
    return out;
  }
  static int Stored(const std::string& key) { return engine::PlayerPrefs::GetInt(key, -1); }

  std::shared_ptr<HttpDouble> http;
};

}  // namespace testsupport
