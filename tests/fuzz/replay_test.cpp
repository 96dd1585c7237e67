// Every input kept for the fuzz targets - their seed corpora and every crash found so far -
// replayed as an ordinary test, so a fault once found stays fixed (the sanitizer build catches
// what a plain build would not).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kTargets = {"applovin_events", "descriptor_page", "image_decode",
                                           "json_reader",     "profile_open",    "remote_settings"};

class FuzzReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(FuzzReplay, KeptInputsRunClean) {
  auto it = fuzz::Targets().find(GetParam());
  ASSERT_NE(it, fuzz::Targets().end()) << "no fuzz target " << GetParam();
  int inputs = 0;
  for (const char* kind : {"corpus", "crashes"}) {
    const fs::path dir = fs::path(CARCOMBAT_FUZZ_DIR) / kind / GetParam();
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) continue;
    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file() && e.path().filename().string()[0] != '.') files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
      SCOPED_TRACE(f.string());
      std::ifstream in(f, std::ios::binary);
      const std::string bytes{std::istreambuf_iterator<char>(in), {}};
      EXPECT_EQ(it->second(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
      ++inputs;
    }
  }
  EXPECT_GT(inputs, 0) << "no seed corpus for " << GetParam();
  // Every registered target is replayed.
  EXPECT_EQ(fuzz::Targets().size(), kTargets.size());
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return info.param; });

}  // namespace
