#pragma once
// A device for tests: reachability set by the test, opened addresses recorded instead of
// launched (after the same checks as the real device), and a data directory of its own in the
// temporary folder, removed with the double.
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/device.h"
#include "platform/world.h"

namespace testsupport {

class DeviceDouble : public engine::BasicDevice {
 public:
  static constexpr const char* kIdentifier = "com.quarsel.carcombat";

  explicit DeviceDouble(std::string identifier = kIdentifier)
      : engine::BasicDevice(std::move(identifier)) {
    static std::atomic<int> serial{0};
    dataDirectory_ =
        std::filesystem::temp_directory_path() /
        ("carcombat_device_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
  }
  ~DeviceDouble() override {
    std::error_code ec;
    std::filesystem::remove_all(dataDirectory_, ec);
  }

  static std::shared_ptr<DeviceDouble> Install(engine::World& world) {
    auto d = std::make_shared<DeviceDouble>();
    world.SetService<engine::DeviceService>(d);
    return d;
  }

  engine::NetworkReachability internetReachability() const override { return reachability; }
  std::filesystem::path persistentDataPath() override {
    std::filesystem::create_directories(dataDirectory_);
    return dataDirectory_;
  }
  void SetQualityLevel(int level, bool applyExpensiveChanges = true) override {
    qualityRequests.push_back(level);
    BasicDevice::SetQualityLevel(level, applyExpensiveChanges);
  }

  engine::NetworkReachability reachability =
      engine::NetworkReachability::ReachableViaLocalAreaNetwork;
  std::vector<std::string> openedUrls;
  std::vector<int> qualityRequests;  // every level asked for, before clamping

 protected:
  bool Launch(const std::string& url) override {
    openedUrls.push_back(url);
    return true;
  }

 private:
  std::filesystem::path dataDirectory_;
};

}  // namespace testsupport
