// The replay reader: any bytes are refused or read, never a crash, and a replay it reads writes
// out as bytes that read back to the same replay.
#include <span>
#include <string>

#include "fuzz/fuzz_target.h"
#include "platform/replay_file.h"

CARCOMBAT_FUZZ_TARGET(replay_reader) {
  using namespace engine::replay;
  std::string error;
  auto replay = Decode(std::span<const uint8_t>(data, size), error);
  if (!replay) {
    if (error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  const std::string once = Encode(*replay);
  auto again = Decode({reinterpret_cast<const uint8_t*>(once.data()), once.size()}, error);
  if (!again || Encode(*again) != once) __builtin_trap();
  return 0;
}
