#include "host/sound.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/audio/openal_audio.h"
#include "platform/world.h"
#include "scenes/sound_bank.h"

namespace host {

namespace {

void Quiet(const char*, int, const char*, int, const char*, ...) {}

// The sound libraries' own chatter (a machine without a sound card makes ALSA list every
// step it tried) is not the player's business: our one line says what matters.
void QuietSoundLibraries() {
  setenv("ALSOFT_LOGLEVEL", "0", 0);  // unless the player asked for OpenAL's log
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  if (void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL)) {
    auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set) set(&Quiet);
    // Left loaded: OpenAL opens the same library and keeps the handler.
  }
}

}  // namespace

void OpenSound(engine::World& world) {
  QuietSoundLibraries();
  std::string why;
  auto audio = engine::OpenAlAudio::OpenDefault(why);
  if (!audio) {
    std::printf("carcombat: no sound (%s); playing silent\n", why.c_str());
    return;
  }
  engine::OpenAlAudio::Install(world, std::move(audio));
  game::scenes::sounds::PrepareAll();
}

}  // namespace host
