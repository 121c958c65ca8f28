#pragma once
// Shared physics scenes for the layer's tests and benches: a world made
// through the layer, a recorder of enabled notices and moved-callbacks, and
// the articulated group (a box body on four hinge-2 wheels, a trailer on a
// universal joint, a joint to the environment and two contact joints).
#include "ode/OdeLayer.h"

#include <cstdint>
#include <vector>

namespace test {

// Records every enabled notice and moved-callback while it lives (one at a
// time).
class OdeRecorder
{
public:
    OdeRecorder();
    ~OdeRecorder();
    static void OnEnabled(dBodyID body);
    static void OnMoved(dGeomID geom);
    int Notices(dBodyID body) const;
    int Moves(dGeomID geom) const;
    void Clear();

    std::vector<dBodyID> notices;
    std::vector<dGeomID> moves;
};

// A world made through the layer, zero gravity unless set, destroyed with
// its bodies and joints.
struct LayerWorld
{
    LayerWorld();
    ~LayerWorld();
    dBodyID Body(dReal x, dReal y, dReal z, dReal mass = 1);

    dWorldID world = nullptr;
};

struct GroupScene
{
    explicit GroupScene(dWorldID world);
    ~GroupScene();
    std::vector<dBodyID> Bodies() const;

    dWorldID world = nullptr;
    dJointGroupID contactGroup = nullptr;
    dBodyID box = nullptr;
    dBodyID wheels[4] = {nullptr, nullptr, nullptr, nullptr};
    dBodyID trailer = nullptr;
    dBodyID other = nullptr;       // a free body the contacts touch
    dJointID hinges[4] = {nullptr, nullptr, nullptr, nullptr};
    dJointID hitch = nullptr;      // universal, box to trailer
    dJointID anchor = nullptr;     // ball, trailer to the environment
    dJointID freeContact = nullptr;     // box to other, no group
    dJointID groupedContact = nullptr;  // wheel 0 to other, in the group
};

// A hash of every body's position, orientation and velocities, bit exact.
uint64_t HashBodies(const std::vector<dBodyID>& bodies);

}  // namespace test
