/*
 * Tests the device layer at three levels: the address check as a plain function, a SystemDevice
 * built directly, and the static Device calls that end at the double held by the fixture.
 * File-based tests share a scratch directory that is made before the test and removed after it.
 * Opening an address starts another program that finishes in its own time, so that test polls for
 * the program's output before comparing it.
 */
#include "platform/device.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "support/world_fixture.h"

namespace {

namespace fs = std::filesystem;
using engine::UrlOpenRefusal;

class DeviceTest : public testsupport::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // The process id and the test name both go into the path, so test processes running side by
    // side, and tests following each other in one process, don't share files.
    dir = fs::temp_directory_path() /
          ("device_test_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a run that was cut short may have left a directory of this very
    // name.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    fs::remove_all(dir);
    WorldTest::TearDown();
  }
  // Waits for a file that another process writes: up to 500 looks, 10 ms apart, so about five
  // seconds before giving up with nullopt. The caller can thus tell "never written" from "written
  // but empty".
  static std::optional<std::string> ReadWhenThere(const fs::path& p) {
    for (int i = 0; i < 500; ++i) {
      if (fs::exists(p)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let the writer finish
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }
  fs::path dir;
};

TEST(UrlOpenRefusal, AllowsOnlyWebAndStoreLinks) {
  // The upper-case HTTPS shows that the scheme is matched without regard to case.
  for (const char* ok : {"http://127.0.0.1/", "HTTPS://example.invalid/a?b=c",
                         "market://details?id=com.quarsel.other"})
    EXPECT_EQ(UrlOpenRefusal(ok), "") << ok;
  // The reason is compared word for word, so each row also fixes which check speaks first. A name
  // followed by a colon but not by "://" counts as no scheme at all, which is why mailto: and
  // https:/ read the same as a bare path.
  struct Case {
    const char* url;
    const char* reason;
  } refused[] = {
      {"", "empty address"},
      {"file:///etc/passwd", "scheme not allowed: file"},
      {"ftp://127.0.0.1/", "scheme not allowed: ftp"},
      {"intent://scan/#Intent;end", "scheme not allowed: intent"},
      {"javascript:alert(1)", "no scheme"},
      {"mailto:a@b.c", "no scheme"},
      {"https:/one-slash", "no scheme"},
      {"-https://x", "no scheme"},
      {"/usr/bin/xterm", "no scheme"},
      {"https://a b", "address holds spaces or control characters"},
      {"https://a\nb", "address holds spaces or control characters"},
      {"https://a\x7f", "address holds spaces or control characters"},
  };
  for (const Case& c : refused) EXPECT_EQ(UrlOpenRefusal(c.url), c.reason) << c.url;
}

TEST_F(DeviceTest, RefusedAddressIsLoggedAndNotOpened) {
  EXPECT_FALSE(engine::Device::OpenURL("file:///etc/passwd"));
  EXPECT_TRUE(LoggedError("OpenURL refused: scheme not allowed: file"));
  // A refusal must stop in front of the device: the double records the addresses it is handed and
  // has none yet.
  EXPECT_TRUE(device->openedUrls.empty());
  EXPECT_TRUE(engine::Device::OpenURL("market://details?id=x"));
  EXPECT_EQ(device->openedUrls, std::vector<std::string>{"market://details?id=x"});
}

// The address reaches the opener as one untouched argument: nothing a shell would act on runs.
TEST_F(DeviceTest, SystemDeviceHandsTheAddressToTheOpenerWithoutAShell) {
  const fs::path opener = dir / "opener.sh";
  const fs::path out = dir / "argument";
  {
    std::ofstream s(opener);
    // The script prints its argument count and its first argument, giving "1|<address>" when all
    // is well. It writes to a .tmp name and then renames it, so the file polled for appears with
    // its content complete.
    s << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" << out.string() << ".tmp\"\nmv \""
      << out.string() << ".tmp\" \"" << out.string() << "\"\n";
  }
  ::chmod(opener.c_str(), 0700);
  engine::SystemDevice real({"com.quarsel.test", dir / "data", opener.string()});
  // The address is full of shell syntax: a command substitution, backticks, quotes and a pipe.
  // ${IFS} takes the place of a space, as a real space would be refused before the opener is
  // started. Were a shell to expand the line, the file "pwned" would appear.
  const std::string url =
      "https://127.0.0.1/a?x=1&y=$(touch${IFS}" + (dir / "pwned").string() + ");`id`'\"|rm";
  ASSERT_TRUE(real.OpenURL(url));
  EXPECT_EQ(ReadWhenThere(out).value_or("none"), "1|" + url);
  EXPECT_FALSE(fs::exists(dir / "pwned"));

  // A program that can't be started must show in the return value of OpenURL itself, with the
  // system's error text in the log.
  engine::SystemDevice missing({"com.quarsel.test", dir / "data", (dir / "no-such").string()});
  EXPECT_FALSE(missing.OpenURL("https://127.0.0.1/"));
  EXPECT_TRUE(Logged("OpenURL: cannot start " + (dir / "no-such").string() +
                     ": No such file or directory"));
}

TEST_F(DeviceTest, DataDirectoryIsTheOverrideOrTheXdgDataHome) {
  // Neither "data" nor "deep" exists yet, so the missing parents have to be created too.
  engine::SystemDevice real({"com.quarsel.test", dir / "data" / "deep", "true"});
  EXPECT_EQ(real.persistentDataPath(), dir / "data" / "deep");
  EXPECT_TRUE(fs::is_directory(dir / "data" / "deep"));
  EXPECT_EQ(real.identifier(), "com.quarsel.test");

  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  // Copied into a string because the pointer from getenv may no longer be valid once setenv
  // changes the variable.
  const std::optional<std::string> savedXdg =
      oldXdg ? std::optional<std::string>(oldXdg) : std::nullopt;
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
  EXPECT_EQ(engine::DefaultDataDirectory("app.id"), dir / "xdg" / "app.id");
  ::setenv("XDG_DATA_HOME", "relative/ignored", 1);  // the XDG rules ignore relative paths
  if (!home.empty()) {
    EXPECT_EQ(engine::DefaultDataDirectory("app.id"), fs::path(home) / ".local/share/app.id");
  }
  // The environment belongs to the whole process, so later tests would see the changed value. An
  // unset variable is unset again rather than left empty. The checks above are EXPECTs, which let
  // the test run on to this point.
  if (savedXdg)
    ::setenv("XDG_DATA_HOME", savedXdg->c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
}

TEST_F(DeviceTest, KeepsSettingsTheGameChanges) {
  engine::SystemDevice real({"id", dir / "data", "true"});
  int quits = 0;
  // The handler runs for the first Quit; the second finds the request already made, so the count
  // stays at 1.
  real.SetQuitHandler([&] { ++quits; });
  real.Quit();
  real.Quit();
  EXPECT_TRUE(real.quitRequested());
  EXPECT_EQ(quits, 1);

  EXPECT_EQ(real.qualityNames(), (std::vector<std::string>{"Low", "Medium", "High"}));
  // Levels are clamped to the three names above: 7 becomes 2, the last index, and -3 becomes 0.
  for (auto [asked, got] : {std::pair{0, 0}, {2, 2}, {7, 2}, {-3, 0}, {1, 1}}) {
    real.SetQualityLevel(asked);
    EXPECT_EQ(real.qualityLevel(), got) << asked;
  }
  EXPECT_EQ(real.sleepTimeout(), engine::SleepTimeout::SystemSetting);
  real.SetSleepTimeout(engine::SleepTimeout::NeverSleep);
  EXPECT_EQ(real.sleepTimeout(), engine::SleepTimeout::NeverSleep);
  real.ShowToast("Reward hase added");
  real.ShowToast("long one", engine::ToastLength::Long);
  ASSERT_EQ(real.toasts().size(), 2u);
  EXPECT_EQ(real.toasts()[0].text, "Reward hase added");
  EXPECT_EQ(real.toasts()[1].length, engine::ToastLength::Long);
  real.SetScreenSize(1920, 1080);
  EXPECT_EQ(real.screenWidth(), 1920);
  EXPECT_EQ(real.screenHeight(), 1080);
  // A desktop never reports a carrier network.
  EXPECT_NE(real.internetReachability(),
            engine::NetworkReachability::ReachableViaCarrierDataNetwork);
}

TEST_F(DeviceTest, FacadeForwardsToTheInstalledDevice) {
  device->reachability = engine::NetworkReachability::NotReachable;
  EXPECT_EQ(engine::Device::internetReachability(), engine::NetworkReachability::NotReachable);
  engine::Device::SetQualityLevel(2);
  EXPECT_EQ(device->qualityRequests, std::vector<int>{2});
  engine::Device::ShowToast("Video ad not available at this time");
  EXPECT_EQ(device->toasts().back().text, "Video ad not available at this time");
  EXPECT_EQ(engine::Device::identifier(), testsupport::DeviceDouble::kIdentifier);
  EXPECT_TRUE(fs::is_directory(engine::Device::persistentDataPath()));
}

}  // namespace
