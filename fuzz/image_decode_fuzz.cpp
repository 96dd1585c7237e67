// PNG and JPEG bytes from anywhere, as an icon host could send them.
#include "fuzz/fuzz_target.h"
#include "platform/image.h"

CARCOMBAT_FUZZ_TARGET(image_decode) {
  engine::SpriteRef sprite = engine::DecodeSprite({data, size});
  if (sprite && sprite->pixels.size() != static_cast<size_t>(sprite->width) * sprite->height * 4)
    __builtin_trap();
  return 0;
}
