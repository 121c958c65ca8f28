#pragma once
// The scene functions of the physics bodies: model and effect nodes made by
// name, and the statistics counter of node relinks.
//
// A name becomes the packed id of a server item (the client's item ids) and
// the node comes from the application through the server host; without a
// host, or for a name no server holds, there is no node. The scene graph is
// the host's current world's; without one the node is made but placed in
// no scene.
#include "core/CVector.h"
#include "core/Quaternion.h"
#include "core/stringqel.h"

class Object;
class SgNode;

// A new node for the item of that name: property 8704 the animation, 4356
// the owner, the scale set, not saved, updated once; with registerUpdating
// among the nodes the scene updates every frame. Null when the name makes
// no node.
SgNode* CreateSgNodeByName(const CStr& name, int animation, const CVector& scale, Object* owner,
                           bool registerUpdating);
// An effect or model node at a place: made as above (animation 0, unit
// scale, no owner, updating), with addToScene handed over to the scene
// (which deletes it once it has finished), placed, updated and linked into
// the scene's cells. Null when the name makes no node.
SgNode* CreateSgNodeAt(const CStr& name, const CVector& position, const Quaternion& rotation, bool addToScene);
// Ends a running effect: everything it emits below it stops, and the scene
// lets it finish and deletes it (without a scene it goes at once); the
// pointer is cleared.
void EndEffectNode(SgNode*& node);

// The counter "node relinks in server" of the host's statistics, created
// when missing and set to 0; nothing without a host or its statistics.
void InitNodeRelinkStat();
// One more node relink on that counter.
void CountNodeRelink();
