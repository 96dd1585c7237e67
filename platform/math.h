#pragma once
// Vectors and rotations. The axes follow the usual game convention: Y up, Z forward, X right;
// Euler angles are degrees applied Z, then X, then Y.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr Quat kIdentity{1.0f, 0.0f, 0.0f, 0.0f};

Quat QuatFromEuler(Vec3 degrees);
Vec3 EulerFromQuat(Quat q);  // each angle in [0, 360)
Quat AngleAxis(float degrees, Vec3 axis);
Quat Slerp(Quat a, Quat b, float t);  // t clamped to [0, 1]
Quat LookRotation(Vec3 forward, Vec3 up = {0, 1, 0});
float Angle(Quat a, Quat b);  // degrees between two rotations

}  // namespace engine
