#include "platform/render_model.h"

#include <gtest/gtest.h>

namespace {

using engine::PrimitiveMesh;
using engine::PrimitiveShape;

// Back-face culling and lighting both rely on the winding agreeing with the stored normals.
TEST(PrimitiveMesh, EveryShapeIsUnitSizedWithOutwardWinding) {
  for (auto shape : {PrimitiveShape::Box, PrimitiveShape::Wedge, PrimitiveShape::Cylinder,
                     PrimitiveShape::Sphere, PrimitiveShape::Plane}) {
    auto top = PrimitiveMesh(shape);
    EXPECT_EQ(PrimitiveMesh(shape), top) << "built once and shared";
    EXPECT_NEAR(top->boundsMax.x - top->boundsMin.x, 1.0f, 1e-4f);
    EXPECT_NEAR(top->boundsMax.z - top->boundsMin.z, 1.0f, 1e-4f);
    // Every coarser stand-in is drawn in its place, so it holds to the same rules, inside the
    // same bounds, and is cheaper the smaller it is drawn.
    for (engine::MeshRef mesh = top; mesh; mesh = mesh->coarser) {
      SCOPED_TRACE(mesh->name + " of " + std::to_string(mesh->vertices.size()) + " vertices");
      ASSERT_FALSE(mesh->indices.empty());
      ASSERT_EQ(mesh->indices.size() % 3, 0u);
      EXPECT_TRUE(glm::all(glm::lessThanEqual(mesh->boundsMax, top->boundsMax + 1e-4f)));
      EXPECT_TRUE(glm::all(glm::greaterThanEqual(mesh->boundsMin, top->boundsMin - 1e-4f)));
      if (auto next = mesh->coarser) {
        EXPECT_LT(next->indices.size() * 3, mesh->indices.size() * 2) << "fewer triangles";
        EXPECT_GT(mesh->coarserBelowPixels, next->coarserBelowPixels);
      }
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
}

}  // namespace
