/*
 * Checks how settings are loaded from JSON, fetched by URL and read back with a default. Load
 * fills one JsonRemoteSettings directly, while Install starts a fetch for the world and lets the
 * static RemoteSettings getters answer from what arrived. Tests that install a source must run
 * frames until fetching() turns false before they expect fetched values.
 */
#include "platform/remote_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/frame_pump.h"
#include "support/http_double.h"
#include "support/loopback_http_server.h"
#include "support/world_fixture.h"

namespace {

using engine::JsonRemoteSettings;
using engine::RemoteSettings;

class RemoteSettingsTest : public testsupport::WorldTest {};

TEST_F(RemoteSettingsTest, ReadsTakeOnlyValuesOfTheirKindAndDefaultOtherwise) {
  JsonRemoteSettings s;
  // Near misses are not converted: 5000000000 is above 2147483647, the largest 32-bit int, and 1.5
  // and "4" are neither rounded nor parsed, so GetInt gives 99 for each.
  ASSERT_TRUE(s.Load(R"({"i": 3, "neg": -2, "big": 5000000000, "frac": 1.5, "text": "4",
                         "flag": true, "off": false, "null": null, "list": [1]})"));
  struct Row {
    const char* key;
    int asInt;
  } rows[] = {{"i", 3},     {"neg", -2},  {"big", 99},  {"frac", 99},  {"text", 99},
              {"flag", 99}, {"null", 99}, {"list", 99}, {"absent", 99}};
  for (auto& r : rows) EXPECT_EQ(s.GetInt(r.key, 99), r.asInt) << r.key;
  EXPECT_TRUE(s.GetBool("flag", false));
  EXPECT_FALSE(s.GetBool("off", true));
  EXPECT_TRUE(s.GetBool("i", true));  // a number is not a boolean
  EXPECT_FALSE(s.GetBool("absent", false));
}

TEST_F(RemoteSettingsTest, ABadDocumentIsLoggedAndTheValuesHeldStay) {
  JsonRemoteSettings s;
  ASSERT_TRUE(s.Load(R"({"AdPriority0": 3})"));
  // The first text fails to parse, while the second is valid JSON of the wrong shape; each has its
  // own log message.
  EXPECT_FALSE(s.Load("{not json"));
  EXPECT_FALSE(s.Load("[1, 2]"));
  EXPECT_EQ(s.GetInt("AdPriority0", 0), 3);
  EXPECT_TRUE(LoggedError("RemoteSettings: the document is not JSON"));
  EXPECT_TRUE(LoggedError("RemoteSettings: the document is not a JSON object"));
}

TEST_F(RemoteSettingsTest, NothingInstalledReadsEveryDefault) {
  EXPECT_EQ(RemoteSettings::GetInt("AdPriority0", 7), 7);
  EXPECT_TRUE(RemoteSettings::GetBool("CB_promotion", true));
}

TEST_F(RemoteSettingsTest, FilledFromOurOwnAssetFileByDefault) {
  ASSERT_TRUE(std::filesystem::exists(CARCOMBAT_ASSET_DIR "/remote_settings.json"));
  auto s = JsonRemoteSettings::Install(*world);  // the real curl service on a file URL
  ASSERT_TRUE(testsupport::RunFramesUntil(*world, [&] { return !s->fetching(); }));
  // The defaults passed here, -1 and true, differ from the expected 4 and false, so falling back
  // to a default cannot pass for a successful fetch.
  EXPECT_EQ(RemoteSettings::GetInt("AdPriority4", -1), 4);
  EXPECT_FALSE(RemoteSettings::GetBool("CB_promotion", true));
  EXPECT_TRUE(log.empty());
}

TEST_F(RemoteSettingsTest, FilledOverHttpFromALoopbackServer) {
  testsupport::LoopbackHttpServer server;
  server.Set("/settings", R"({"AdPriority0": 3, "CB_promotion": true})");
  auto s = JsonRemoteSettings::Install(*world, server.Url("/settings"));
  EXPECT_EQ(RemoteSettings::GetInt("AdPriority0", 0), 0);  // defaults until the answer arrives
  ASSERT_TRUE(testsupport::RunFramesUntil(*world, [&] { return !s->fetching(); }));
  EXPECT_EQ(RemoteSettings::GetInt("AdPriority0", 0), 3);
  EXPECT_TRUE(RemoteSettings::GetBool("CB_promotion", false));
}

TEST_F(RemoteSettingsTest, FailedFetchesLeaveTheDefaultsAndSayWhy) {
  auto http = testsupport::HttpDouble::Install(*world);
  // Well-formed JSON with a string of 70 * 1024 = 71680 bytes, so its size is the only ground for
  // refusing it.
  http->Respond("http://127.0.0.1/huge", "{\"a\": \"" + std::string(70 * 1024, 'x') + "\"}");
  http->Fail("http://127.0.0.1/down", "connection refused");
  for (const char* url :
       {"ftp://127.0.0.1/s.json", "http://127.0.0.1/huge", "http://127.0.0.1/down"}) {
    // Emptied for each URL, so the single line expected below belongs to this fetch.
    log.clear();
    auto s = JsonRemoteSettings::Install(*world, url);
    RunFrames(2);
    EXPECT_FALSE(s->fetching()) << url;
    EXPECT_EQ(RemoteSettings::GetInt("a", 5), 5) << url;
    ASSERT_EQ(log.size(), 1u) << url;
    // rfind with position 0 can match only at the start, which makes this a prefix test and leaves
    // the reason free to vary.
    EXPECT_EQ(log[0].text.rfind("RemoteSettings: fetch failed: ", 0), 0u) << log[0].text;
  }
  EXPECT_EQ(http->lastOptions.maxBytes, JsonRemoteSettings::kMaxBytes);
}

}  // namespace
