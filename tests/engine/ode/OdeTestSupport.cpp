/*
 * Builds the worlds and scenes that the ODE tests step, and turns their outcome into counts or a
 * hash. Bodies made here report enabled notices to a static callback, which passes them to the
 * current recorder; with none, they are dropped. The world must exist before a GroupScene is built
 * in it and must outlive that scene.
 */
#include "OdeTestSupport.h"

#include <algorithm>
#include <cstring>

namespace test {

namespace {

// The callbacks get no user pointer, so they reach the recorder through this. The newest recorder
// takes it over, and the end of any recorder clears it.
OdeRecorder* g_recorder = nullptr;

dContact MakeContact(dReal x, dReal y, dReal z)
{
    dContact c;
    // Zeroing leaves the fields not set below, such as the two geoms, at null or zero rather than
    // garbage.
    memset(&c, 0, sizeof c);
    c.surface.mode = 0;
    c.surface.mu = 1;
    c.geom.pos[0] = x;
    c.geom.pos[1] = y;
    c.geom.pos[2] = z;
    c.geom.normal[1] = 1;
    c.geom.depth = 0.01;
    return c;
}

}  // namespace

OdeRecorder::OdeRecorder()
{
    g_recorder = this;
}

OdeRecorder::~OdeRecorder()
{
    g_recorder = nullptr;
}

void OdeRecorder::OnEnabled(dBodyID body)
{
    if (g_recorder)
        g_recorder->notices.push_back(body);
}

void OdeRecorder::OnMoved(dGeomID geom)
{
    if (g_recorder)
        g_recorder->moves.push_back(geom);
}

int OdeRecorder::Notices(dBodyID body) const
{
    return int(std::count(notices.begin(), notices.end(), body));
}

int OdeRecorder::Moves(dGeomID geom) const
{
    return int(std::count(moves.begin(), moves.end(), geom));
}

void OdeRecorder::Clear()
{
    notices.clear();
    moves.clear();
}

LayerWorld::LayerWorld()
{
    world = OdeLayer::dWorldCreate();
    dWorldSetGravity(world, 0, 0, 0);
}

LayerWorld::~LayerWorld()
{
    OdeLayer::dWorldDestroy(world);
}

dBodyID LayerWorld::Body(dReal x, dReal y, dReal z, dReal mass)
{
    dBodyID b = OdeLayer::dBodyCreate(world);
    dMass m;
    dMassSetBoxTotal(&m, mass, 1, 1, 1);
    dBodySetMass(b, &m);
    OdeLayer::dBodySetPosition(b, x, y, z);
    // Installed last, so placing the body records no notice.
    OdeLayer::dBodySetEnabledCallback(b, OdeRecorder::OnEnabled);
    return b;
}

GroupScene::GroupScene(dWorldID w) : world(w)
{
    contactGroup = dJointGroupCreate(0);
    auto body = [&](dReal x, dReal y, dReal z) {
        dBodyID b = OdeLayer::dBodyCreate(world);
        dMass m;
        dMassSetBoxTotal(&m, 1, 1, 1, 1);
        dBodySetMass(b, &m);
        OdeLayer::dBodySetPosition(b, x, y, z);
        OdeLayer::dBodySetEnabledCallback(b, OdeRecorder::OnEnabled);
        return b;
    };
    box = body(0, 1, 0);
    static const dReal kWheelAt[4][2] = {{-1, -1.5}, {1, -1.5}, {-1, 1.5}, {1, 1.5}};
    for (int i = 0; i < 4; ++i)
    {
        wheels[i] = body(kWheelAt[i][0], 0.5, kWheelAt[i][1]);
        hinges[i] = dJointCreateHinge2(world, nullptr);
        dJointAttach(hinges[i], box, wheels[i]);
        // Anchors and axes are given in world coordinates but stored relative to the attached
        // bodies, so they are set after the attach.
        dJointSetHinge2Anchor(hinges[i], kWheelAt[i][0], 0.5, kWheelAt[i][1]);
        const dReal up[3] = {0, 1, 0};
        const dReal side[3] = {1, 0, 0};
        dJointSetHinge2Axes(hinges[i], up, side);
    }
    trailer = body(0, 1, -4);
    hitch = dJointCreateUniversal(world, nullptr);
    dJointAttach(hitch, box, trailer);
    dJointSetUniversalAnchor(hitch, 0, 1, -2.5);
    dJointSetUniversalAxis1(hitch, 1, 0, 0);
    dJointSetUniversalAxis2(hitch, 0, 1, 0);
    anchor = dJointCreateBall(world, nullptr);
    // A null second body ties the trailer to the static environment.
    dJointAttach(anchor, trailer, nullptr);
    dJointSetBallAnchor(anchor, 0, 1, -6);
    other = body(5, 1, 0);
    dContact c = MakeContact(2, 1, 0);
    freeContact = OdeLayer::dJointCreateContact(world, nullptr, &c);
    dJointAttach(freeContact, box, other);
    groupedContact = OdeLayer::dJointCreateContact(world, contactGroup, &c);
    dJointAttach(groupedContact, wheels[0], other);
}

GroupScene::~GroupScene()
{
    // Destroys groupedContact along with its group; the bodies and the other joints are left to
    // the world's owner.
    dJointGroupDestroy(contactGroup);
}

std::vector<dBodyID> GroupScene::Bodies() const
{
    // The body named other is left out, so a hash of this list does not notice a change in it
    // alone.
    return {box, wheels[0], wheels[1], wheels[2], wheels[3], trailer};
}

// Hashing bytes is stricter than comparing values: 0.0 and -0.0 hash differently, and the order of
// the bodies counts as well.
uint64_t HashBodies(const std::vector<dBodyID>& bodies)
{
    // FNV-1a over the bytes of the state.
    uint64_t h = 1469598103934665603ull;
    auto add = [&h](const dReal* v, int n) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(v);
        for (size_t i = 0; i < n * sizeof(dReal); ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    };
    for (dBodyID b : bodies)
    {
        add(dBodyGetPosition(b), 3);
        add(dBodyGetQuaternion(b), 4);
        add(dBodyGetLinearVel(b), 3);
        add(dBodyGetAngularVel(b), 3);
    }
    return h;
}

}  // namespace test
