// The more-apps page fed by a hostile server: the first part of the input (up to a NUL) is the
// descriptor, each further part the body of the next icon asked for. Two menu visits: the first
// takes the descriptor, the second shows the cache and checks for an update.
#include <deque>

#include "crosspromo/self_cross_promotion_handler.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/fuzz_world.h"
#include "platform/net_http.h"
#include "platform/ui.h"

namespace {

constexpr const char* kDescriptorUrl = "http://descriptor.invalid/desc.json";

// Answers the descriptor address with the descriptor and every other address with the next
// icon body, in the next poll, bounded by the request's size limit as the real service is.
class ScriptedServer : public engine::HttpService {
 public:
  std::string descriptor;
  std::vector<std::string> icons;

  engine::HttpRequestPtr Get(std::string url, engine::HttpOptions options) override {
    auto r = std::make_shared<engine::HttpRequest>(url);
    const std::string scheme = engine::FetchableScheme(url);
    if (scheme.empty() || (scheme == "file" && !options.allowFile)) {
      r->Finish("refused", 0, {});
      return r;
    }
    std::string body = url == kDescriptorUrl
                           ? descriptor
                           : (icons.empty() ? std::string() : icons[next_++ % icons.size()]);
    if (body.size() > options.maxBytes)
      pending_.push_back({r, "too large", {}});
    else
      pending_.push_back({r, {}, std::move(body)});
    return r;
  }
  void Poll() {
    auto due = std::move(pending_);
    pending_.clear();
    for (auto& p : due) p.request->Finish(std::move(p.error), 200, std::move(p.body));
  }

 private:
  struct Pending {
    engine::HttpRequestPtr request;
    std::string error, body;
  };
  std::deque<Pending> pending_;
  size_t next_ = 0;
};

}  // namespace

CARCOMBAT_FUZZ_TARGET(descriptor_page) {
  using game::SelfCrossPromotionHandler;
  fuzz::QuietWorld quiet;
  auto server = std::make_shared<ScriptedServer>();
  std::string_view text = fuzz::Text(data, size);
  size_t cut = text.find('\0');
  server->descriptor = std::string(text.substr(0, cut));
  while (cut != std::string_view::npos && server->icons.size() < 64) {
    text.remove_prefix(cut + 1);
    cut = text.find('\0');
    server->icons.emplace_back(text.substr(0, cut));
  }
  quiet.world->SetService<engine::HttpService>(server);
  quiet.world->AddPoller([s = server.get()] { s->Poll(); });

  SelfCrossPromotionHandler* handler = nullptr;
  quiet.world->RegisterScene("MainMenu", 1, [&handler] {
    auto* page = engine::GameObject::Create("MoreAppsPanel");
    handler = page->AddComponent<SelfCrossPromotionHandler>();
    handler->logOn = true;
    handler->configFileUrl = kDescriptorUrl;
    handler->iconBudgetBytes = 256 * 1024;  // keeps each input quick
    handler->PromoImage =
        engine::GameObject::Create("PromoImage", &page->transform())->AddComponent<engine::Image>();
    handler->PlayBtn =
        engine::GameObject::Create("PlayBtn", &page->transform())->AddComponent<engine::Button>();
    handler->OkBtn =
        engine::GameObject::Create("OkBtn", &page->transform())->AddComponent<engine::Button>();
    handler->closeBtn = engine::GameObject::Create("closeBtn", &page->transform());
  });
  for (int visit = 0; visit < 2; ++visit) {
    SelfCrossPromotionHandler::_updatesChecked = false;
    quiet.world->LoadSceneNow("MainMenu");
    for (int frame = 0; frame < 400; ++frame) {
      quiet.world->Frame(1.0f / 60.0f);
      if (frame > 0 && !handler->isBusy()) break;
    }
    if (auto* play = handler->PlayBtn.get()) play->Click();
  }
  return 0;
}
