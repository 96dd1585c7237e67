/*
 * Draws a world with OpenGL 3.3 into an offscreen framebuffer that can be shown in a window or
 * read back. A frame runs BeginFrame, DrawWorld, any canvas drawing, EndFrame, then Present or
 * ReadFrame. DrawWorld sorts the mesh renderers once into groups sharing mesh, texture and
 * blending; each camera draws those groups from the sun into the shadow map, when shadows are on,
 * and then from its own eye. Canvas calls are only queued until EndFrame, so they land sharp on
 * top of the blurred picture. The GL context must be current throughout, destruction included.
 */
#include "render/renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <tuple>
#include <unordered_map>

#include "platform/camera_fx.h"
#include "platform/engine.h"
#include "platform/indicators.h"
#include "platform/render_model.h"
#include "platform/ui.h"
#include "platform/vehicle_kit.h"
#include "render/gl_util.h"

namespace render {

using engine::Mat4;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;

namespace {

// A mat4 takes four attribute locations, so iModel fills 3 to 6 and iColor follows at 7; Upload
// sets the same layout. For a mesh stretched by 2 along x, m[0] has a squared length of 4, so a
// normal's x is divided by 4 and multiplied by 2, ending at half, as the inverse of the scale
// asks.
const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 iModel;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iEmissive;  // rgb, specular in a
layout(location = 9) in vec4 iUvScale;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
flat out vec4 vColor;  // the same over an instance: nothing to interpolate
flat out vec4 vEmissive;
out vec3 vLight;  // where the shadow map sees it, in its texture's units
void main() {
  vec4 w = iModel * vec4(aPos, 1.0);
  vWorld = w.xyz;
  // The inverse transpose for a rotation times a scale, without inverting per vertex.
  mat3 m = mat3(iModel);
  vec3 s2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
  vNormal = m * (aNormal / max(s2, vec3(1e-8)));
  vUv = aUv * iUvScale.xy;
  vColor = iColor;
  vEmissive = iEmissive;
  // A parallel projection: w stays 1, so the map's coordinates interpolate as they are.
  vLight = (uLightViewProj * w).xyz * 0.5 + 0.5;
  gl_Position = uViewProj * w;
}
)";

// Points outside the shadow map count as lit. The 0.0015 taken off the depth keeps a surface from
// shadowing itself; the sun's projection is 399 units deep, so it equals about 0.6 units. Surfaces
// turned away from the sun skip the shadow lookup. Fog grows linearly: with a start of 50 and an
// end of 150, a point 100 away is half fog. The lower limit of 0.001 avoids dividing by zero when
// start and end are equal.
const char* kMeshFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
flat in vec4 vColor;
flat in vec4 vEmissive;
in vec3 vLight;
uniform sampler2D uTex;
uniform sampler2DShadow uShadow;
uniform bool uHasTex;
uniform bool uShadows;
uniform vec2 uShadowTexel;
uniform vec3 uSunDir;  // the way the light travels
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform vec2 uFog;  // start, end
out vec4 outColor;
float Lit() {
  if (!uShadows) return 1.0;
  vec3 p = vLight;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  // One filtered comparison: the sampler blends the four nearest texels' answers.
  return texture(uShadow, vec3(p.xy, p.z - 0.0015));
}
void main() {
  vec3 toEye = uEye - vWorld;
  vec3 n = normalize(vNormal);
  if (dot(n, toEye) < 0.0) n = -n;  // thin panes lit from whichever side is seen
  vec4 base = vColor;
  if (uHasTex) base *= texture(uTex, vUv);
  vec3 l = -uSunDir;
  float ndl = max(dot(n, l), 0.0);
  float lit = ndl > 0.0 ? Lit() : 0.0;
  vec3 h = normalize(l + normalize(toEye));
  // The 32nd power by squaring: llvmpipe's pow is an exp and a log per pixel.
  float spec = max(dot(n, h), 0.0);
  spec *= spec;
  spec *= spec;
  spec *= spec;
  spec *= spec;
  spec *= spec * vEmissive.a * lit;
  vec3 c = base.rgb * (uAmbient + uSunColor * ndl * lit) + uSunColor * spec + vEmissive.rgb;
  float f = clamp((length(toEye) - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
  outColor = vec4(mix(c, uFogColor, f), base.a);
}
)";

// Uses the mesh shader's locations 0 and 3, so the same vertex arrays serve both programs.
const char* kShadowVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 3) in mat4 iModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * iModel * vec4(aPos, 1.0); }
)";

// Writes no colour: the shadow map needs only the depth, which is stored without any code here.
const char* kShadowFragment = R"(#version 330 core
void main() {}
)";

// Builds a square facing the camera from the vertex number alone: 0 to 3 give the corners (-1,-1),
// (1,-1), (-1,1) and (1,1), in triangle strip order. The size is the full width, so a particle of
// size 2 reaches 1 unit from its centre along each axis.
const char* kParticleVertex = R"(#version 330 core
layout(location = 0) in vec4 iPosSize;
layout(location = 1) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vColor;
void main() {
  vec2 corner = vec2((gl_VertexID & 1) == 0 ? -1.0 : 1.0, (gl_VertexID & 2) == 0 ? -1.0 : 1.0);
  vCorner = corner;
  vColor = iColor;
  vec3 w = iPosSize.xyz + (uRight * corner.x + uUp * corner.y) * 0.5 * iPosSize.w;
  gl_Position = uViewProj * vec4(w, 1.0);
}
)";

// A round, soft-edged dot: full strength up to half the radius, then fading to nothing at the rim.
// At 0.75 of the radius the alpha is halved.
const char* kParticleFragment = R"(#version 330 core
in vec2 vCorner;
in vec4 vColor;
out vec4 outColor;
void main() {
  float a = vColor.a * (1.0 - smoothstep(0.5, 1.0, length(vCorner)));
  if (a <= 0.0) discard;
  outColor = vec4(vColor.rgb, a);
}
)";

// One triangle with corners (-1,-1), (3,-1) and (-1,3) covers the whole screen, with no seam along
// a diagonal and no vertex buffer. Inside the screen vUv runs from 0 to 1.
const char* kScreenVertex = R"(#version 330 core
out vec2 vUv;
void main() {
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
  vUv = p * 0.5 + 0.5;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

// The camera blur: the screen blurred outside a clear circle whose radius follows focusSize. The
// blurring is done at half size in two one-way passes, then laid over the frame as much as the
// place calls for: llvmpipe pays for every texture read of every pixel.
const char* kBlurAmount = R"(
uniform float uClear;  // radius of the clear circle, as a fraction of the half-diagonal
float Amount(vec2 uv) {
  float r = length((uv - 0.5) * 2.0) / 1.41421356;
  return smoothstep(uClear, uClear + 0.15, r);
}
)";

const char* kBlurPassFragment = R"(
in vec2 vUv;
uniform sampler2D uSource;
uniform vec2 uStep;  // one texel of the source along this pass's direction
out vec4 outColor;
void main() {
  // Five taps, further apart the stronger the blur here (up to four full-size pixels).
  float spread = (1.0 + 7.0 * Amount(vUv)) * 0.25;
  vec4 sum = vec4(0.0);
  for (int i = -2; i <= 2; ++i) sum += texture(uSource, vUv + uStep * (float(i) * spread));
  outColor = sum / 5.0;
}
)";

// The blur strength goes out as alpha, and the blending set up in Blur mixes the blurred picture
// over the sharp one by that amount.
const char* kBlurOverFragment = R"(
in vec2 vUv;
uniform sampler2D uBlurred;
out vec4 outColor;
void main() { outColor = vec4(texture(uBlurred, vUv).rgb, Amount(vUv)); }
)";

// Sixteen for the model matrix, then four each for colour, emissive with specular, and texture
// scale. The attribute setup in Upload and the packing in Collect both depend on this order.
constexpr int kInstanceFloats = 28;
constexpr float kShadowReach = 50.0f;  // half the side of the square the shadow map covers

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
};

// Blending is compared first, and false sorts before true, so walking the map gives the solid
// groups before the see-through ones. DrawCamera relies on this to switch its state just once.
struct GroupKey {
  const engine::Mesh* mesh;
  const engine::Texture* texture;
  bool blended;
  bool operator<(const GroupKey& o) const {
    return std::tie(blended, mesh, texture) < std::tie(o.blended, o.mesh, o.texture);
  }
};

// The data goes to the GPU as it is; the remaining fields stay on the CPU and decide whether, and
// at which level of detail, a pass draws the instance.
struct Instance {
  float data[kInstanceFloats];
  Vec3 centre;  // of a sphere round it, in the world
  float radius;
  bool caster;
};

// A mesh and its coarser stand-ins, finest first.
constexpr int kMaxLevels = 4;

struct Group {
  std::vector<Instance> instances;
  std::vector<float> drawn[kMaxLevels];  // the current pass's instances per level, packed
};

// The six planes of a view volume, read off a view-projection matrix's rows.
struct Volume {
  Vec4 planes[6];
  // A point is inside when -w <= x <= w, and likewise for y and z, so each plane is the last row
  // plus or minus another. Scaling the normals to length 1 turns the plane equation into a
  // distance in world units, which Reaches compares with a radius. A plane without a usable normal
  // becomes (0, 0, 0, 1), which turns nothing away.
  explicit Volume(const Mat4& viewProj) {
    Mat4 m = glm::transpose(viewProj);
    const Vec4 p[6] = {m[3] + m[0], m[3] - m[0], m[3] + m[1],
                       m[3] - m[1], m[3] + m[2], m[3] - m[2]};
    for (int i = 0; i < 6; ++i) {
      float len = glm::length(Vec3(p[i]));
      planes[i] = len > 1e-12f ? p[i] / len : Vec4(0, 0, 0, 1);
    }
  }
  // Says no only when the sphere lies wholly behind one plane. A sphere near a corner may pass
  // though it is outside, which costs a draw but never drops something visible.
  bool Reaches(Vec3 c, float r) const {
    for (const Vec4& p : planes)
      if (glm::dot(Vec3(p), c) + p.w < -r) return false;
    return true;
  }
};

// How big things come out in a pass: a sphere of radius r at distance d from the eye is
// 2 r pixelsPerUnit / d pixels across (no division in a parallel projection).
struct Pass {
  // A reference, so the volume has to outlive the pass; DrawCamera keeps both as locals.
  const Volume& volume;
  Vec3 eye;
  float pixelsPerUnit;
  bool perspective;
  bool castersOnly;
};

// The minifying filter reads mipmaps, so they are generated here from the level just uploaded.
GLuint MakeTexture2D(int w, int h, const void* rgba, bool repeat) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  return t;
}

Vec3 Rgb(const engine::Color& c, float k = 1.0f) {
  return Vec3(c.r, c.g, c.b) * k;
}

// Starts at the object itself and climbs through its parents, so a canvas at any height counts.
bool UnderCanvas(const engine::Transform& t) {
  for (const engine::Transform* p = &t; p; p = p->parent())
    if (p->gameObject().GetComponent<engine::Canvas>()) return true;
  return false;
}

}  // namespace

// Owns the GL objects and the caches behind Renderer. The caches are keyed by address and hold a
// reference beside each entry, so an address can't be reused by another mesh or texture while its
// entry exists.
struct Renderer::Impl {
  RendererOptions options;
  DrawStats stats;
  Canvas2D canvas;
  int width = 1, height = 1;
  // Set once by ContextLost and never cleared.
  bool lost = false;
  bool robust = false;

  GLuint meshProgram = 0, shadowProgram = 0, particleProgram = 0, blurPassProgram = 0,
         blurOverProgram = 0;
  GLuint instanceVbo = 0, particleVao = 0, particleVbo = 0, screenVao = 0;
  // The picture is built up here and not in the window, so the same path works without a window
  // and the blur can read what has been drawn.
  GLuint frameFbo = 0, frameColor = 0, frameDepth = 0;
  GLuint halfFbo[2] = {}, halfColor[2] = {};  // the blur's half-size steps
  int halfWidth = 1, halfHeight = 1;
  GLuint shadowFbo = 0, shadowTex = 0;
  std::unordered_map<const engine::Mesh*, std::pair<engine::MeshRef, GpuMesh>> meshes;
  std::unordered_map<const engine::Texture*, std::pair<engine::TextureRef, GLuint>> textures;
  // Kept from frame to frame, so the instance lists reuse their memory. The keys are plain
  // pointers; frameMeshes and frameTextures hold the references that keep them valid for the
  // frame.
  std::map<GroupKey, Group> groups;
  std::unordered_map<const engine::Mesh*, engine::MeshRef> frameMeshes;
  std::unordered_map<const engine::Texture*, engine::TextureRef> frameTextures;
  std::vector<float> particleData;

  // The order of these fields has to match the list that Init assigns to mu.
  struct Uniforms {
    GLint viewProj, lightViewProj, tex, shadow, hasTex, shadows, shadowTexel, sunDir, sunColor,
        ambient, eye, fogColor, fog;
  } mu{};

  // Names that are still 0 are ignored by the glDelete calls, so this also works after Init gave
  // up halfway. The canvas frees its own textures afterwards, when the members are destroyed.
  ~Impl() {
    for (auto& [k, m] : meshes) {
      glDeleteVertexArrays(1, &m.second.vao);
      glDeleteBuffers(1, &m.second.vbo);
      glDeleteBuffers(1, &m.second.ibo);
    }
    for (auto& [k, t] : textures) glDeleteTextures(1, &t.second);
    GLuint buffers[] = {instanceVbo, particleVbo};
    glDeleteBuffers(2, buffers);
    GLuint vaos[] = {particleVao, screenVao};
    glDeleteVertexArrays(2, vaos);
    GLuint fbos[] = {frameFbo, halfFbo[0], halfFbo[1], shadowFbo};
    glDeleteFramebuffers(4, fbos);
    GLuint texs[] = {frameColor, halfColor[0], halfColor[1], shadowTex};
    glDeleteTextures(4, texs);
    glDeleteRenderbuffers(1, &frameDepth);
    for (GLuint p : {meshProgram, shadowProgram, particleProgram, blurPassProgram, blurOverProgram})
      if (p) glDeleteProgram(p);
  }

  // Makes what doesn't depend on the frame size; Resize makes the rest. Returns false with the
  // reason in why, and the caller then drops the Impl.
  bool Init(std::string& why) {
    // epoxy gives the version as ten times the major number plus the minor, so 3.3 is 33.
    if (epoxy_gl_version() < 33) {
      why = "OpenGL 3.3 is needed, the context offers " + std::to_string(epoxy_gl_version() / 10) +
            "." + std::to_string(epoxy_gl_version() % 10);
      return false;
    }
    // Querying for a reset is part of OpenGL from 4.5 and otherwise needs one of these extensions;
    // ContextLost asks the driver only when this is true.
    robust = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_KHR_robustness") ||
             epoxy_has_gl_extension("GL_ARB_robustness");
    if (!(meshProgram = LinkProgram(kMeshVertex, kMeshFragment, why))) return false;
    if (!(shadowProgram = LinkProgram(kShadowVertex, kShadowFragment, why))) return false;
    if (!(particleProgram = LinkProgram(kParticleVertex, kParticleFragment, why))) return false;
    // The version line must come first in a shader, so the shared Amount function is joined on
    // behind it and ahead of each fragment's own text.
    const std::string head = "#version 330 core\n" + std::string(kBlurAmount);
    if (!(blurPassProgram = LinkProgram(kScreenVertex, (head + kBlurPassFragment).c_str(), why)))
      return false;
    if (!(blurOverProgram = LinkProgram(kScreenVertex, (head + kBlurOverFragment).c_str(), why)))
      return false;
    auto u = [&](const char* n) { return glGetUniformLocation(meshProgram, n); };
    mu = {u("uViewProj"), u("uLightViewProj"), u("uTex"),    u("uShadow"),   u("uHasTex"),
          u("uShadows"),  u("uShadowTexel"),   u("uSunDir"), u("uSunColor"), u("uAmbient"),
          u("uEye"),      u("uFogColor"),      u("uFog")};
    // Has to exist before the first Upload, which records this buffer in every mesh's vertex
    // array.
    glGenBuffers(1, &instanceVbo);
    glGenBuffers(1, &particleVbo);
    glGenVertexArrays(1, &particleVao);
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    for (GLuint i = 0; i < 2; ++i) {
      glEnableVertexAttribArray(i);
      glVertexAttribPointer(i, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                            reinterpret_cast<void*>(i * 4 * sizeof(float)));
      // Advances once per particle instead of once per vertex, so the four corners share a
      // position, size and colour.
      glVertexAttribDivisor(i, 1);
    }
    // Holds no attributes, but the core profile refuses to draw without a bound vertex array.
    glGenVertexArrays(1, &screenVao);
    glBindVertexArray(0);

    if (options.shadows) {
      glGenTextures(1, &shadowTex);
      glBindTexture(GL_TEXTURE_2D, shadowTex);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, options.shadowMapSize,
                   options.shadowMapSize, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      // Makes a lookup return the result of a depth comparison instead of the depth, as
      // sampler2DShadow requires. Together with the linear filter it blends the neighbouring
      // answers, which softens shadow edges.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
      glGenFramebuffers(1, &shadowFbo);
      glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
      // This framebuffer has depth alone, so drawing and reading of colour are turned off.
      glDrawBuffer(GL_NONE);
      glReadBuffer(GL_NONE);
      if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "carcombat: no shadow map on this driver; drawing without shadows\n");
        options.shadows = false;
      }
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    return true;
  }

  // Does nothing while the size stays the same. The check on frameFbo makes the first call go
  // through even at 1 x 1, which is what width and height start at.
  void Resize(int w, int h) {
    if (frameFbo && w == width && h == height) return;
    width = w;
    height = h;
    if (!frameFbo) {
      glGenFramebuffers(1, &frameFbo);
      glGenTextures(1, &frameColor);
      glGenRenderbuffers(1, &frameDepth);
      glGenFramebuffers(2, halfFbo);
      glGenTextures(2, halfColor);
    }
    // Rounded up, so an odd size keeps its last column: 1281 gives 641.
    halfWidth = std::max(1, (w + 1) / 2);
    halfHeight = std::max(1, (h + 1) / 2);
    for (GLuint t : {frameColor, halfColor[0], halfColor[1]}) {
      glBindTexture(GL_TEXTURE_2D, t);
      const bool full = t == frameColor;
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, full ? w : halfWidth, full ? h : halfHeight, 0,
                   GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, frameDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, frameFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frameColor, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, frameDepth);
    for (int i = 0; i < 2; ++i) {
      glBindFramebuffer(GL_FRAMEBUFFER, halfFbo[i]);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, halfColor[i], 0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  // Uploads a mesh the first time it is drawn and returns the cached copy afterwards. The entry's
  // reference keeps the mesh alive as long as the renderer. The returned reference stays valid
  // when more meshes are added, since growing an unordered_map doesn't move its elements.
  GpuMesh& Upload(const engine::MeshRef& mesh) {
    auto it = meshes.find(mesh.get());
    if (it != meshes.end()) return it->second.second;
    GpuMesh g;
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh->vertices.size() * sizeof(engine::MeshVertex)),
                 mesh->vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(engine::MeshVertex),
                          reinterpret_cast<void*>(offsetof(engine::MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(engine::MeshVertex),
                          reinterpret_cast<void*>(offsetof(engine::MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(engine::MeshVertex),
                          reinterpret_cast<void*>(offsetof(engine::MeshVertex, uv)));
    // The vertex array remembers its index buffer, so this must be bound while g.vao is, and must
    // not be unbound before the array is.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(uint32_t)),
                 mesh->indices.data(), GL_STATIC_DRAW);
    // The per-instance attributes come from the shared instance buffer, bound per draw.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // Seven vec4 slots at locations 3 to 9: four for the matrix columns, then colour, emissive and
    // texture scale, 7 * 4 = 28 floats in all.
    for (GLuint i = 0; i < 7; ++i) {
      glEnableVertexAttribArray(3 + i);
      glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, kInstanceFloats * sizeof(float),
                            reinterpret_cast<void*>(i * 4 * sizeof(float)));
      glVertexAttribDivisor(3 + i, 1);
    }
    glBindVertexArray(0);
    g.indexCount = static_cast<GLsizei>(mesh->indices.size());
    return meshes.emplace(mesh.get(), std::make_pair(mesh, g)).first->second.second;
  }

  // Returns 0 for no texture and for one whose pixel count doesn't fit its size, and the mesh is
  // then drawn in its plain colour. A 4 x 2 texture needs 32 bytes. The 0 is cached too, so the
  // check isn't repeated for that texture.
  GLuint TextureFor(const engine::TextureRef& t) {
    if (!t) return 0;
    auto it = textures.find(t.get());
    if (it != textures.end()) return it->second.second;
    GLuint id = 0;
    if (t->width > 0 && t->height > 0 &&
        t->pixels.size() == static_cast<size_t>(t->width) * t->height * 4)
      id = MakeTexture2D(t->width, t->height, t->pixels.data(), true);
    textures.emplace(t.get(), std::make_pair(t, id));
    return id;
  }

  // Every shown mesh renderer, grouped for instanced drawing.
  void Collect(engine::World& world) {
    // The lists are emptied but the groups stay until the end, so their memory can be refilled.
    for (auto& [k, g] : groups) g.instances.clear();
    frameMeshes.clear();
    frameTextures.clear();
    for (auto* r : world.FindObjectsOfType<engine::MeshRenderer>()) {
      if (!r->enabled() || !r->meshData || r->meshData->indices.empty()) continue;
      const engine::Material& m = r->material;
      const engine::Mesh& mesh = *r->meshData;
      // A base colour with alpha below 0.999 makes the material see-through, whatever alpha its
      // texture has.
      GroupKey key{&mesh, m.texture.get(), m.baseColor.a < 0.999f};
      frameMeshes.emplace(key.mesh, r->meshData);
      if (m.texture) frameTextures.emplace(key.texture, m.texture);
      Mat4 model = r->transform().localToWorldMatrix();
      Instance inst;
      std::memcpy(inst.data, glm::value_ptr(model), 16 * sizeof(float));
      const float rest[12] = {m.baseColor.r,
                              m.baseColor.g,
                              m.baseColor.b,
                              m.baseColor.a,
                              m.emissive.r,
                              m.emissive.g,
                              m.emissive.b,
                              m.specular,
                              0,
                              0,
                              0,
                              0};
      // Fills floats 16 to 27. The four zeros at the end are the texture scale slot, and its first
      // two values are set just below.
      std::memcpy(inst.data + 16, rest, sizeof rest);
      inst.data[24] = m.textureScale.x;
      inst.data[25] = m.textureScale.y;
      Vec3 mid = (mesh.boundsMin + mesh.boundsMax) * 0.5f;
      // The longest axis of the matrix. A sphere grown by it still encloses the mesh under an
      // uneven scale: radius 0.5 scaled by (1, 2, 1) becomes 1.
      float scale = std::max(
          {glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
      inst.centre = Vec3(model * Vec4(mid, 1.0f));
      inst.radius =
          (mesh.boundsRadius > 0 ? mesh.boundsRadius : glm::length(mesh.boundsMax - mid)) * scale;
      // See-through things cast no shadow, even when their material asks for one.
      inst.caster = m.castShadows && !key.blended;
      groups[key].instances.push_back(inst);
    }
    // Needed for more than tidiness: a group left over from an earlier frame has a mesh that isn't
    // in frameMeshes, and DrawGroup's lookup would throw.
    std::erase_if(groups, [](const auto& kv) { return kv.second.instances.empty(); });
  }

  // Packs the instances a pass can see and draws them, one call per level of detail in use.
  void DrawGroup(const GroupKey& key, Group& g, const Pass& pass) {
    // Pointers to the references held by frameMeshes and by each finer mesh, so no reference
    // counts change here. The chain ends at a mesh without a coarser one, or after four levels.
    const engine::MeshRef* chain[kMaxLevels] = {&frameMeshes.at(key.mesh)};
    int levels = 1;
    while (levels < kMaxLevels && (*chain[levels - 1])->coarser) {
      chain[levels] = &(*chain[levels - 1])->coarser;
      ++levels;
    }
    for (auto& d : g.drawn) d.clear();
    for (const Instance& inst : g.instances) {
      if (pass.castersOnly && !inst.caster) continue;
      if (!pass.volume.Reaches(inst.centre, inst.radius)) continue;
      // Steps down while the instance comes out smaller than the current level's limit. With
      // limits of 40 and 15 pixels, something 20 pixels across ends at level 1. At radius 1,
      // distance 20 and 900 pixels per unit it is 2 * 900 / 20 = 90 pixels across and stays at
      // level 0.
      int level = 0;
      if (levels > 1) {
        float across = 2.0f * inst.radius * pass.pixelsPerUnit;
        if (pass.perspective) across /= std::max(glm::length(inst.centre - pass.eye), 1e-3f);
        while (level + 1 < levels && across < (*chain[level])->coarserBelowPixels) ++level;
      }
      g.drawn[level].insert(g.drawn[level].end(), inst.data, inst.data + kInstanceFloats);
    }
    for (int level = 0; level < levels; ++level) {
      const std::vector<float>& drawn = g.drawn[level];
      if (drawn.empty()) continue;
      // Comes before the bindings below because a first upload changes the bound buffer and leaves
      // no vertex array bound.
      GpuMesh& gm = Upload(*chain[level]);
      glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
      // New storage for each draw, so the one buffer can be refilled while earlier draws may still
      // be reading its old contents.
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(drawn.size() * sizeof(float)),
                   drawn.data(), GL_STREAM_DRAW);
      glBindVertexArray(gm.vao);
      glDrawElementsInstanced(GL_TRIANGLES, gm.indexCount, GL_UNSIGNED_INT, nullptr,
                              static_cast<GLsizei>(drawn.size() / kInstanceFloats));
      ++stats.drawCalls;
    }
  }

  // Returns the matrix that takes world positions into the sun's clip space. The shadow pass, its
  // culling and the mesh shader's lookup must all use the same one, or shadows would land in the
  // wrong place.
  Mat4 ShadowMatrix(const engine::Camera& cam, Vec3 sunDir) const {
    // A square round the part of the world the camera looks at, seen along the sun's rays.
    Vec3 eye = cam.transform().position();
    Vec3 fwd = cam.transform().forward();
    // The square is centred ahead of the camera, where shadows are seen, at 40 units or less: with
    // a far clip of 60 it is 30.
    float reach = std::min(40.0f, cam.farClip * 0.5f);
    Vec3 focus = eye + fwd * reach;
    // Keeps the centre from rising above the eye when the camera looks up.
    focus.y = std::min(focus.y, eye.y);
    const float r = kShadowReach;
    // lookAt needs an up direction that isn't parallel to the view, so another axis is used when
    // the sun is nearly overhead.
    Vec3 up = std::fabs(sunDir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    // The sun's eye is 200 units back along its rays, and depths run from 1 to 400, so the map
    // covers 199 units before the focus and 200 beyond it.
    Mat4 view = glm::lookAt(focus - sunDir * 200.0f, focus, up);
    return glm::ortho(-r, r, -r, r, 1.0f, 400.0f) * view;
  }

  // Draws the shadow map, solid meshes, see-through meshes and particles, in that order. Each step
  // leaves GL state the next one depends on, and the end restores depth writing and blending for
  // the next camera.
  void DrawCamera(engine::World& world, const engine::Camera& cam, bool first) {
    ++stats.cameras;
    auto* sun = world.FindObjectOfType<engine::DirectionalLight>();
    if (sun && !sun->enabled()) sun = nullptr;
    auto* ambient = world.FindObjectOfType<engine::AmbientLight>();
    engine::AmbientLight fallback;
    const engine::AmbientLight& amb = ambient ? *ambient : fallback;
    Vec3 sunDir = sun ? sun->transform().forward() : glm::normalize(Vec3(-0.4f, -1.0f, 0.3f));
    // Normalising a zero vector would give NaNs, so light straight down is used instead.
    if (glm::length(sunDir) < 1e-4f) sunDir = Vec3(0, -1, 0);
    sunDir = glm::normalize(sunDir);
    Vec3 sunColor = sun ? Rgb(sun->color, sun->intensity) : Vec3(0.0f);
    const bool shadows = options.shadows && sun && sun->shadows;

    Mat4 lightViewProj = ShadowMatrix(cam, sunDir);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Also needed for the clears below, since glClear leaves depth untouched while depth writing
    // is off.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    if (shadows) {
      glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
      glViewport(0, 0, options.shadowMapSize, options.shadowMapSize);
      glClear(GL_DEPTH_BUFFER_BIT);
      glUseProgram(shadowProgram);
      glUniformMatrix4fv(glGetUniformLocation(shadowProgram, "uLightViewProj"), 1, GL_FALSE,
                         glm::value_ptr(lightViewProj));
      // Only the faces turned to the sun: of a closed shape they are the nearest to it, so the
      // map holds the same depths for half the triangles. The sun's view is not mirrored as the
      // camera's is, so outward faces wind counter-clockwise here.
      glEnable(GL_CULL_FACE);
      glFrontFace(GL_CCW);
      glCullFace(GL_BACK);
      glEnable(GL_POLYGON_OFFSET_FILL);
      // Pushes the stored depths a little away from the sun, more on slanted faces, so that lit
      // surfaces don't speckle themselves with shadow.
      glPolygonOffset(1.5f, 3.0f);
      const Volume lightVolume(lightViewProj);
      // Level of detail is measured in shadow map texels: a 2048 map over 100 units has 20.48 per
      // unit, so a sphere of radius 1 is about 41 across. The eye is not used in a parallel
      // projection.
      const Pass pass{lightVolume, Vec3(0.0f), options.shadowMapSize / (2.0f * kShadowReach), false,
                      true};
      for (auto& [key, g] : groups) DrawGroup(key, g, pass);
      glDisable(GL_POLYGON_OFFSET_FILL);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, frameFbo);
    Vec4 rect = cam.pixelRect();
    GLint vx = static_cast<GLint>(std::lround(rect.x)),
          vy = static_cast<GLint>(std::lround(rect.y));
    GLsizei vw = std::max<GLsizei>(1, static_cast<GLsizei>(std::lround(rect.z)));
    GLsizei vh = std::max<GLsizei>(1, static_cast<GLsizei>(std::lround(rect.w)));
    glViewport(vx, vy, vw, vh);
    // glClear ignores the viewport, so without the scissor a camera covering part of the frame
    // would wipe the rest.
    glEnable(GL_SCISSOR_TEST);
    glScissor(vx, vy, vw, vh);
    // Only the first camera paints its background. Later ones clear depth alone, so they draw over
    // the picture so far without being hidden by its geometry.
    if (first) {
      glClearColor(amb.skyColor.r, amb.skyColor.g, amb.skyColor.b, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
      glClear(GL_DEPTH_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);

    Mat4 viewProj = cam.ProjectionMatrix() * cam.ViewMatrix();
    const Volume view(viewProj);
    Vec3 eye = cam.transform().position();
    glUseProgram(meshProgram);
    glUniformMatrix4fv(mu.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniformMatrix4fv(mu.lightViewProj, 1, GL_FALSE, glm::value_ptr(lightViewProj));
    // The two samplers need different units even when shadows are off: GL refuses to draw when
    // samplers of different types point at the same one.
    glUniform1i(mu.tex, 0);
    glUniform1i(mu.shadow, 1);
    glUniform1i(mu.shadows, shadows ? 1 : 0);
    glUniform2f(mu.shadowTexel, 1.0f / options.shadowMapSize, 1.0f / options.shadowMapSize);
    glUniform3fv(mu.sunDir, 1, glm::value_ptr(sunDir));
    glUniform3fv(mu.sunColor, 1, glm::value_ptr(sunColor));
    Vec3 ambientLight = Rgb(amb.color, amb.intensity);
    glUniform3fv(mu.ambient, 1, glm::value_ptr(ambientLight));
    glUniform3fv(mu.eye, 1, glm::value_ptr(eye));
    Vec3 fogColor = Rgb(amb.fogColor);
    glUniform3fv(mu.fogColor, 1, glm::value_ptr(fogColor));
    glUniform2f(mu.fog, amb.fogStart, amb.fogEnd);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadows ? shadowTex : 0);
    glActiveTexture(GL_TEXTURE0);
    // Our world is left-handed and the view flips z, so outward faces wind clockwise on screen.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    // Pixels per unit at distance 1: a view 1080 high with a 60 degree field gives 1080 / (2 *
    // 0.577), about 935.
    const float focal = vh / (2.0f * std::tan(glm::radians(cam.fieldOfView) * 0.5f));
    const Pass pass{view, eye, focal, true, false};
    bool blending = false;
    for (auto& [key, g] : groups) {
      if (key.blended && !blending) {
        // See-through materials after every solid one, not writing depth.
        blending = true;
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
      }
      // May upload the texture, which binds it to the active unit. That has to be unit 0 here, or
      // the shadow map's binding would be replaced.
      GLuint tex = key.texture ? TextureFor(frameTextures.at(key.texture)) : 0;
      glUniform1i(mu.hasTex, tex ? 1 : 0);
      glBindTexture(GL_TEXTURE_2D, tex);
      DrawGroup(key, g, pass);
    }
    // Off for the particles as well, whose squares have no inner or outer side.
    glDisable(GL_CULL_FACE);
    DrawParticles(world, cam, viewProj);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }

  // Gathers the particles into two lists, since their blending differs, and draws each list with
  // one instanced call. Depth testing is still on from DrawCamera, so solid things hide particles
  // behind them.
  void DrawParticles(engine::World& world, const engine::Camera& cam, const Mat4& viewProj) {
    std::vector<float> glow, smoke;
    for (auto* ps : world.FindObjectsOfType<engine::ParticleSystem>()) {
      if (!ps->enabled() || ps->particles().empty() || UnderCanvas(ps->transform())) continue;
      auto& out = ps->look.additive ? glow : smoke;
      for (const auto& p : ps->particles()) {
        engine::Color c = p.color(ps->look);
        // The layout Init set up for particleVao: position and size, then colour, eight floats a
        // particle.
        const float v[8] = {p.position.x, p.position.y, p.position.z, p.size(ps->look),
                            c.r,          c.g,          c.b,          c.a};
        out.insert(out.end(), v, v + 8);
      }
    }
    if (glow.empty() && smoke.empty()) return;
    glUseProgram(particleProgram);
    glUniformMatrix4fv(glGetUniformLocation(particleProgram, "uViewProj"), 1, GL_FALSE,
                       glm::value_ptr(viewProj));
    Vec3 right = cam.transform().right(), up = cam.transform().up();
    glUniform3fv(glGetUniformLocation(particleProgram, "uRight"), 1, glm::value_ptr(right));
    glUniform3fv(glGetUniformLocation(particleProgram, "uUp"), 1, glm::value_ptr(up));
    glBindVertexArray(particleVao);
    glEnable(GL_BLEND);
    // Particles are tested against depth but don't write it, or the transparent corners of one
    // square would cut holes in the next.
    glDepthMask(GL_FALSE);
    // Smoke first (it hides what is behind it), then the glow added on top.
    for (auto* list : {&smoke, &glow}) {
      if (list->empty()) continue;
      if (list == &smoke)
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      else
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
      glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->size() * sizeof(float)),
                   list->data(), GL_STREAM_DRAW);
      GLsizei n = static_cast<GLsizei>(list->size() / 8);
      glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, n);
      ++stats.drawCalls;
      stats.particles += n;
    }
    glBindVertexArray(0);
  }

  // Works on the finished frame. The focus size is a percentage: 50 gives a clear radius of 0.5,
  // and the blur reaches full strength at 0.65 of the way from the centre to a corner.
  void Blur(float focusSize) {
    const float clear = std::clamp(focusSize, 0.0f, 100.0f) / 100.0f;
    if (clear >= 1.0f) return;  // the clear circle reaches the corners: nothing to blur
    // Halved (the linear filter averages each 2x2 block), blurred across, then down...
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frameFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, halfFbo[0]);
    glBlitFramebuffer(0, 0, width, height, 0, 0, halfWidth, halfHeight, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glViewport(0, 0, halfWidth, halfHeight);
    glUseProgram(blurPassProgram);
    glUniform1i(glGetUniformLocation(blurPassProgram, "uSource"), 0);
    glUniform1f(glGetUniformLocation(blurPassProgram, "uClear"), clear);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(screenVao);
    for (int pass = 0; pass < 2; ++pass) {
      // The passes swap the two half-size textures, since a texture can't be read while it is
      // drawn to. Pass 0 reads 0 and writes 1, pass 1 reads 1 and writes 0, so the result ends in
      // halfColor[0].
      glBindFramebuffer(GL_FRAMEBUFFER, halfFbo[1 - pass]);
      glBindTexture(GL_TEXTURE_2D, halfColor[pass]);
      glUniform2f(glGetUniformLocation(blurPassProgram, "uStep"),
                  pass == 0 ? 1.0f / halfWidth : 0.0f, pass == 0 ? 0.0f : 1.0f / halfHeight);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      ++stats.drawCalls;
    }
    // ...and laid over the frame, opaque where the blur is full, not at all in the clear circle.
    glBindFramebuffer(GL_FRAMEBUFFER, frameFbo);
    glViewport(0, 0, width, height);
    glUseProgram(blurOverProgram);
    glUniform1i(glGetUniformLocation(blurOverProgram, "uBlurred"), 0);
    glUniform1f(glGetUniformLocation(blurOverProgram, "uClear"), clear);
    glBindTexture(GL_TEXTURE_2D, halfColor[0]);
    glEnable(GL_BLEND);
    // The frame's own alpha is left as it was; the shader's alpha serves only as the mixing
    // weight.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glDisable(GL_BLEND);
    glBindVertexArray(0);
  }

  // Only queues triangles on the canvas. They are drawn in EndFrame, beneath whatever is queued
  // after DrawWorld.
  void Indicators(engine::World& world) {
    // Each mark as an arrow at its place on the edge, pointing away from the screen's centre.
    for (auto* kit : world.FindObjectsOfType<engine::OffScreenIndicator>()) {
      engine::GameObject* root = kit->canvas();
      if (!root || !root->activeInHierarchy()) continue;
      for (auto* mark : root->GetComponentsInChildren<engine::Image>()) {
        if (!mark->visible()) continue;
        Vec3 p = mark->transform().position();
        // The marks' y grows upwards and the canvas's downwards, so it is flipped: at a height of
        // 720, a y of 700 becomes 20.
        Vec2 at{p.x, height - p.y};
        Vec2 d = at - Vec2(width * 0.5f, height * 0.5f);
        // A mark right at the centre has no direction, so it points up, which is negative y on the
        // canvas.
        d = glm::length(d) > 1e-3f ? glm::normalize(d) : Vec2(0, -1);
        Vec2 side{-d.y, d.x};
        const float len = 18, half = 10;
        auto c = engine::Color32::From(mark->color);
        Rgba fill{c.r, c.g, c.b, 230};
        // The tip lies 9 pixels ahead of the mark and the base 9 behind it, reaching 10 to each
        // side.
        canvas.Triangle(at + d * (len * 0.5f), at - d * (len * 0.5f) + side * half,
                        at - d * (len * 0.5f) - side * half, fill);
      }
    }
  }
};

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Renderer::~Renderer() = default;

// Needs a current context of at least OpenGL 3.3. Returns null with the reason in why when that or
// a shader fails. A missing font is no failure: the canvas then goes without text.
std::unique_ptr<Renderer> Renderer::Create(std::string& why, RendererOptions options) {
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  // Held between 256 and 8192 before Init allocates the map, so a request for 100 gives 256.
  impl->options.shadowMapSize = std::clamp(options.shadowMapSize, 256, 8192);
  if (!impl->Init(why)) return nullptr;
  impl->canvas.LoadFont();
  return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

// Starts a frame: zeroes the statistics, fits the targets to the size and clears them. A size of
// 0, as a minimised window may report, becomes 1, because a framebuffer can't be empty.
void Renderer::BeginFrame(int width, int height) {
  auto& d = *impl_;
  d.stats = {};
  d.Resize(std::max(width, 1), std::max(height, 1));
  glBindFramebuffer(GL_FRAMEBUFFER, d.frameFbo);
  glViewport(0, 0, d.width, d.height);
  glClearColor(0.11f, 0.12f, 0.13f, 1.0f);
  // The clear below would skip the depth buffer if depth writing had been left off.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Call it between BeginFrame and EndFrame. The meshes are collected once and shared by all cameras
// and their shadow passes, so the group and instance counts are per frame, while draw calls add up
// over the passes.
void Renderer::DrawWorld(engine::World& world) {
  auto& d = *impl_;
  SyncCameras(world, d.width, d.height);
  std::vector<engine::Camera*> cams;
  for (auto* c : world.FindObjectsOfType<engine::Camera>())
    if (c->enabled()) cams.push_back(c);
  // Lower depths are drawn first and higher ones on top. The sort is stable, so cameras of equal
  // depth keep the order they were found in and don't swap between frames.
  std::stable_sort(cams.begin(), cams.end(), [](auto* a, auto* b) { return a->depth < b->depth; });
  d.Collect(world);
  for (auto& [k, g] : d.groups) {
    ++d.stats.meshGroups;
    d.stats.meshInstances += static_cast<int>(g.instances.size());
  }
  for (size_t i = 0; i < cams.size(); ++i) d.DrawCamera(world, *cams[i], i == 0);
  // Runs once after the last camera, so it covers the whole frame. The first enabled blur found is
  // the one used.
  for (auto* blur : world.FindObjectsOfType<engine::CameraBlur>())
    if (blur->enabled()) {
      d.Blur(blur->focusSize);
      break;
    }
  d.Indicators(world);
}

Canvas2D& Renderer::canvas() {
  return impl_->canvas;
}

// Flush draws into whatever is bound, so the frame's own target and full viewport are set first; a
// camera may have left a smaller viewport. Until this call, ReadFrame and Present see the frame
// without its 2D drawing.
void Renderer::EndFrame() {
  auto& d = *impl_;
  glBindFramebuffer(GL_FRAMEBUFFER, d.frameFbo);
  glViewport(0, 0, d.width, d.height);
  d.stats.drawCalls += d.canvas.Flush(d.width, d.height);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Stretches the frame over the whole window, whatever its proportions: 1280 x 720 fills 1920 x
// 1080 at 1.5 times the size. The frame is only copied, so it can still be read afterwards.
void Renderer::Present(int windowWidth, int windowHeight) {
  auto& d = *impl_;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, d.frameFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glViewport(0, 0, windowWidth, windowHeight);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glBlitFramebuffer(0, 0, d.width, d.height, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT,
                    GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Returns an empty image before the first BeginFrame, when there is no target yet. Reading waits
// until the GPU has finished the drawing issued so far.
engine::FrameImage Renderer::ReadFrame() const {
  auto& d = *impl_;
  engine::FrameImage f;
  if (!d.frameFbo) return f;
  f.width = d.width;
  f.height = d.height;
  f.rgba.resize(static_cast<size_t>(f.width) * f.height * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, d.frameFbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, f.width, f.height, GL_RGBA, GL_UNSIGNED_BYTE, f.rgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // GL's rows start at the bottom; pictures start at the top.
  const size_t row = static_cast<size_t>(f.width) * 4;
  std::vector<uint8_t> tmp(row);
  // Swaps rows from the outside in. With five rows, 0 and 4 change places, then 1 and 3, and the
  // middle one stays.
  for (int y = 0; y < f.height / 2; ++y) {
    uint8_t* a = f.rgba.data() + row * y;
    uint8_t* b = f.rgba.data() + row * (f.height - 1 - y);
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  return f;
}

const DrawStats& Renderer::stats() const {
  return impl_->stats;
}

// Asks the driver until it first reports a reset, then keeps answering true without asking again.
// On a context that can't report resets the answer stays false.
bool Renderer::ContextLost() {
  auto& d = *impl_;
  if (!d.lost && d.robust && glGetGraphicsResetStatus() != GL_NO_ERROR) d.lost = true;
  return d.lost;
}

// Gives the frame size to disabled cameras too, so one switched on later already has it. The lower
// limit of 1 keeps the sizes usable as divisors.
void SyncCameras(engine::World& world, int width, int height) {
  for (auto* c : world.FindObjectsOfType<engine::Camera>()) {
    c->pixelWidth = std::max(width, 1);
    c->pixelHeight = std::max(height, 1);
  }
}

}  // namespace render
