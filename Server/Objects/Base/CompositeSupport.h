#pragma once
// What the composite and the jointed object share: the model node they own,
// the "Member" objects they make and find again by id, and the tests of a
// member's place (on the map, on the ground, at rest).
#include "core/CMatrix.h"
#include "core/CVector.h"
#include "core/Quaternion.h"
#include "core/stringqel.h"
#include "models/AnimatedModel.h"

#include <vector>

class AnimatedModelInstance;
class GeomObj;
class SgNode;

namespace composite {

// A node for the model at the place, kept by the caller (not handed over to
// the scene); null when the name makes none.
SgNode* CreateModelNode(const CStr& modelName, const CVector& position, const Quaternion& rotation);
// The animated model of the node's item; null for another kind of node.
AnimatedModel* GetNodeModel(SgNode* node);
// The meshes of the node's skin selection; null (all meshes) without one.
const ModelVector<ModelMesh*>* GetNodeSkinMeshes(SgNode* node);
// The node's world matrix, brought up to date first.
CMatrix GetNodeWorldMatrix(SgNode* node);
// Takes the node the object will own and pose: the given one, or one made
// for the model at the place; a node the object owned before goes. Fills
// the node's instance and model and takes the instance's pose. False when
// the object must remove itself: the given node's pose is another driver's
// (that node is then left alone), or there is no instance, no model, or no
// collision part.
bool TakeModelNode(SgNode*& owned, SgNode* given, const CStr& modelName, const CVector& position,
                   const Quaternion& rotation, AnimatedModelInstance*& instance, AnimatedModel*& model);
// Counts a running dead timer down: true once it ran out and, with the
// visibility test, the node was not drawn in the previous frame.
bool DeadTimerExpired(float& timer, float frameTime, bool testVisibility, SgNode* node);
// Through the scene graph, or plainly without one; null afterwards.
void DeleteOwnedNode(SgNode*& node);
// Out of the scene graph's set of nodes updated every frame.
void StopUpdatingNode(SgNode* node);
// The kernel timer's frame counter.
int CurrentFrame();
// Whether the node was drawn in the previous frame.
bool WasDrawnLastFrame(SgNode* node);

// A new object of the prototype "Member", with an empty name, no parent and
// belong -1; null (and nothing left behind) when there is no such prototype
// or it makes no geometric object.
GeomObj* CreateMemberObject();
// The member of that id while it lives in the container; null otherwise.
GeomObj* FindMember(int id);

// x and z in [0, world size), y in (-1000, 10000).
bool IsOnMap(const CVector& p, int worldSize);
// The landscape's height at x, z; false without a landscape.
bool GetGroundHeight(float x, float z, float& height);
// Squared linear speed below 0.01 and squared angular speed below 0.2
// (with atLimits, at those values too).
bool IsAtRest(const GeomObj& member, bool atLimits = false);
// The box of the members on the map (a member off it is frozen: body and
// collision off, and left out); the instance's box becomes it relative to
// its centre and the node moves there, unturned. Answers the centre, (0, 0,
// 0) when no member counts.
CVector BoundMembers(const std::vector<int>& memberIds, SgNode* node, AnimatedModelInstance& instance);
// Category and collide bits of the member's box.
void SetBoxBits(GeomObj& member, unsigned long category, unsigned long collide);

// Unit direction of d, its squared length eased by 1.1920929e-7 first.
CVector SoftNormalised(const CVector& d);

}  // namespace composite
