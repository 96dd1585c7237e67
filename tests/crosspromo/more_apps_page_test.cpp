// The more-apps page: icons into the cache, the promoted app, its buttons.
#include <algorithm>

#include "promo_fixture.h"

namespace promotest {
namespace {

using Strings = std::vector<std::string>;
using testsupport::LoopbackHttpServer;

std::string OneApp(const std::string& fields) {
  return R"({"Version":1,"AppsList-Android":[{)" + fields + "}]}";
}

TEST_F(PromoTest, FailedIconDownloadLogsBothLinesAndThePageGoesOn) {
  Publish(Descriptor(1, 3), 3);
  server.Remove(IconPath(1));
  LoadMenu();
  EXPECT_EQ(server.Requests(), (Strings{"/desc.json", "/icon0.png", "/icon1.png", "/icon2.png"}));
  const Strings errors = LinesStartingWith("SelfCrossPromo: ");
  const Strings want{"SelfCrossPromo: WWW error: HTTP 404",
                     "SelfCrossPromo: Failded to load image"};
  EXPECT_NE(std::search(errors.begin(), errors.end(), want.begin(), want.end()), errors.end());
  EXPECT_FALSE(fs::exists(IconFile(1)));
  EXPECT_TRUE(fs::exists(IconFile(2)));
  // An app is still promoted; the one whose icon failed shows no icon.
  EXPECT_EQ(playBtn->onClick.ListenerCount(), 1u);
  EXPECT_EQ(static_cast<bool>(image->sprite), handler->promotedIndex() != 1);

  // The next run's cached page fetches only the missing icon.
  RestartApplication();
  Publish(Descriptor(1, 3), 3);
  LoadMenu();
  EXPECT_EQ(server.Requests(), (Strings{"/icon1.png", "/desc.json"}));
  EXPECT_TRUE(fs::exists(IconFile(1)));
}

TEST_F(PromoTest, OurOwnAppHidesTheCloseButtonAndTheIconButStillOpensItsStorePage) {
  Publish(OneApp(R"("AppTitle":"Us","IconUrl":")" + server.Url(IconPath(0)) + R"(","Id":")" +
                 testsupport::DeviceDouble::kIdentifier + "\""),
          1);
  LoadMenu();
  EXPECT_FALSE(closeBtn->activeSelf());
  EXPECT_FALSE(image->enabled());
  EXPECT_TRUE(fs::exists(IconFile(0)));
  playBtn->Click();
  EXPECT_EQ(device->openedUrls, Strings{"https://store.invalid/details?id=" +
                                        std::string(testsupport::DeviceDouble::kIdentifier)});
}

// What the page does with an app it cannot promote is ours to choose: nothing is promoted, the
// page stays closable, no button is wired, and an error line says why.
TEST_F(PromoTest, DescriptorWithNothingToPromoteShowsNothingAndSaysWhy) {
  const std::string icon = server.Url(IconPath(0));
  struct Case {
    std::string descriptor;
    std::string line;
  } cases[] = {
      {R"({"Version":1,"AppsList-Android":[]})",
       "SelfCrossPromo: No app to promote: the descriptor lists none"},
      {OneApp(R"("IconUrl":")" + icon + "\""),
       "SelfCrossPromo: No app to promote: entry 0 has no Id"},
      {OneApp(R"("Id":"com.quarsel.app0")"),
       "SelfCrossPromo: No app to promote: entry 0 has no IconUrl"},
  };
  for (const Case& c : cases) {
    fs::remove_all(DataDir());
    RestartApplication();
    Publish(c.descriptor, 1);
    LoadMenu();
    EXPECT_TRUE(LoggedError(c.line)) << c.descriptor;
    EXPECT_FALSE(image->enabled()) << c.descriptor;
    EXPECT_FALSE(image->sprite) << c.descriptor;
    EXPECT_TRUE(closeBtn->activeSelf()) << c.descriptor;
    EXPECT_EQ(playBtn->onClick.ListenerCount() + okBtn->onClick.ListenerCount(), 0u);
    EXPECT_TRUE(fs::exists(CacheFile())) << c.descriptor;  // a later version can still replace it
  }
  // The entry without an icon address is a failed icon, reported as one.
  EXPECT_TRUE(LoggedError("SelfCrossPromo: WWW error: entry 0 has no IconUrl"));
  EXPECT_TRUE(LoggedError("SelfCrossPromo: Failded to load image"));
}

TEST_F(PromoTest, IconsThatAreTooLargeOrDoNotDecodeShowNoIconAndBreakNothing) {
  Publish(Descriptor(1, 1), 1);
  LoopbackHttpServer::Response huge;
  huge.body = std::string(4 * 1024 * 1024 + 1, 'x');
  huge.sendLength = false;
  server.Set(IconPath(0), huge);
  LoadMenu();
  EXPECT_EQ(LinesStartingWith("SelfCrossPromo: WWW error: response larger than").size(), 1u);
  EXPECT_TRUE(LoggedError("SelfCrossPromo: Failded to load image"));
  EXPECT_FALSE(fs::exists(IconFile(0)));
  EXPECT_FALSE(image->sprite);
  EXPECT_TRUE(image->enabled());

  fs::remove_all(DataDir());
  RestartApplication();
  server.Set(IconPath(0), "<html>this is no picture</html>");
  LoadMenu();
  EXPECT_FALSE(fs::exists(IconFile(0)));  // not a picture: not stored
  EXPECT_TRUE(LoggedError("SelfCrossPromo: Failded to load image"));
  EXPECT_FALSE(image->sprite);
  EXPECT_TRUE(closeBtn->activeSelf());
  playBtn->Click();
  EXPECT_EQ(device->openedUrls, Strings{StoreUrl(0)});
}

TEST_F(PromoTest, StorePageCarriesThePercentEncodedIdAndOpensWithoutAShell) {
  BuildPage();
  EXPECT_EQ(handler->StorePageUrl("com.quarsel.app_1-x~"),
            "https://store.invalid/details?id=com.quarsel.app_1-x~");
  EXPECT_EQ(handler->StorePageUrl("a&b=c d/$(x)"),
            "https://store.invalid/details?id=a%26b%3Dc%20d%2F%24%28x%29");
  handler->getBtnAction("a b")();
  EXPECT_EQ(device->openedUrls, Strings{"https://store.invalid/details?id=a%20b"});
  // A prefix that is no web or store address is refused by the device.
  handler->storePagePrefix = "file:///tmp/";
  handler->getBtnAction("x")();
  EXPECT_EQ(device->openedUrls.size(), 1u);
  EXPECT_TRUE(LoggedError("OpenURL refused: scheme not allowed: file"));
}

TEST_F(PromoTest, SequenceWithDataKeepsTheLastValueAndEndsWithItsTarget) {
  BuildPage();
  world->Frame(kStep);
  bool release = false;
  auto target = [&]() -> engine::Routine {
    co_yield 1;
    co_await engine::WaitUntil([&] { return release; });
    co_yield 2;
  };
  SelfCrossPromotionHandler::SequenceWithData wrapped(handler, target());
  EXPECT_EQ(std::any_cast<int>(wrapped.result()), 1);
  RunFrames(5);
  EXPECT_TRUE(wrapped.sequence.IsRunning());
  EXPECT_EQ(std::any_cast<int>(wrapped.result()), 1);
  release = true;
  RunFrames(3);
  EXPECT_FALSE(wrapped.sequence.IsRunning());
  EXPECT_EQ(std::any_cast<int>(wrapped.result()), 2);
}

}  // namespace
}  // namespace promotest
