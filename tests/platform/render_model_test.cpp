#include "platform/render_model.h"

#include <gtest/gtest.h>

namespace {

using engine::PrimitiveMesh;
using engine::PrimitiveShape;

// Back-face culling and lighting both rely on the winding agreeing with the stored normals.
TEST(PrimitiveMesh, EveryShapeIsUnitSizedWithOutwardWinding) {
  for (auto shape : {PrimitiveShape::Box, PrimitiveShape::Wedge, PrimitiveShape::Cylinder,
                     PrimitiveShape::Sphere, PrimitiveShape::Plane}) {
    auto mesh = PrimitiveMesh(shape);
    SCOPED_TRACE(mesh->name);
    ASSERT_FALSE(mesh->indices.empty());
    ASSERT_EQ(mesh->indices.size() % 3, 0u);
    EXPECT_EQ(PrimitiveMesh(shape), mesh) << "built once and shared";
    EXPECT_NEAR(mesh->boundsMax.x - mesh->boundsMin.x, 1.0f, 1e-4f);
    EXPECT_NEAR(mesh->boundsMax.z - mesh->boundsMin.z, 1.0f, 1e-4f);
    for (size_t i = 0; i < mesh->indices.size(); i += 3) {
      const auto& a = mesh->vertices[mesh->indices[i]];
      const auto& b = mesh->vertices[mesh->indices[i + 1]];
      const auto& c = mesh->vertices[mesh->indices[i + 2]];
      engine::Vec3 face = glm::cross(b.position - a.position, c.position - a.position);
      if (glm::length(face) < 1e-7f) continue;  // the sphere's poles
      EXPECT_GT(glm::dot(face, a.normal + b.normal + c.normal), 0.0f) << "triangle " << i / 3;
    }
  }
}

}  // namespace
