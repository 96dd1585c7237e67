#pragma once
// Device and platform services: network reachability, opening an address, quitting, screen size
// and sleep, graphics quality presets, toasts, the persistent data directory and the
// application's identifier. The world holds the current implementation; the host installs
// SystemDevice, tests install a double.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class World;

enum class NetworkReachability {
  NotReachable,
  ReachableViaCarrierDataNetwork,
  ReachableViaLocalAreaNetwork,
};

// Values of the screen-sleep setting besides a number of seconds.
struct SleepTimeout {
  static constexpr int NeverSleep = -1;
  static constexpr int SystemSetting = -2;
};

enum class ToastLength { Short, Long };

struct Toast {
  std::string text;
  ToastLength length = ToastLength::Short;
};

// Why an address may not be opened, or empty when it may: only http://, https:// and the app
// store's own market:// links, with no spaces or control characters.
std::string UrlOpenRefusal(std::string_view url);

class DeviceService {
 public:
  virtual ~DeviceService() = default;

  virtual NetworkReachability internetReachability() const = 0;

  // Hands an allowed address to the system, never through a shell; anything else is refused
  // with the error line "OpenURL refused: " + the reason. True when the address was handed on.
  virtual bool OpenURL(std::string_view url) = 0;

  // Asks the application to end; the host's frame loop stops when it sees the request.
  virtual void Quit() = 0;
  virtual bool quitRequested() const = 0;

  virtual int screenWidth() const = 0;
  virtual int screenHeight() const = 0;
  // Seconds, or SleepTimeout::NeverSleep / SleepTimeout::SystemSetting.
  virtual int sleepTimeout() const = 0;
  virtual void SetSleepTimeout(int value) = 0;

  // Presets from the lowest (0) up.
  virtual const std::vector<std::string>& qualityNames() const = 0;
  virtual int qualityLevel() const = 0;
  // Out-of-range levels are clamped to the presets that exist.
  virtual void SetQualityLevel(int level, bool applyExpensiveChanges = true) = 0;

  // A brief, non-blocking message to the player.
  virtual void ShowToast(std::string_view text, ToastLength length = ToastLength::Short) = 0;

  // Where the application keeps its files; made on first use.
  virtual std::filesystem::path persistentDataPath() = 0;
  virtual std::string identifier() const = 0;
};

// The state every device keeps the same way; subclasses say how reachability, opening an
// address and the data directory work on their platform.
class BasicDevice : public DeviceService {
 public:
  explicit BasicDevice(std::string identifier) : identifier_(std::move(identifier)) {}

  bool OpenURL(std::string_view url) override;
  void Quit() override;
  bool quitRequested() const override { return quitRequested_; }
  int screenWidth() const override { return width_; }
  int screenHeight() const override { return height_; }
  void SetScreenSize(int width, int height);
  int sleepTimeout() const override { return sleepTimeout_; }
  void SetSleepTimeout(int value) override { sleepTimeout_ = value; }
  const std::vector<std::string>& qualityNames() const override { return qualityNames_; }
  int qualityLevel() const override { return qualityLevel_; }
  void SetQualityLevel(int level, bool applyExpensiveChanges = true) override;
  void ShowToast(std::string_view text, ToastLength length = ToastLength::Short) override;
  std::string identifier() const override { return identifier_; }

  // Toasts shown so far, oldest first (the window host draws the last one for a while).
  const std::vector<Toast>& toasts() const { return toasts_; }
  // Called once when Quit is first asked for.
  void SetQuitHandler(std::function<void()> handler) { quitHandler_ = std::move(handler); }

 protected:
  // Opens an address that passed the checks.
  virtual bool Launch(const std::string& url) = 0;

 private:
  std::string identifier_;
  bool quitRequested_ = false;
  std::function<void()> quitHandler_;
  int width_ = 1280, height_ = 720;
  int sleepTimeout_ = SleepTimeout::SystemSetting;
  std::vector<std::string> qualityNames_{"Low", "Medium", "High"};
  int qualityLevel_ = 1;
  std::vector<Toast> toasts_;
};

struct SystemDeviceConfig {
  std::string identifier = "com.quarsel.carcombat";
  // Empty: the XDG data home ($XDG_DATA_HOME, else ~/.local/share) + "/" + identifier.
  std::filesystem::path dataDirectory;
  // Program given the address as its only argument.
  std::string opener = "xdg-open";
};

// The desktop implementation.
class SystemDevice : public BasicDevice {
 public:
  explicit SystemDevice(SystemDeviceConfig config = {});
  ~SystemDevice() override;

  // Makes one, sets it as the world's DeviceService and returns it.
  static std::shared_ptr<SystemDevice> Install(World& world, SystemDeviceConfig config = {});

  // Reachable over the local network when an interface other than loopback is up with an
  // address; never sends anything.
  NetworkReachability internetReachability() const override;
  std::filesystem::path persistentDataPath() override;

 protected:
  bool Launch(const std::string& url) override;

 private:
  void ReapChildren();
  std::filesystem::path dataDirectory_;
  bool dataDirectoryMade_ = false;
  std::string opener_;
  std::vector<int> children_;
};

// The XDG data home for an application: $XDG_DATA_HOME when absolute, else $HOME/.local/share,
// else the temporary directory; with identifier appended.
std::filesystem::path DefaultDataDirectory(std::string_view identifier);

// Class-wide facade over the current world's device; installs SystemDevice when none is set.
class Device {
 public:
  static DeviceService& Current();
  static NetworkReachability internetReachability() { return Current().internetReachability(); }
  static bool OpenURL(std::string_view url) { return Current().OpenURL(url); }
  static void Quit() { Current().Quit(); }
  static std::filesystem::path persistentDataPath() { return Current().persistentDataPath(); }
  static std::string identifier() { return Current().identifier(); }
  static void ShowToast(std::string_view text, ToastLength length = ToastLength::Short) {
    Current().ShowToast(text, length);
  }
  static void SetQualityLevel(int level) { Current().SetQualityLevel(level); }
  static int qualityLevel() { return Current().qualityLevel(); }
  static void SetSleepTimeout(int value) { Current().SetSleepTimeout(value); }
  static int screenWidth() { return Current().screenWidth(); }
  static int screenHeight() { return Current().screenHeight(); }
};

}  // namespace engine
