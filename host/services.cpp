#include "host/services.h"

#include <cstdio>
#include <memory>

#include "platform/ads/admob.h"
#include "platform/ads/applovin.h"
#include "platform/ads/chartboost.h"
#include "platform/ads/videonet.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/net_http.h"
#include "platform/net_ping.h"
#include "platform/prefs.h"
#include "platform/remote_settings.h"
#include "platform/save_notice.h"

namespace host {

void InstallServices(engine::World& world, const ServiceOptions& options) {
  if (!options.dataDir.empty()) {
    auto file = options.dataDir / "profile.db";
    world.SetPrefs(std::shared_ptr<engine::PrefsStore>(engine::SqlitePrefsStore::Open(file)));
  } else {
    world.SetPrefs(std::make_shared<engine::MemoryPrefsStore>(
        options.dataDirProblem.empty() ? "no data directory" : options.dataDirProblem));
  }
  engine::RetryUnsavedPrefs(world);

  engine::SystemDeviceConfig device;
  device.dataDirectory = options.dataDir;
  // "true" takes the address as its argument and does nothing: the headless player never starts
  // a browser, and the address still goes through the same checks as a real opening.
  if (!options.openAddresses) device.opener = "true";
  engine::SystemDevice::Install(world, device);

  // A phone keeps its graphics preset between runs; here the settings screen's stored step
  // (1 low to 3 high) stands in for it, so the chosen preset holds from the first frame.
  int step = engine::PlayerPrefs::GetInt("QualityLevel", 0);
  if (step >= 1 && step <= 3) engine::Device::SetQualityLevel(step - 1);

  engine::CurlHttpService::Install(world);
  if (options.steadyPing)
    engine::SteadyPingService::Install(world);
  else
    engine::IcmpPingService::Install(world);
  if (options.outsideReady) options.outsideReady(world);
  engine::JsonRemoteSettings::Install(world);

  // Each network draws its fills from its own generator, seeded from the run's seed.
  engine::AdSimulatorSettings ads;
  ads.seed = options.seed;
  engine::ChartboostSimulator::Install(world, ads);
  ads.seed = options.seed + 1;
  engine::AdMobSimulator::Install(world, ads);
  ads.seed = options.seed + 2;
  engine::VideoNetSimulator::Install(world, ads);
  ads.seed = options.seed + 3;
  engine::AppLovinSimulator::Install(world, ads);

  engine::Random::InitState(options.seed);
}

}  // namespace host
