// Downloading, versioning and caching the descriptor of our other apps.
#include "promo_fixture.h"

namespace promotest {
namespace {

using Strings = std::vector<std::string>;
using testsupport::LoopbackHttpServer;

// LoadMenu empties the log and the request list before it loads the scene, so the checks after
// each call see that one load alone. The files in the data folder stay between loads, and only
// RestartApplication clears the flag that marks this run's update check as done.
TEST_F(PromoTest, FirstStartWithNetworkCachesTheDescriptorAndEveryIconThenShowsOneApp) {
  const std::string desc = Descriptor(1, 3);
  Publish(desc, 3);
  LoadMenu();

  EXPECT_EQ(server.Requests(), (Strings{"/desc.json", "/icon0.png", "/icon1.png", "/icon2.png"}));
  EXPECT_EQ(Read(CacheFile()), desc);
  // Publish makes icon i a square of side + i pixels, so with the default side of 2 the three
  // files are 2, 3 and 4 pixels wide. A swapped or repeated icon would fail here.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Read(IconFile(i)), testsupport::MakePng(2 + i, 2 + i));
  EXPECT_EQ(LogLines(), (Strings{"SelfCrossPromo: data path: " + CacheFile().string(),
                                 "SelfCrossPromo: Descriptor downloaded",
                                 "SelfCrossPromo: First time file load"}));
  // The test does not fix which app is picked. It reads the index back, and the sprite width then
  // tells which icon is on show: index 1 must give 3.
  const int shown = handler->promotedIndex();
  ASSERT_TRUE(image->sprite);
  EXPECT_EQ(image->sprite->width, 2 + shown);
  EXPECT_TRUE(image->enabled());
  EXPECT_TRUE(closeBtn->activeSelf());
  EXPECT_EQ(playBtn->onClick.ListenerCount(), 1u);
  EXPECT_EQ(okBtn->onClick.ListenerCount(), 1u);

  // Back to the menu in the same run: the cache is shown and nothing is downloaded.
  LoadMenu();
  // RestartApplication was not called, so the update check still counts as done and the cached
  // page makes no request, not even for the descriptor.
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_TRUE(image->sprite);
  EXPECT_EQ(playBtn->onClick.ListenerCount(), 1u);
}

TEST_F(PromoTest, FirstStartWithoutNetworkLogsOneErrorAndTheNextMenuLoadTriesAgain) {
  {
    // The server lives only inside this block. Its address outlives it, so the download meets a
    // port where nothing listens any more.
    testsupport::LoopbackHttpServer gone;
    descriptorUrl = gone.Url("/desc.json");
  }
  LoadMenu();
  const Strings errors = LinesStartingWith("SelfCrossPromo: WWW error: ");
  ASSERT_EQ(errors.size(), 1u);
  // The line must be longer than its bare prefix, which means some error text follows it.
  EXPECT_GT(errors[0].size(), std::string("SelfCrossPromo: WWW error: ").size());
  EXPECT_EQ(CountLogged("SelfCrossPromo: desciptor is NULL"), 0);
  EXPECT_FALSE(fs::exists(CacheFile()));
  EXPECT_EQ(playBtn->onClick.ListenerCount(), 0u);

  // Same run, network back: with no cache file every menu load downloads.
  descriptorUrl = server.Url("/desc.json");
  Publish(Descriptor(1, 1), 1);
  LoadMenu();
  EXPECT_EQ(server.CountRequests("/desc.json"), 1);
  EXPECT_TRUE(fs::exists(CacheFile()));
}

TEST_F(PromoTest, UnchangedVersionShowsTheCacheDownloadsOnceAndChangesNoFile) {
  Publish(Descriptor(2, 3), 3);
  LoadMenu();
  std::vector<std::optional<std::string>> before;
  std::vector<fs::file_time_type> stamps;
  for (const fs::path& p : {CacheFile(), IconFile(0), IconFile(1), IconFile(2)}) {
    before.push_back(Read(p));
    stamps.push_back(fs::last_write_time(p));
  }

  RestartApplication();
  // Side 40 would give icons 40 to 42 pixels wide, so an icon fetched by mistake would differ from
  // the stored 2 to 4.
  Publish(Descriptor(2, 3), 3, /*side=*/40);  // same version, other content: still not new
  LoadMenu();
  // All icons cached: the page is shown before the one download of this run.
  EXPECT_EQ(server.Requests(), Strings{"/desc.json"});
  EXPECT_TRUE(Logged("SelfCrossPromo: Downloaded version is not new."));
  EXPECT_EQ(image->sprite->width, 2 + handler->promotedIndex());
  int i = 0;
  for (const fs::path& p : {CacheFile(), IconFile(0), IconFile(1), IconFile(2)}) {
    EXPECT_EQ(Read(p), before[i]) << p;
    // The republished descriptor has the very same text as the cached one, so comparing contents
    // cannot reveal a rewrite of that file. The write time can.
    EXPECT_EQ(fs::last_write_time(p), stamps[i]) << p;
    ++i;
  }

  // Without logOn the decision is silent.
  RestartApplication();
  // BuildPage copies logOn into the handler when the scene loads, so it has to be set before
  // LoadMenu.
  logOn = false;
  LoadMenu();
  EXPECT_EQ(server.CountRequests("/desc.json"), 1);
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(PromoTest, NewerVersionReplacesTheCacheAndDropsIconsTheShorterListNoLongerReaches) {
  Publish(Descriptor(2, 5), 5);
  LoadMenu();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(fs::exists(IconFile(i)));

  RestartApplication();
  const std::string v3 = Descriptor(3, 3);
  // The old icons are 2 to 6 pixels wide and the new ones 20 to 22. The ranges do not overlap, so
  // a width of 20 or more proves that the sprite was replaced too.
  Publish(v3, 3, /*side=*/20);
  LoadMenu();
  EXPECT_EQ(server.Requests(), (Strings{"/desc.json", "/icon0.png", "/icon1.png", "/icon2.png"}));
  EXPECT_EQ(Read(CacheFile()), v3);
  EXPECT_FALSE(fs::exists(IconFile(3)));
  EXPECT_FALSE(fs::exists(IconFile(4)));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Read(IconFile(i)), testsupport::MakePng(20 + i, 20 + i));
  EXPECT_EQ(handler->currentDesc()->Version, 3);
  EXPECT_EQ(image->sprite->width, 20 + handler->promotedIndex());

  // The cached page wired an app of the old list, the update the new one in its place: one
  // press opens the app on show, once.
  const std::string newApp = StoreUrl(handler->promotedIndex());
  EXPECT_EQ(playBtn->onClick.ListenerCount(), 1u);
  for (engine::Button* button : {playBtn, okBtn}) {
    // Emptied for each button, so that each press is held to exactly one opened address.
    device->openedUrls.clear();
    EXPECT_TRUE(button->Click());
    EXPECT_EQ(device->openedUrls, Strings{newApp});
  }
}

TEST_F(PromoTest, MissingVersionCountsAsZeroAndNeverReplacesACachedDescriptor) {
  Publish(Descriptor(std::nullopt, 2), 2);
  LoadMenu();
  EXPECT_EQ(handler->currentDesc()->Version, 0);
  // A missing version and an explicit 0 both read as 0, which is not above the cached 0. The
  // published list has one app, so an AppsCount of 2 shows that the cached descriptor stayed.
  for (std::optional<int> published : {std::optional<int>(), std::optional<int>(0)}) {
    RestartApplication();
    Publish(Descriptor(published, 1), 1);
    LoadMenu();
    EXPECT_TRUE(Logged("SelfCrossPromo: Downloaded version is not new."));
    EXPECT_EQ(handler->currentDesc()->AppsCount, 2);
  }
  RestartApplication();
  // 1 is above 0, so this one is taken, and the list shrinking from two apps to one removes icon
  // 1.
  Publish(Descriptor(1, 1), 1);
  LoadMenu();
  EXPECT_EQ(handler->currentDesc()->Version, 1);
  EXPECT_FALSE(fs::exists(IconFile(1)));
}

TEST_F(PromoTest, ParsesDescriptorsByTheReadingRules) {
  BuildPage();  // not started: parsing only
  struct Case {
    std::string text;
    bool parses;
    // The version and apps of a case are compared only when it parses. A Version of another type,
    // such as the string "7", reads as 0 without failing the parse, while 4.9 is cut to 4.
    int version;
    int apps;
  } cases[] = {
      {Descriptor(7, 2), true, 7, 2},
      {R"({"Version":"7","AppsList-Android":[]})", true, 0, 0},
      {R"({"Version":4.9})", true, 4, 0},  // a missing list is empty
      {R"({"Version":1,"AppsList-iOS":[{"Id":"x"}]})", true, 1, 0},
      {R"({"Version":1,"AppsList-Android":"apps"})", false, 0, 0},
      {R"({"Version":1,"AppsList-Android":{"Id":"x"}})", false, 0, 0},
      {R"({"Version":1,"AppsList-Android":null})", false, 0, 0},
      {R"([{"Version":1}])", false, 0, 0},
      {"<html>502 Bad Gateway</html>", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    // Without this, an error logged by an earlier case would still be found for a later one.
    log.clear();
    auto d = handler->parseResponse(c.text);
    ASSERT_EQ(d.has_value(), c.parses) << c.text;
    EXPECT_EQ(LoggedError("SelfCrossPromo: Json parse error"), !c.parses) << c.text;
    if (!d) continue;
    EXPECT_EQ(d->Version, c.version) << c.text;
    EXPECT_EQ(d->AppsCount, c.apps) << c.text;
    EXPECT_EQ(d->Items.size(), static_cast<size_t>(c.apps)) << c.text;
  }

  // Bad entries keep their place in the list: a numeric Id or a bare string gives an item with
  // empty fields, so AppsCount is 3 and the good entry stays at index 0.
  auto d = handler->parseResponse(
      R"({"AppsList-Android":[{"AppTitle":"T","IconUrl":"http://127.0.0.1/i.png","Id":"a.b"},
                              {"Id":5},"not an object"]})");
  ASSERT_TRUE(d);
  ASSERT_EQ(d->AppsCount, 3);
  EXPECT_EQ(d->Items[0].AppTitle, "T");
  EXPECT_EQ(d->Items[0].IconUrl, "http://127.0.0.1/i.png");
  EXPECT_EQ(d->Items[0].Id, "a.b");
  for (int i : {1, 2}) {
    EXPECT_FALSE(d->Items[i].Id) << i;
    EXPECT_FALSE(d->Items[i].IconUrl) << i;
    EXPECT_FALSE(d->Items[i].AppTitle) << i;
  }
}

TEST_F(PromoTest, DownloadedDescriptorWithAListOfAnotherKindLeavesTheCacheAlone) {
  const std::string v1 = Descriptor(1, 1);
  Publish(v1, 1);
  LoadMenu();
  RestartApplication();
  // Version 9 is well above the cached 1, so only the wrong kind of list can keep it out.
  server.Set("/desc.json", R"({"Version":9,"AppsList-Android":"com.quarsel.app0"})");
  LoadMenu();
  EXPECT_EQ(LinesStartingWith("SelfCrossPromo: Json parse error").size(), 1u);
  EXPECT_TRUE(LoggedError("SelfCrossPromo: Error parsing downloaded descriptor file"));
  EXPECT_EQ(Read(CacheFile()), v1);
  EXPECT_EQ(handler->currentDesc()->Version, 1);
}

TEST_F(PromoTest, CacheFileThatIsNoDescriptorShowsNothingAndStartsNoDownload) {
  // Version 5 is on offer and newer than the 3 in the broken file, yet no request is made: a cache
  // file that exists but does not parse is not treated as a missing one.
  Publish(Descriptor(5, 1), 1);
  Write(CacheFile(), "{\"Version\":3,\"AppsList-Android\":\"broken\"}");
  for (int load = 0; load < 2; ++load) {
    RestartApplication();
    LoadMenu();
    EXPECT_TRUE(LoggedError("SelfCrossPromo: Json parse error"));
    EXPECT_TRUE(LoggedError("SelfCrossPromo: desciptor is NULL"));
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_FALSE(handler->currentDesc());
    EXPECT_EQ(playBtn->onClick.ListenerCount(), 0u);
  }
}

TEST_F(PromoTest, OversizedAndSlowDescriptorsAreDownloadErrors) {
  LoopbackHttpServer::Response big;
  // The padding alone is 1 MiB, and the text around it takes the body past that. It is well-formed
  // JSON, so the failure does not come from parsing.
  big.body = "{\"Version\":1,\"pad\":\"" + std::string(1024 * 1024, 'x') + "\"}";
  LoopbackHttpServer::Response slow;
  slow.body = Descriptor(1, 0);
  slow.delaySeconds = 5;
  // Far below the 5 second delay of the slow reply. BuildPage hands it to the handler, so it must
  // be set before the menu loads.
  timeoutSeconds = 0.3;
  for (const auto& response : {big, slow}) {
    server.Set("/desc.json", response);
    LoadMenu();
    EXPECT_EQ(LinesStartingWith("SelfCrossPromo: WWW error: ").size(), 1u);
    EXPECT_FALSE(Logged("SelfCrossPromo: Descriptor downloaded"));
    EXPECT_FALSE(fs::exists(CacheFile()));
  }
}

TEST_F(PromoTest, DefaultDescriptorIsOurOwnAssetFile) {
  // With an empty address BuildPage leaves configFileUrl as the handler set it, which is the value
  // under test.
  descriptorUrl.clear();
  LoadMenu();
  EXPECT_EQ(handler->configFileUrl.rfind("file://", 0), 0u);
  EXPECT_TRUE(Logged("SelfCrossPromo: Descriptor downloaded"));
  ASSERT_TRUE(handler->currentDesc());
  EXPECT_TRUE(fs::exists(CacheFile()));
  EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
}  // namespace promotest
