#pragma once
// A two-colour gradient over the mesh of a text or image element, recomputed whenever the
// interface rebuilds that mesh.
#include "platform/ui.h"

namespace game {

class TextGradient : public engine::MeshModifier {
 public:
  enum class Type { Vertical = 0, Horizontal = 1 };

  Type GradientType = Type::Vertical;
  // Shifts the gradient along its axis in units of the element's extent; edited from -1.5 to 1.5.
  float Offset = 0.0f;
  // At the top (vertical) or right edge (horizontal).
  engine::Color32 StartColor{255, 255, 255, 255};
  // At the bottom or left edge.
  engine::Color32 EndColor{0, 0, 0, 255};

  using engine::MeshModifier::ModifyMesh;
  // Replaces every vertex colour, alpha included. An element with no extent along the axis
  // (every vertex at the same coordinate) sits wholly at its low edge: EndColor, shifted by
  // Offset like any other vertex there.
  void ModifyMesh(engine::VertexHelper& mesh) override;

  // After changing the settings at run time, so the element is rebuilt with them.
  void Refresh() { SetGraphicDirty(); }
};

}  // namespace game
