/*
 * Turns the draw items of a screen layout into calls on the GL canvas, one call per item. Items
 * are painted in list order, so later ones land on top of earlier ones.
 */
#include "host/canvas_painter.h"

namespace host {

namespace {

render::Rgba ToRgba(engine::Color32 c) {
  return {c.r, c.g, c.b, c.a};
}
std::array<render::Rgba, 4> ToRgba(const std::array<engine::Color32, 4>& c) {
  return {ToRgba(c[0]), ToRgba(c[1]), ToRgba(c[2]), ToRgba(c[3])};
}

}  // namespace

void PaintOnCanvas(render::Canvas2D& canvas, const DrawItem& d) {
  const Rect& r = d.rect;
  switch (d.kind) {
    case DrawItem::Kind::Fill:
      canvas.Shade(r.x, r.y, r.w, r.h, ToRgba(d.corners));
      break;
    case DrawItem::Kind::Frame:
      // A frame, like an image, takes one colour, from the first corner; fills and texts pass all
      // four corners on for a gradient.
      canvas.Outline(r.x, r.y, r.w, r.h, ToRgba(d.corners[0]), d.thickness);
      break;
    case DrawItem::Kind::Image:
      canvas.Picture(r.x, r.y, r.w, r.h, d.sprite, ToRgba(d.corners[0]));
      break;
    case DrawItem::Kind::Text:
      canvas.Text(d.text, r.x, r.y, r.w, r.h, d.fontPx,
                  d.align == DrawItem::Align::Left    ? 0
                  : d.align == DrawItem::Align::Right ? 2
                                                      : 1,
                  ToRgba(d.corners));
      break;
  }
}

void PaintOnCanvas(render::Canvas2D& canvas, const ScreenLayout& layout) {
  for (const auto& d : layout.draws) PaintOnCanvas(canvas, d);
}

}  // namespace host
