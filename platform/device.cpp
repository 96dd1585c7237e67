/*
 * Vets addresses before they leave the program, keeps the device state that does not depend on the
 * platform, and implements the desktop side on POSIX calls. An address goes from
 * BasicDevice::OpenURL through UrlOpenRefusal to the virtual Launch, which SystemDevice answers by
 * starting its opener as a child process. The pids stay in children_ until a later launch or the
 * destructor finds them finished. Device::Current installs a SystemDevice when the world holds no
 * device yet.
 */
#include "platform/device.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <system_error>

#include "platform/log.h"
#include "platform/world.h"

extern char** environ;

namespace engine {

std::string UrlOpenRefusal(std::string_view url) {
  if (url.empty()) return "empty address";
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return "address holds spaces or control characters";
  // A scheme is a letter followed by letters, digits, '+', '-' or '.'.
  size_t end = 0;
  while (end < url.size() && (std::isalnum(static_cast<unsigned char>(url[end])) ||
                              url[end] == '+' || url[end] == '-' || url[end] == '.'))
    ++end;
  if (end == 0 || !std::isalpha(static_cast<unsigned char>(url[0])) || url.substr(end, 3) != "://")
    return "no scheme";
  std::string scheme(url.substr(0, end));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (scheme != "http" && scheme != "https" && scheme != "market")
    return "scheme not allowed: " + scheme;
  return {};
}

bool BasicDevice::OpenURL(std::string_view url) {
  const std::string refusal = UrlOpenRefusal(url);
  if (!refusal.empty()) {
    Debug::LogError("OpenURL refused: " + refusal);
    return false;
  }
  return Launch(std::string(url));
}

void BasicDevice::Quit() {
  if (quitRequested_) return;
  // Set before the handler runs, so a handler that calls Quit again returns at once.
  quitRequested_ = true;
  if (quitHandler_) quitHandler_();
}

void BasicDevice::SetScreenSize(int width, int height) {
  width_ = std::max(1, width);
  height_ = std::max(1, height);
}

void BasicDevice::SetQualityLevel(int level, bool /*applyExpensiveChanges*/) {
  // With three presets top is 2, so level 7 becomes 2 and -1 becomes 0.
  const int top = static_cast<int>(qualityNames_.size()) - 1;
  qualityLevel_ = std::clamp(level, 0, top);
}

void BasicDevice::ShowToast(std::string_view text, ToastLength length) {
  toasts_.push_back({std::string(text), length});
}

std::filesystem::path DefaultDataDirectory(std::string_view identifier) {
  namespace fs = std::filesystem;
  fs::path base;
  // A relative value is skipped, as it would tie the data's place to the working directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && fs::path(xdg).is_absolute()) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && fs::path(home).is_absolute()) {
    base = fs::path(home) / ".local" / "share";
  } else {
    base = fs::temp_directory_path();
  }
  return base / std::string(identifier);
}

SystemDevice::SystemDevice(SystemDeviceConfig config)
    : BasicDevice(config.identifier),
      dataDirectory_(config.dataDirectory.empty() ? DefaultDataDirectory(config.identifier)
                                                  : config.dataDirectory),
      opener_(std::move(config.opener)) {}

SystemDevice::~SystemDevice() {
  ReapChildren();
}

std::shared_ptr<SystemDevice> SystemDevice::Install(World& world, SystemDeviceConfig config) {
  auto device = std::make_shared<SystemDevice>(std::move(config));
  world.SetService<DeviceService>(device);
  return device;
}

NetworkReachability SystemDevice::internetReachability() const {
  ifaddrs* list = nullptr;
  // A failed query counts as not reachable.
  if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
  bool up = false;
  for (ifaddrs* i = list; i && !up; i = i->ifa_next) {
    if (!i->ifa_addr || (i->ifa_flags & IFF_LOOPBACK)) continue;
    if (!(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_RUNNING)) continue;
    // Entries of other families, such as link-layer ones, carry no IP address and do not count.
    const int family = i->ifa_addr->sa_family;
    up = family == AF_INET || family == AF_INET6;
  }
  freeifaddrs(list);
  return up ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

std::filesystem::path SystemDevice::persistentDataPath() {
  // The flag is set only on success, so a failed creation is tried again at the next call; the
  // path is returned either way.
  if (!dataDirectoryMade_) {
    std::error_code ec;
    std::filesystem::create_directories(dataDirectory_, ec);
    if (ec)
      Debug::LogError("Device: cannot make the data directory " + dataDirectory_.string() + ": " +
                      ec.message());
    else
      dataDirectoryMade_ = true;
  }
  return dataDirectory_;
}

bool SystemDevice::Launch(const std::string& url) {
  ReapChildren();
  if (opener_.empty()) return false;
  // The address is one argument of the opener; no shell ever sees it.
  std::string program = opener_;
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  // Returns the error number itself instead of setting errno. Zero means the opener was started,
  // not that it managed to open the address.
  const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    Debug::LogError("OpenURL: cannot start " + opener_ + ": " +
                    std::generic_category().message(rc));
    return false;
  }
  children_.push_back(pid);
  return true;
}

// Openers end quickly; collect the ones that have, without waiting on the rest.
void SystemDevice::ReapChildren() {
  std::erase_if(children_, [](int pid) {
    int status = 0;
    // 0 means still running, so the pid is kept; a collected child or an error such as an unknown
    // pid drops it.
    return waitpid(pid, &status, WNOHANG) != 0;
  });
}

DeviceService& Device::Current() {
  World& world = World::Get();
  if (DeviceService* d = world.Service<DeviceService>()) return *d;
  return *SystemDevice::Install(world);
}

}  // namespace engine
