// Remote settings documents, read with the keys the game asks for.
#include "fuzz/fuzz_target.h"
#include "fuzz/fuzz_world.h"
#include "platform/remote_settings.h"

CARCOMBAT_FUZZ_TARGET(remote_settings) {
  fuzz::QuietWorld quiet;
  engine::JsonRemoteSettings settings;
  settings.Load(fuzz::Text(data, size));
  for (const char* key : {"AdPriority0", "AdPriority1", "AdPriority2", "AdPriority3", "AdPriority4",
                          "CB_promotion", ""}) {
    settings.GetInt(key, -1);
    settings.GetBool(key, true);
  }
  return 0;
}
