// A descriptor or an icon host that means harm: what the device keeps and what is logged.
#include <sys/stat.h>

#include <chrono>

#include "promo_fixture.h"

namespace promotest {
namespace {

using Strings = std::vector<std::string>;
using testsupport::LoopbackHttpServer;

std::string OneApp(const std::string& iconUrl) {
  return R"({"Version":1,"AppsList-Android":[{"AppTitle":"A","IconUrl":")" + iconUrl +
         R"(","Id":"com.quarsel.app0"}]})";
}

TEST_F(PromoTest, BytesThatAreNoPictureNeverReplaceAGoodIconAndAreFetchedAgain) {
  Publish(Descriptor(1, 1), 1);
  LoadMenu();
  const auto good = Read(IconFile(0));
  ASSERT_TRUE(good);

  const std::string png = testsupport::MakePng(30, 30);
  const struct {
    const char* what;
    std::string body;
  } bad[] = {
      {"an HTML error page sent as a success", "<html><body>502 Bad Gateway</body></html>"},
      {"an empty body", ""},
      {"a truncated PNG", png.substr(0, png.size() - 20)},
  };
  int version = 1;
  for (const auto& c : bad) {
    SCOPED_TRACE(c.what);
    RestartApplication();
    Publish(Descriptor(++version, 1), 1);
    server.Set(IconPath(0), c.body);
    LoadMenu();
    EXPECT_EQ(Read(IconFile(0)), good);
    EXPECT_TRUE(
        LoggedError("SelfCrossPromo: WWW error: the icon of entry 0 is not a PNG or JPEG "
                    "picture"));
    EXPECT_TRUE(LoggedError("SelfCrossPromo: Failded to load image"));
    ASSERT_TRUE(image->sprite);  // the earlier icon still shows
  }

  // The next run fetches the icon again although a file is there, and takes the picture.
  RestartApplication();
  server.Set(IconPath(0), png);
  LoadMenu();
  EXPECT_EQ(server.CountRequests(IconPath(0)), 1);
  EXPECT_EQ(Read(IconFile(0)), png);
  EXPECT_EQ(image->sprite->width, 30);
  // Once it landed it is a cached icon like any other.
  RestartApplication();
  LoadMenu();
  EXPECT_EQ(server.CountRequests(IconPath(0)), 0);
}

TEST_F(PromoTest, IconAddressesOtherThanTheWebAreRefusedAtOnceAndCopyNothing) {
  const fs::path secret = DataDir() / "secret.txt";
  fs::create_directories(DataDir());
  Write(secret, "the player's own file");
  const fs::path fifo = DataDir() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const Strings urls = {"file://" + secret.string(), "file://" + fifo.string(),
                        "FILE://localhost/etc/passwd", "ftp://127.0.0.1/icon.png",
                        "gopher://127.0.0.1/"};
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    fs::remove(CacheFile());
    fs::remove(IconFile(0));
    RestartApplication();
    server.Set("/desc.json", OneApp(url));
    const auto started = std::chrono::steady_clock::now();
    LoadMenu();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_EQ(CountLogged("SelfCrossPromo: WWW error: refused the icon address of entry 0: only "
                          "http and https are fetched"),
              1);
    EXPECT_TRUE(LoggedError("SelfCrossPromo: Failded to load image"));
    EXPECT_FALSE(fs::exists(IconFile(0)));
    EXPECT_EQ(server.Requests(), Strings{"/desc.json"});
  }
  EXPECT_EQ(Read(secret), "the player's own file");
}

TEST_F(PromoTest, OurOwnFileAddressesNeverHoldTheFrameOnAFifo) {
  fs::create_directories(DataDir());
  const fs::path fifo = DataDir() / "desc-fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The configured descriptor address naming a FIFO, and a FIFO in place of the cache file.
  descriptorUrl = "file://" + fifo.string();
  auto started = std::chrono::steady_clock::now();
  LoadMenu();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  EXPECT_EQ(LinesStartingWith("SelfCrossPromo: WWW error: " + fifo.string()).size(), 1u);

  ASSERT_EQ(::mkfifo(CacheFile().c_str(), 0600), 0);
  started = std::chrono::steady_clock::now();
  LoadMenu();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  EXPECT_TRUE(LoggedError("SelfCrossPromo: desciptor is NULL"));
}

TEST_F(PromoTest, AHugeListPromotesFiftyAppsAndTheIconBudgetStopsTheRest) {
  Publish(Descriptor(1, 2000), 60);
  LoadMenu();
  EXPECT_EQ(CountLogged("SelfCrossPromo: the descriptor lists 2000 apps; only the first 50 are "
                        "promoted"),
            1);
  EXPECT_EQ(handler->currentDesc()->AppsCount, 50);
  EXPECT_EQ(server.Requests().size(), 51u);
  EXPECT_TRUE(fs::exists(IconFile(49)));
  EXPECT_FALSE(fs::exists(IconFile(50)));
  EXPECT_LT(handler->promotedIndex(), 50);

  // A budget of a few icons: the icons past it are skipped, with one line.
  fs::remove_all(DataDir());
  RestartApplication();
  const size_t iconSize = testsupport::MakePng(40, 40).size();
  iconBudget = iconSize * 3;
  Publish(Descriptor(1, 10), 0);
  for (int i = 0; i < 10; ++i) server.Set(IconPath(i), testsupport::MakePng(40, 40));
  LoadMenu();
  EXPECT_EQ(LinesStartingWith("SelfCrossPromo: icons take ").size(), 1u);
  int stored = 0;
  for (int i = 0; i < 10; ++i) stored += fs::exists(IconFile(i));
  EXPECT_EQ(stored, 3);
  // Kept icons count too: the next run fetches nothing past the budget either.
  RestartApplication();
  LoadMenu();
  EXPECT_EQ(server.Requests(), Strings{"/desc.json"});
}

TEST_F(PromoTest, ANewerDescriptorThatCannotBeStoredLeavesTheIconsOnTheDevice) {
  Publish(Descriptor(2, 5), 5);
  LoadMenu();
  std::vector<std::optional<std::string>> icons;
  for (int i = 0; i < 5; ++i) icons.push_back(Read(IconFile(i)));
  const auto cached = Read(CacheFile());

  // The cache file's temporary is a folder with something in it: the write cannot happen.
  const fs::path blocker = CacheFile().string() + ".part";
  fs::create_directories(blocker / "in-the-way");
  RestartApplication();
  Publish(Descriptor(3, 3), 3, /*side=*/20);
  LoadMenu();
  EXPECT_EQ(LinesStartingWith("SelfCrossPromo: cannot write").size(), 1u);
  EXPECT_EQ(Read(CacheFile()), cached);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Read(IconFile(i)), icons[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(handler->currentDesc()->Version, 2);
  EXPECT_EQ(server.Requests(), Strings{"/desc.json"});

  // Once it can be stored, the next run takes it as usual.
  fs::remove_all(blocker);
  RestartApplication();
  LoadMenu();
  EXPECT_EQ(handler->currentDesc()->Version, 3);
  EXPECT_FALSE(fs::exists(IconFile(3)));
  EXPECT_EQ(Read(IconFile(0)), testsupport::MakePng(20, 20));
}

}  // namespace
}  // namespace promotest
