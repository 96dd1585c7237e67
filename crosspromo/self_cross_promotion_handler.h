#pragma once
// The menu's more-apps page: downloads the descriptor of our other apps, keeps it and their
// icons in the data directory, replaces the copy only with a newer version, and promotes one
// app picked at random with two buttons that open its store page.
#include <any>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/json.h"
#include "platform/ui.h"

namespace game {

class SelfCrossPromotionHandler : public engine::Component {
 public:
  struct AppItem {
    std::optional<std::string> AppTitle;
    std::optional<std::string> IconUrl;
    std::optional<std::string> Id;
  };

  struct CrossPromoDescriptor {
    int AppsCount = 0;  // counted from the list, never read from the document
    int Version = 0;
    std::vector<AppItem> Items;
  };

  // Runs a sequence on behalf of an owner and keeps the last value it produced. The target runs
  // nested inside the wrapper, so what the target waits on the wrapper waits on too.
  class SequenceWithData {
   public:
    SequenceWithData(engine::Component* owner, engine::Routine target);
    engine::RoutineHandle sequence;
    // The last value the target produced; empty until it produces one.
    const std::any& result() const { return sequence.LastValue(); }

   private:
    static engine::Routine Wrap(engine::Routine target);
  };

  static constexpr const char* kListKey = "AppsList";
  static constexpr const char* kAndroidSuffix = "-Android";
  static constexpr const char* kIosSuffix = "-iOS";  // the other mobile build's list; unread here
  static constexpr const char* kDescriptorFile = "Quarsel_SelfCrossPromo.json";
  static constexpr size_t kMaxDescriptorBytes = 1024 * 1024;
  static constexpr size_t kMaxIconBytes = 4 * 1024 * 1024;
  // A descriptor promotes at most this many apps; the rest of its list is left out.
  static constexpr int kMaxApps = 50;

  // ---- Scene settings
  bool logOn = false;
  // Our own asset by default; a release points it at the published descriptor.
  std::string configFileUrl = "file://" CARCOMBAT_ASSET_DIR "/crosspromo/SelfCrossPromo.json";
  // The store's web details page up to the value of its "id" query key; loopback until a
  // release names the store.
  std::string storePagePrefix = "http://127.0.0.1/store/apps/details?id=";
  // Wall-clock limit of each download; a slower one counts as failed.
  double downloadTimeoutSeconds = 20.0;
  // What the icons of one descriptor may take on the device, all together.
  size_t iconBudgetBytes = 32 * 1024 * 1024;
  engine::Ref<engine::Image> PromoImage;
  // The promoted app's title, shown with its icon; empty while no icon shows.
  engine::Ref<engine::Text> PromoTitle;
  engine::Ref<engine::Button> PlayBtn;
  engine::Ref<engine::Button> OkBtn;
  engine::Ref<engine::GameObject> closeBtn;

  // True once a descriptor download has been started in this run of the application.
  static inline bool _updatesChecked = false;

  void OnStart() override;

  // ---- Descriptor and cache
  std::optional<CrossPromoDescriptor> parseResponse(std::string_view json);
  AppItem parseItem(const engine::JsonNode& node);
  void loadConfig();
  void checkForUpdates();
  engine::Routine DownloadJsonDescriptor();
  engine::Routine updateMoreAppsPage(std::string responseJson);

  // ---- Page
  engine::Routine updateUI(bool forceReplace);
  engine::Routine downloadImage(int index);
  std::function<void()> getBtnAction(std::string id);

  // The store page address of an app: the prefix and the percent-encoded identifier.
  std::string StorePageUrl(std::string_view appId) const;
  static std::filesystem::path DescriptorCachePath();
  static std::filesystem::path IconCachePath(int index);
  // Marks an icon whose refresh failed while an older file stayed, so it is fetched again.
  static std::filesystem::path IconRetryPath(int index);

  const std::optional<CrossPromoDescriptor>& currentDesc() const { return _currentDesc; }
  int promotedIndex() const { return randomNumberofApps; }
  // A download or a page run is still going.
  bool isBusy() const { return pageRun_.IsRunning() || download_.IsRunning(); }

 private:
  void ShowNothing();

  std::optional<CrossPromoDescriptor> _currentDesc;
  int randomNumberofApps = 0;
  std::string id;
  // The listeners this page put on the buttons, replaced at each page run.
  int playListener_ = 0;
  int okListener_ = 0;
  // Bytes the icons may still take in the running page run.
  size_t iconBudgetLeft_ = 0;
  engine::RoutineHandle pageRun_;
  engine::RoutineHandle download_;
};

}  // namespace game
