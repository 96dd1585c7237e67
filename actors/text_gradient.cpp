#include "actors/text_gradient.h"

#include <algorithm>
#include <vector>

namespace game {

void TextGradient::ModifyMesh(engine::VertexHelper& mesh) {
  if (!isActiveAndEnabled() || mesh.currentVertCount() == 0) return;
  int axis;
  switch (GradientType) {
    case Type::Vertical:
      axis = 1;
      break;
    case Type::Horizontal:
      axis = 0;
      break;
    default:
      return;
  }

  std::vector<engine::UIVertex> stream;
  mesh.GetUIVertexStream(stream);
  if (stream.empty()) return;
  float min = stream[0].position[axis], max = min;
  for (size_t i = stream.size() - 1; i >= 1; --i) {
    float c = stream[i].position[axis];
    if (c > max)
      max = c;
    else if (c < min)
      min = c;
  }

  // Divided rather than multiplied by the reciprocal, so the far edge is exactly 1 and takes
  // StartColor itself, not one step short of it after truncation.
  const double span = static_cast<double>(max) - min;
  auto channel = [](uint8_t end, uint8_t start, double t) {
    double v = end + (static_cast<double>(start) - end) * t;
    return static_cast<uint8_t>(std::clamp(static_cast<int>(v), 0, 255));
  };
  engine::UIVertex v;
  for (int i = 0; i < mesh.currentVertCount(); ++i) {
    mesh.PopulateUIVertex(v, i);
    double along = span > 0 ? (v.position[axis] - min) / span : 0.0;
    double t = along - Offset;
    if (!(t == t)) t = 0;  // a vertex at a non-finite place
    t = std::clamp(t, 0.0, 1.0);
    engine::Color32 c{channel(EndColor.r, StartColor.r, t), channel(EndColor.g, StartColor.g, t),
                      channel(EndColor.b, StartColor.b, t), channel(EndColor.a, StartColor.a, t)};
    v.color = c.ToColor();
    mesh.SetUIVertex(v, i);
  }
}

}  // namespace game
