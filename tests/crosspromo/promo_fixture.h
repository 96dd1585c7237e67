#pragma once
// A menu scene holding the more-apps page, a real HTTP server on loopback serving the
// descriptor and icons, and helpers to build descriptors and read the cache files.
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "crosspromo/self_cross_promotion_handler.h"
#include "platform/net_http.h"
#include "support/frame_pump.h"
#include "support/image_bytes.h"
#include "support/loopback_http_server.h"
#include "support/world_fixture.h"

namespace promotest {

using game::SelfCrossPromotionHandler;
namespace fs = std::filesystem;

class PromoTest : public testsupport::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    engine::CurlHttpService::Install(*world);
    SelfCrossPromotionHandler::_updatesChecked = false;  // a fresh run of the application
    descriptorUrl = server.Url("/desc.json");
    world->RegisterScene("MainMenu", 1, [this] { BuildPage(); });
  }

  void BuildPage() {
    auto* page = engine::GameObject::Create("MoreAppsPanel");
    handler = page->AddComponent<SelfCrossPromotionHandler>();
    handler->logOn = logOn;
    if (!descriptorUrl.empty()) handler->configFileUrl = descriptorUrl;  // empty: the default
    handler->downloadTimeoutSeconds = timeoutSeconds;
    if (iconBudget) handler->iconBudgetBytes = *iconBudget;
    handler->storePagePrefix = "https://store.invalid/details?id=";
    image =
        engine::GameObject::Create("PromoImage", &page->transform())->AddComponent<engine::Image>();
    playBtn =
        engine::GameObject::Create("PlayBtn", &page->transform())->AddComponent<engine::Button>();
    okBtn = engine::GameObject::Create("OkBtn", &page->transform())->AddComponent<engine::Button>();
    closeBtn = engine::GameObject::Create("closeBtn", &page->transform());
    handler->PromoImage = image;
    handler->PlayBtn = playBtn;
    handler->OkBtn = okBtn;
    handler->closeBtn = closeBtn;
  }

  // Loads the menu scene and runs frames until the page has nothing left to do.
  void LoadMenu() {
    log.clear();
    server.ClearRequests();
    world->LoadSceneNow("MainMenu");
    world->Frame(kStep);  // first run
    const bool settled = testsupport::RunFramesUntil(
        *world, [&] { return !handler->isBusy(); }, 10.0);
    std::string lines;
    for (auto& l : LogLines()) lines += l + "\n";
    ASSERT_TRUE(settled) << "the page is still busy; log so far:\n" << lines;
  }

  // The next load of the menu happens in a new run of the application.
  void RestartApplication() { SelfCrossPromotionHandler::_updatesChecked = false; }

  std::string IconPath(int i) const { return "/icon" + std::to_string(i) + ".png"; }

  // A descriptor of `apps` apps whose icons the server holds at /icon<i>.png.
  std::string Descriptor(std::optional<int> version, int apps) const {
    std::string s = "{";
    if (version) s += "\"Version\":" + std::to_string(*version) + ",";
    s += "\"AppsList-iOS\":[],\"AppsList-Android\":[";
    for (int i = 0; i < apps; ++i) {
      if (i) s += ",";
      s += "{\"AppTitle\":\"App " + std::to_string(i) + "\",\"IconUrl\":\"" +
           server.Url(IconPath(i)) + "\",\"Id\":\"com.quarsel.app" + std::to_string(i) + "\"}";
    }
    return s + "]}";
  }

  // Serves a descriptor and its icons; icon i is a square of side + i pixels.
  void Publish(const std::string& descriptor, int apps, int side = 2) {
    server.Set("/desc.json", descriptor);
    for (int i = 0; i < apps; ++i)
      server.Set(IconPath(i), testsupport::MakePng(side + i, side + i));
  }

  fs::path DataDir() const { return device->persistentDataPath(); }
  fs::path CacheFile() const { return DataDir() / "Quarsel_SelfCrossPromo.json"; }
  fs::path IconFile(int i) const {
    return DataDir() / ("SelfCrossPromo_" + std::to_string(i) + ".png");
  }
  static std::optional<std::string> Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static void Write(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
  }
  std::string StoreUrl(int app) const {
    return "https://store.invalid/details?id=com.quarsel.app" + std::to_string(app);
  }
  std::vector<std::string> LinesStartingWith(const std::string& prefix) const {
    std::vector<std::string> out;
    for (auto& l : LogLines())
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }

  testsupport::LoopbackHttpServer server;
  std::string descriptorUrl;
  bool logOn = true;
  double timeoutSeconds = 5.0;
  std::optional<size_t> iconBudget;
  SelfCrossPromotionHandler* handler = nullptr;
  engine::Image* image = nullptr;
  engine::Button* playBtn = nullptr;
  engine::Button* okBtn = nullptr;
  engine::GameObject* closeBtn = nullptr;
};

}  // namespace promotest
