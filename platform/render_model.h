#pragma once
// What the world looks like, as plain data: meshes, materials, lights and particle looks. No
// graphics API here, so headless runs and tests read the same model the window draws.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/math.h"
#include "platform/scene_object.h"

namespace engine {

struct MeshVertex {
  Vec3 position{0.0f};
  Vec3 normal{0.0f, 1.0f, 0.0f};
  Vec2 uv{0.0f};
};

// Triangles over vertices, in the object's local space. Shared: every renderer of the same shape
// points at one mesh, so the window can draw them all in one instanced call.
struct Mesh : Asset {
  std::string name;
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;
  Vec3 boundsMin{0.0f};
  Vec3 boundsMax{0.0f};
  float boundsRadius = 0;  // every vertex lies within it of the bounds' middle
  // A cheaper stand-in of the same shape (which may have one of its own): the window draws it
  // where this mesh's bounding sphere would be fewer than coarserBelowPixels across.
  std::shared_ptr<const Mesh> coarser;
  float coarserBelowPixels = 0;
};
using MeshRef = std::shared_ptr<const Mesh>;

// Unit-sized shapes centred on the origin (the wedge rises from -z to +z, a ramp; the cylinder
// stands along y; the plane lies in xz facing up). Scale the object to size them. Built once per
// process and shared.
enum class PrimitiveShape { Box, Wedge, Cylinder, Sphere, Plane };
MeshRef PrimitiveMesh(PrimitiveShape shape);

// A picture made in code (road markings, a health cross). RGBA rows from the top.
struct Texture : Asset {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};
using TextureRef = std::shared_ptr<const Texture>;

struct Material {
  Color baseColor{0.7f, 0.7f, 0.7f, 1.0f};
  TextureRef texture;                      // multiplied with the base colour; none: plain colour
  Vec2 textureScale{1.0f, 1.0f};           // repeats of the texture across the mesh's uv range
  Color emissive{0.0f, 0.0f, 0.0f, 1.0f};  // added after lighting: lamps, muzzle glow
  float specular = 0.25f;
  bool castShadows = true;
};

// Sunlight: parallel rays along its object's forward axis.
class DirectionalLight : public Component {
 public:
  Color color{1.0f, 0.96f, 0.88f, 1.0f};
  float intensity = 1.0f;
  bool shadows = true;
};

// Light from everywhere, plus the sky and fog the window clears to.
class AmbientLight : public Component {
 public:
  Color color{0.45f, 0.5f, 0.6f, 1.0f};
  float intensity = 0.6f;
  Color skyColor{0.55f, 0.7f, 0.9f, 1.0f};
  Color fogColor{0.7f, 0.78f, 0.88f, 1.0f};
  float fogStart = 80.0f;
  float fogEnd = 260.0f;
};

// How a particle system's particles look and move. Particles are camera-facing quads; sizes are
// in metres, speeds in metres per second, angles in degrees.
struct ParticleLook {
  Color startColor{1.0f, 0.8f, 0.3f, 1.0f};
  Color endColor{0.3f, 0.3f, 0.3f, 0.0f};
  float startSize = 0.3f;
  float endSize = 0.1f;
  float lifetime = 0.6f;  // each particle's, in game seconds
  float speed = 6.0f;
  float spread = 180.0f;  // half-angle round the object's up axis (180: every direction)
  float gravity = -4.0f;  // along world y
  int burst = 30;         // emitted at once on Play
  float rate = 0.0f;      // emitted each second while playing
  bool additive = true;   // glows (fire, sparks) add light; smoke is blended
};

}  // namespace engine
