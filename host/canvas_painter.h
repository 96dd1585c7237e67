#pragma once
// The interface's draw list on the GL canvas: shared by the window and the tests that look at
// its pixels.
#include "host/screen_layout.h"
#include "render/canvas2d.h"

namespace host {

void PaintOnCanvas(render::Canvas2D& canvas, const DrawItem& d);
void PaintOnCanvas(render::Canvas2D& canvas, const ScreenLayout& layout);

}  // namespace host
