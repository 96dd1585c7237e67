// The page side of the more-apps page: icons into the cache, the promoted app and its buttons.
#include <algorithm>
#include <system_error>

#include "crosspromo/promo_files.h"
#include "crosspromo/self_cross_promotion_handler.h"
#include "platform/device.h"
#include "platform/image.h"
#include "platform/net_http.h"

namespace game {

namespace fs = std::filesystem;
using engine::Debug;

SelfCrossPromotionHandler::SequenceWithData::SequenceWithData(engine::Component* owner,
                                                              engine::Routine target)
    : sequence(owner->StartCoroutine(Wrap(std::move(target)))) {}

engine::Routine SelfCrossPromotionHandler::SequenceWithData::Wrap(engine::Routine target) {
  // Nested, the target's waits are the wrapper's and each value it produces is the wrapper's
  // last value, until the target ends.
  co_await std::move(target);
}

engine::Routine SelfCrossPromotionHandler::updateUI(bool forceReplace) {
  if (!_currentDesc) {
    Debug::LogError("SelfCrossPromo: desciptor is NULL");
    co_return;
  }
  const int count = _currentDesc->AppsCount;
  iconBudgetLeft_ = iconBudgetBytes;
  for (int i = 0; i < count; ++i) {
    std::error_code ec;
    const fs::path icon = IconCachePath(i);
    const bool cached = fs::is_regular_file(icon, ec);
    if (!forceReplace && cached && !fs::exists(IconRetryPath(i), ec)) {
      // A kept icon counts against the budget as much as a fetched one.
      const auto size = fs::file_size(icon, ec);
      iconBudgetLeft_ -= ec ? 0 : std::min<size_t>(iconBudgetLeft_, size);
      continue;
    }
    if (iconBudgetLeft_ == 0) {
      Debug::LogError("SelfCrossPromo: icons take " + std::to_string(iconBudgetBytes) +
                      " bytes already; skipped the icons from entry " + std::to_string(i) + " on");
      break;
    }
    SequenceWithData download(this, downloadImage(i));
    co_await download.sequence;
    const bool* ok = std::any_cast<bool>(&download.result());
    if (ok && *ok) {
      fs::remove(IconRetryPath(i), ec);
    } else {
      Debug::LogError("SelfCrossPromo: Failded to load image");
      // The older icon stays, but is not taken for this app's: the next page run fetches again.
      if (fs::exists(icon, ec)) promo_files::WriteReplacing(IconRetryPath(i), "", nullptr);
    }
  }

  const std::vector<AppItem>& items = _currentDesc->Items;
  if (items.empty()) {
    Debug::LogError("SelfCrossPromo: No app to promote: the descriptor lists none");
    ShowNothing();
  } else {
    randomNumberofApps = engine::Random::Range(0, static_cast<int>(items.size()));
    const AppItem& picked = items[static_cast<size_t>(randomNumberofApps)];
    if (!picked.Id || !picked.IconUrl) {
      Debug::LogError("SelfCrossPromo: No app to promote: entry " +
                      std::to_string(randomNumberofApps) + " has no " +
                      (picked.Id ? "IconUrl" : "Id"));
      ShowNothing();
    } else {
      id = *picked.Id;
      const bool ours = id == engine::Device::identifier();
      if (auto* title = PromoTitle.get()) title->text = ours ? "" : picked.AppTitle.value_or("");
      if (ours) {
        engine::SetShown(closeBtn, false);
        if (auto* image = PromoImage.get()) image->SetEnabled(false);
      } else {
        engine::SetShown(closeBtn, true);
        if (auto* image = PromoImage.get()) {
          image->SetEnabled(true);
          image->sprite = engine::LoadSpriteFile(IconCachePath(randomNumberofApps));
        }
      }
      // The page's earlier actions go: one press opens the app on show, once, however often
      // the descriptor changed in this run.
      if (auto* b = PlayBtn.get()) {
        b->onClick.Unsubscribe(playListener_);
        playListener_ = b->onClick.AddListener(getBtnAction(id));
      }
      if (auto* b = OkBtn.get()) {
        b->onClick.Unsubscribe(okListener_);
        okListener_ = b->onClick.AddListener(getBtnAction(id));
      }
    }
  }

  if (!forceReplace && !_updatesChecked) checkForUpdates();
}

engine::Routine SelfCrossPromotionHandler::downloadImage(int index) {
  const AppItem* item = nullptr;
  if (_currentDesc && index >= 0 && index < static_cast<int>(_currentDesc->Items.size()))
    item = &_currentDesc->Items[static_cast<size_t>(index)];
  if (!item || !item->IconUrl) {
    Debug::LogError("SelfCrossPromo: WWW error: entry " + std::to_string(index) +
                    " has no IconUrl");
    co_yield false;
    co_return;
  }
  // The descriptor comes from outside: its addresses may only name the web.
  if (!engine::IsWebUrl(*item->IconUrl)) {
    Debug::LogError("SelfCrossPromo: WWW error: refused the icon address of entry " +
                    std::to_string(index) + ": only http and https are fetched");
    co_yield false;
    co_return;
  }
  engine::HttpRequestPtr request = engine::Http::Get(
      *item->IconUrl, {std::min(kMaxIconBytes, iconBudgetLeft_), downloadTimeoutSeconds});
  co_await request->Wait();
  if (!request->succeeded()) {
    Debug::LogError("SelfCrossPromo: WWW error: " + request->error());
    co_yield false;
    co_return;
  }
  // An error page sent as a success, an empty or a cut-off body is no icon: the one on the
  // device stays.
  if (!engine::DecodeSprite(request->bytes())) {
    Debug::LogError("SelfCrossPromo: WWW error: the icon of entry " + std::to_string(index) +
                    " is not a PNG or JPEG picture");
    co_yield false;
    co_return;
  }
  iconBudgetLeft_ -= std::min(iconBudgetLeft_, request->text().size());
  std::string why;
  if (!promo_files::WriteReplacing(IconCachePath(index), request->text(), &why)) {
    Debug::LogError("SelfCrossPromo: " + why);
    co_yield false;
    co_return;
  }
  co_yield true;
}

std::string SelfCrossPromotionHandler::StorePageUrl(std::string_view appId) const {
  return storePagePrefix + promo_files::PercentEncode(appId);
}

std::function<void()> SelfCrossPromotionHandler::getBtnAction(std::string appId) {
  // The address is fixed when the action is made; the device opens it without a shell.
  return [url = StorePageUrl(appId)] { engine::Device::OpenURL(url); };
}

void SelfCrossPromotionHandler::ShowNothing() {
  // The page stays closable; only the promotion is left out.
  engine::SetShown(closeBtn, true);
  if (auto* image = PromoImage.get()) {
    image->SetEnabled(false);
    image->sprite = nullptr;
  }
  if (auto* title = PromoTitle.get()) title->text.clear();
}

}  // namespace game
