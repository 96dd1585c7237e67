#pragma once
// Contacts between two boxes, the cars' shape: a separating-axis test that stops at the first
// axis on which the boxes are apart, then, for boxes that overlap, the outline of the touching
// face clipped to the face it presses into (or the crossing of two edges), at most four points,
// kept in Bullet's persistent manifold like any other pair's. It takes the place of Bullet's
// general box-box test, whose cost grew with every pair of cars pushing one another.
// Internal to the engine.
#include <btBulletCollisionCommon.h>

namespace engine {

// One contact between boxes a and b, in Bullet's terms: the normal points out of b towards a,
// the point lies on b's surface, and the distance is negative when they overlap (a's point is
// `pointOnB + normalOnB * distance`).
struct BoxContact {
  btVector3 normalOnB;
  btVector3 pointOnB;
  btScalar distance;
};

// The contacts of two boxes given by half sizes and placements: none when they are apart.
int BoxBoxContacts(const btVector3& halfA, const btTransform& a, const btVector3& halfB,
                   const btTransform& b, BoxContact out[4]);

// Makes the box-box algorithm for a pair of box shapes (registered with the dispatcher).
struct BoxBoxCreateFunc : btCollisionAlgorithmCreateFunc {
  btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                 const btCollisionObjectWrapper* a,
                                                 const btCollisionObjectWrapper* b) override;
};

}  // namespace engine
