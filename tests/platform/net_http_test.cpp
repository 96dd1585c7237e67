/*
 * Exercises the curl-backed HTTP service against a local server, then the scripted double that
 * stands in for it. A request is started with Get and finishes while the world's frames run, so
 * tests pump frames until it is done; addresses refused for their scheme are done as soon as Get
 * returns. Failures arrive as an error text on the request with an empty body. The service is
 * reached either through the fixture's pointer or through the facade, which uses the one set on
 * the current world.
 */
#include "platform/net_http.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "support/frame_pump.h"
#include "support/http_double.h"
#include "support/loopback_http_server.h"
#include "support/world_fixture.h"

namespace {

using engine::HttpOptions;
using engine::HttpRequestPtr;
using testsupport::LoopbackHttpServer;

class CurlHttpServiceTest : public testsupport::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    http = engine::CurlHttpService::Install(*world);
  }

  // Runs frames until the request is done, for up to 10 seconds. Running out of time records a
  // failure but still returns the request, so a caller may receive one that is unfinished.
  HttpRequestPtr Fetch(const std::string& url, HttpOptions options = {}) {
    HttpRequestPtr r = http->Get(url, options);
    EXPECT_TRUE(testsupport::RunFramesUntil(
        *world, [&] { return r->isDone(); }, 10.0))
        << url;
    return r;
  }

  std::shared_ptr<engine::CurlHttpService> http;
  LoopbackHttpServer server;
};

TEST_F(CurlHttpServiceTest, ReturnsBodyAsTextAndBytes) {
  // The explicit length is needed because the body contains a zero byte, at which a plain C string
  // would end. The JSON takes bytes 0 to 6, the zero is byte 7, 0xff is byte 8, and " tail" brings
  // the total to 14.
  const std::string body("{\"a\":1}\0\xff tail", 14);
  server.Set("/doc.json", body);
  HttpRequestPtr r = Fetch(server.Url("/doc.json"));
  EXPECT_TRUE(r->succeeded()) << r->error();
  EXPECT_EQ(r->status(), 200);
  EXPECT_EQ(r->text(), body);
  ASSERT_EQ(r->bytes().size(), body.size());
  EXPECT_EQ(r->bytes()[8], 0xff);
  EXPECT_EQ(server.CountRequests("/doc.json"), 1);
  EXPECT_EQ(http->InFlight(), 0u);
}

TEST_F(CurlHttpServiceTest, SequenceWaitsForTheRequest) {
  server.Set("/x", "payload");
  std::string seen;
  bool ended = false;
  // The routine goes on using the closure's captures after seq() has returned. The lambda is
  // therefore a named local that lives through the frames below; a temporary would leave the
  // captures dangling.
  auto seq = [&]() -> engine::Routine {
    HttpRequestPtr r = engine::Http::Get(server.Url("/x"));
    co_await r->Wait();
    seen = r->text();
    ended = true;
  };
  world->StartRoutine(seq());
  EXPECT_FALSE(ended);  // never completes inside Get
  ASSERT_TRUE(testsupport::RunFramesUntil(*world, [&] { return ended; }));
  EXPECT_EQ(seen, "payload");
}

// Every way a GET can fail ends as an error text with no body.
TEST_F(CurlHttpServiceTest, FailuresEndAsErrorText) {
  LoopbackHttpServer::Response missing;
  missing.status = 404;
  missing.body = "nope";
  server.Set("/missing", missing);
  // At 2 MiB this is twice the limit used below. The same body is served with and without an
  // announced length, because the two are caught in different ways and give different errors.
  LoopbackHttpServer::Response big;
  big.body = std::string(2 * 1024 * 1024, 'x');
  server.Set("/big", big);
  big.sendLength = false;  // only the running count can catch this one
  server.Set("/big-unannounced", big);
  LoopbackHttpServer::Response slow;
  slow.body = "late";
  slow.delaySeconds = 5;
  server.Set("/slow", slow);
  LoopbackHttpServer::Response toFile;
  // A redirect must not lead from an HTTP address to a local file, even though the first address
  // was acceptable.
  toFile.status = 302;
  toFile.extraHeaders = "Location: file:///etc/hostname\r\n";
  server.Set("/to-file", toFile);

  int closedPort;
  {
    // The server lives only long enough to obtain a port number. Once the block ends nothing
    // listens there, so connecting fails.
    LoopbackHttpServer gone;
    closedPort = gone.port();
  }
  // A limit of 1 MiB and 0.4 seconds: the slow answer, delayed by 5 seconds, runs into the
  // timeout, well inside the 10 seconds that Fetch waits.
  const HttpOptions small{1024 * 1024, 0.4};
  struct Case {
    std::string url;
    std::string errorHas;
  } cases[] = {
      {server.Url("/missing"), "HTTP 404"},
      {server.Url("/big"), "size"},
      {server.Url("/big-unannounced"), "response larger than 1048576 bytes"},
      {server.Url("/slow"), "timed out"},
      {server.Url("/to-file"), "file"},
      {"http://127.0.0.1:" + std::to_string(closedPort) + "/", "connect"},
  };
  for (const Case& c : cases) {
    HttpRequestPtr r = Fetch(c.url, small);
    EXPECT_TRUE(r->isDone()) << c.url;
    EXPECT_FALSE(r->succeeded()) << c.url;
    EXPECT_NE(r->error().find(c.errorHas), std::string::npos) << c.url << ": " << r->error();
    EXPECT_FALSE(r->error().empty()) << c.url;
    EXPECT_TRUE(r->text().empty()) << c.url;
  }
}

TEST_F(CurlHttpServiceTest, RefusesOtherSchemesWithoutTraffic) {
  for (const char* url : {"ftp://127.0.0.1/x", "gopher://127.0.0.1/", "dict://127.0.0.1/",
                          "127.0.0.1/x", "", "javascript:alert(1)", "fil://x"}) {
    HttpRequestPtr r = http->Get(url);
    // No frame has run since Get, so the refusal must be complete on return. An address without a
    // scheme is refused like an unknown one.
    EXPECT_TRUE(r->isDone()) << url;
    EXPECT_NE(r->error().find("unsupported URL scheme"), std::string::npos) << url;
  }
  EXPECT_EQ(http->InFlight(), 0u);
  // The scheme is matched without regard to case and returned in lower case.
  EXPECT_EQ(engine::FetchableScheme("HTTPS://127.0.0.1/"), "https");
}

TEST_F(CurlHttpServiceTest, ReadsFileUrls) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // directory.
  auto dir =
      std::filesystem::temp_directory_path() / ("net_http_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "asset.json", std::ios::binary) << "{\"Version\":1}";
  HttpOptions ours;
  // Off unless asked for, as the fetch with default options further down shows.
  ours.allowFile = true;
  HttpRequestPtr r = Fetch("file://" + (dir / "asset.json").string(), ours);
  EXPECT_TRUE(r->succeeded()) << r->error();
  EXPECT_EQ(r->text(), "{\"Version\":1}");
  // Naming localhost as the host is equivalent to leaving the host empty; another host name is
  // refused below.
  EXPECT_EQ(Fetch("file://localhost" + (dir / "asset.json").string(), ours)->text(),
            "{\"Version\":1}");
  HttpRequestPtr missing = Fetch("file://" + (dir / "none.json").string(), ours);
  EXPECT_FALSE(missing->succeeded());
  EXPECT_FALSE(missing->error().empty());

  // An address from outside may not name a file at all.
  HttpRequestPtr outside = Fetch("file://" + (dir / "asset.json").string());
  EXPECT_EQ(outside->error(), "file addresses are read only for our own configuration");
  EXPECT_TRUE(outside->text().empty());

  // A FIFO nobody writes to, a directory, another host and a file over the size limit answer
  // at once with an error instead of holding the frame.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  HttpOptions small = ours;
  // The file holds 13 bytes, so a limit of 4 must refuse it.
  small.maxBytes = 4;
  const struct {
    std::string url;
    HttpOptions options;
    const char* errorHas;
  } refused[] = {
      {"file://" + (dir / "fifo").string(), ours, "not a regular file"},
      {"file://" + dir.string(), ours, "not a regular file"},
      {"file://otherhost" + (dir / "asset.json").string(), ours, "not a local file address"},
      {"file://" + (dir / "asset.json").string(), small, "larger than 4 bytes"},
  };
  for (const auto& c : refused) {
    const auto started = std::chrono::steady_clock::now();
    HttpRequestPtr f = Fetch(c.url, c.options);
    // Fetch alone would tolerate 10 seconds, so the time is checked separately to catch a read
    // that blocks.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1)) << c.url;
    EXPECT_NE(f->error().find(c.errorHas), std::string::npos) << c.url << ": " << f->error();
  }
  std::filesystem::remove_all(dir);
}

TEST_F(CurlHttpServiceTest, DroppingTheServiceCancelsTransfers) {
  LoopbackHttpServer::Response slow;
  slow.delaySeconds = 5;
  server.Set("/slow", slow);
  HttpRequestPtr r = http->Get(server.Url("/slow"));
  // One frame lets the transfer proceed, but the server holds its answer for 5 seconds, so the
  // request is still open when the service goes.
  world->Frame(kStep);
  EXPECT_FALSE(r->isDone());
  // Both the world and the fixture hold a reference, and the service is destroyed only when the
  // two are gone. The request, still held by the test, must then end as cancelled without another
  // frame.
  world->SetService<engine::HttpService>(nullptr);
  http.reset();
  EXPECT_TRUE(r->isDone());
  EXPECT_EQ(r->error(), "cancelled");
  world->Frame(kStep);  // the old poller is harmless once its service is gone
}

TEST(HttpFacade, InstallsTheCurlServiceWhenNoneIsSet) {
  engine::World& w = engine::World::Fresh();
  EXPECT_EQ(w.Service<engine::HttpService>(), nullptr);
  // A scheme that is refused still makes the facade install its service, but causes no network
  // traffic.
  HttpRequestPtr r = engine::Http::Get("ftp://127.0.0.1/");
  EXPECT_TRUE(r->isDone());
  EXPECT_NE(w.Service<engine::HttpService>(), nullptr);
  engine::World::Fresh();
}

}  // namespace

namespace {

// The scripted double other suites stand on answers like the real service would.
TEST(HttpDouble, AnswersInTheNextFrameAndFailsLikeTheRealService) {
  engine::World& w = engine::World::Fresh();
  auto http = testsupport::HttpDouble::Install(w);
  http->Respond("http://127.0.0.1/a", "body");
  http->Respond("http://127.0.0.1/404", "", 404);
  http->Fail("http://127.0.0.1/down", "Couldn't connect to server");
  http->Respond("http://127.0.0.1/big", std::string(11, 'x'));
  auto a = engine::Http::Get("http://127.0.0.1/a");
  auto missing = engine::Http::Get("http://127.0.0.1/404");
  auto down = engine::Http::Get("http://127.0.0.1/down");
  // The limit is 10 bytes and the scripted body has 11, the smallest excess that must fail.
  auto big = engine::Http::Get("http://127.0.0.1/big", {10, 1.0});
  auto unscripted = engine::Http::Get("http://127.0.0.1/other");
  auto refused = engine::Http::Get("ftp://127.0.0.1/");
  // Scripted answers wait for the next frame, as real ones do, while a refused scheme is done at
  // once.
  EXPECT_FALSE(a->isDone());
  EXPECT_TRUE(refused->isDone());
  w.Frame(1.0f / 60.0f);
  EXPECT_EQ(a->text(), "body");
  EXPECT_EQ(missing->error(), "HTTP 404");
  EXPECT_EQ(down->error(), "Couldn't connect to server");
  EXPECT_EQ(big->error(), "response larger than 10 bytes");
  EXPECT_EQ(unscripted->error(), "no scripted answer");
  // All six calls are recorded, including the refused address and the one without a scripted
  // answer.
  EXPECT_EQ(http->requests.size(), 6u);
  engine::World::Fresh();
}

}  // namespace
