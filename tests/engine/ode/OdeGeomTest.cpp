#include "OdeTestSupport.h"
#include "core/GeomObject.h"
#include "core/Kernel.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>
#include <gtest/gtest.h>

namespace {

struct SetterCase
{
    const char* name;
    std::function<dGeomID()> make;
    std::function<void(dGeomID)> set;
};

dQuaternion kTurn = {0.5, 0.5, 0.5, 0.5};
dMatrix3 kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

std::vector<SetterCase> SetterCases()
{
    auto box = [] { return dCreateBox(nullptr, 1, 1, 1); };
    return {
        {"position", box, [](dGeomID g) { OdeLayer::dGeomSetPosition(g, 1, 2, 3); }},
        {"rotation", box, [](dGeomID g) { OdeLayer::dGeomSetRotation(g, kIdentity); }},
        {"quaternion", box, [](dGeomID g) { OdeLayer::dGeomSetQuaternion(g, kTurn); }},
        {"box size", box, [](dGeomID g) { OdeLayer::dGeomBoxSetLengths(g, 2, 2, 2); }},
        {"sphere", [] { return dCreateSphere(nullptr, 1); },
         [](dGeomID g) { OdeLayer::dGeomSphereSetRadius(g, 2); }},
        {"capsule", [] { return dCreateCapsule(nullptr, 1, 2); },
         [](dGeomID g) { OdeLayer::dGeomCapsuleSetParams(g, 1, 3); }},
        {"cylinder", [] { return dCreateCylinder(nullptr, 1, 2); },
         [](dGeomID g) { OdeLayer::dGeomCylinderSetParams(g, 1, 3); }},
        {"plane", [] { return dCreatePlane(nullptr, 0, 1, 0, 0); },
         [](dGeomID g) { OdeLayer::dGeomPlaneSetParams(g, 0, 1, 0, 2); }},
        {"ray length", [] { return dCreateRay(nullptr, 1); },
         [](dGeomID g) { OdeLayer::dGeomRaySetLength(g, 5); }},
        {"ray", [] { return dCreateRay(nullptr, 1); },
         [](dGeomID g) { OdeLayer::dGeomRaySet(g, 0, 0, 0, 0, 0, 1); }},
    };
}

TEST(OdeGeom, EverySetterCallsTheMovedCallbackEvenWithoutAChange)
{
    test::OdeRecorder rec;
    for (const SetterCase& c : SetterCases())
    {
        dGeomID g = c.make();
        OdeLayer::dGeomSetMovedCallback(g, test::OdeRecorder::OnMoved);
        c.set(g);
        EXPECT_EQ(rec.Moves(g), 1) << c.name;
        c.set(g);
        EXPECT_EQ(rec.Moves(g), 2) << c.name;
        OdeLayer::dGeomDestroy(g);
        rec.Clear();
    }
}

// The library stops the process on a direction it cannot normalise.
TEST(OdeGeom, ARayDirectionThatCannotBeNormalisedIsRefusedAndTheRayKeptAsItWas)
{
    const dReal nan = std::numeric_limits<dReal>::quiet_NaN(), inf = std::numeric_limits<dReal>::infinity();
    const dReal rows[][3] = {{0, 0, 0}, {nan, 0, 1}, {0, inf, 0}, {-inf, 0, 0}, {1e-7, 0, 0}};
    test::OdeRecorder rec;
    dGeomID ray = dCreateRay(nullptr, 10);
    OdeLayer::dGeomSetMovedCallback(ray, test::OdeRecorder::OnMoved);
    OdeLayer::dGeomRaySet(ray, 1, 2, 3, 0, 1, 0);
    for (const auto& d : rows)
    {
        test::KernelLog log;
        rec.Clear();
        OdeLayer::dGeomRaySet(ray, 5, 5, 5, d[0], d[1], d[2]);
        EXPECT_TRUE(log.Contains("refused: not finite or too short")) << d[0] << " " << d[1] << " " << d[2];
        EXPECT_EQ(rec.Moves(ray), 0);
        dVector3 start, direction;
        dGeomRayGet(ray, start, direction);
        EXPECT_EQ(start[0], 1);
        EXPECT_EQ(start[2], 3);
        EXPECT_NEAR(direction[1], 1, 1e-12);
    }
    // A short but usable direction is normalised as before.
    OdeLayer::dGeomRaySet(ray, 0, 0, 0, 0, 0, 1e-5);
    dVector3 start, direction;
    dGeomRayGet(ray, start, direction);
    EXPECT_NEAR(direction[2], 1, 1e-12);
    OdeLayer::dGeomDestroy(ray);
}

// The callback follows the body binding: putting a geom on a body, moving
// it to another or taking it off tells it, as does putting it again on the
// body it has; putting a geom that is on no body on none changes nothing.
TEST(OdeGeom, ABindingTellsTheGeomOnlyWhenItCanChangeItsBody)
{
    test::OdeRecorder rec;
    test::LayerWorld w;
    dBodyID a = w.Body(0, 0, 0), b = w.Body(5, 0, 0);
    struct Row
    {
        const char* name;
        dBodyID from, to;
        int moves;
    } rows[] = {
        {"none to none", nullptr, nullptr, 0},
        {"none to a body", nullptr, a, 1},
        {"a body to the same", a, a, 1},
        {"a body to another", a, b, 1},
        {"a body to none", a, nullptr, 1},
    };
    for (const Row& row : rows)
    {
        dGeomID g = dCreateBox(nullptr, 1, 1, 1);
        if (row.from)
            OdeLayer::dGeomSetBody(g, row.from);
        OdeLayer::dGeomSetMovedCallback(g, test::OdeRecorder::OnMoved);
        rec.Clear();
        OdeLayer::dGeomSetBody(g, row.to);
        EXPECT_EQ(rec.Moves(g), row.moves) << row.name;
        EXPECT_EQ(dGeomGetBody(g), row.to) << row.name;
        OdeLayer::dGeomDestroy(g);
    }
}

TEST(OdeGeom, ABodysGeomsAreToldOncePerStepAndPerBodySetter)
{
    test::OdeRecorder rec;
    test::LayerWorld w;
    dBodyID b = w.Body(0, 0, 0);
    dGeomID geoms[2] = {dCreateBox(nullptr, 1, 1, 1), dCreateSphere(nullptr, 1)};
    for (dGeomID g : geoms)
    {
        OdeLayer::dGeomSetMovedCallback(g, test::OdeRecorder::OnMoved);
        OdeLayer::dGeomSetBody(g, b);
    }
    dGeomID quiet = dCreateBox(nullptr, 1, 1, 1);
    OdeLayer::dGeomSetBody(quiet, b);
    rec.Clear();
    dBodySetLinearVel(b, 1, 0, 0);
    for (int i = 0; i < 3; ++i)
        OdeLayer::dWorldStep(w.world, 0.01);
    for (dGeomID g : geoms)
        EXPECT_EQ(rec.Moves(g), 3);
    OdeLayer::dBodySetPosition(b, 0, 0, 0);
    OdeLayer::dBodySetQuaternion(b, kTurn);
    OdeLayer::dBodySetRotation(b, kIdentity);
    for (dGeomID g : geoms)
        EXPECT_EQ(rec.Moves(g), 6);
    EXPECT_EQ(rec.moves.size(), 12u);
    // A disabled body is not stepped: no calls.
    OdeLayer::dBodyDisable(b);
    OdeLayer::dWorldStep(w.world, 0.01);
    EXPECT_EQ(rec.moves.size(), 12u);
    for (dGeomID g : geoms)
        OdeLayer::dGeomDestroy(g);
    OdeLayer::dGeomDestroy(quiet);
}

// Callbacks that act for a whole object act once per body move: every geom
// of one move sees the same number, the next move another, a geom's own
// move and any geom off the moving body none.
std::vector<uint32_t> g_movesSeen;

void RecordMoveNumber(dGeomID geom)
{
    g_movesSeen.push_back(OdeLayer::dGeomBodyMoveSerial(geom));
}

TEST(OdeGeom, EveryGeomOfOneBodyMoveSeesTheSameMoveNumber)
{
    test::LayerWorld w;
    dBodyID b = w.Body(0, 0, 0);
    dGeomID geoms[3] = {dCreateBox(nullptr, 1, 1, 1), dCreateSphere(nullptr, 1), dCreateBox(nullptr, 2, 1, 1)};
    for (dGeomID g : geoms)
    {
        OdeLayer::dGeomSetMovedCallback(g, RecordMoveNumber);
        OdeLayer::dGeomSetBody(g, b);
    }
    dGeomID loose = dCreateSphere(nullptr, 1);
    g_movesSeen.clear();
    OdeLayer::dBodySetPosition(b, 1, 0, 0);
    OdeLayer::dBodySetQuaternion(b, kTurn);
    dBodySetLinearVel(b, 1, 0, 0);
    OdeLayer::dWorldStep(w.world, 0.01);
    ASSERT_EQ(9u, g_movesSeen.size());
    for (size_t move = 0; move < 3; ++move)
    {
        EXPECT_NE(0u, g_movesSeen[3 * move]);
        EXPECT_EQ(g_movesSeen[3 * move], g_movesSeen[3 * move + 1]);
        EXPECT_EQ(g_movesSeen[3 * move], g_movesSeen[3 * move + 2]);
        if (move > 0)
        {
            EXPECT_NE(g_movesSeen[3 * move], g_movesSeen[3 * move - 1]);
        }
    }
    g_movesSeen.clear();
    OdeLayer::dGeomSetPosition(geoms[0], 0, 1, 0);
    EXPECT_EQ((std::vector<uint32_t>{0}), g_movesSeen);
    EXPECT_EQ(0u, OdeLayer::dGeomBodyMoveSerial(geoms[1]));
    EXPECT_EQ(0u, OdeLayer::dGeomBodyMoveSerial(loose));
    for (dGeomID g : geoms)
        OdeLayer::dGeomDestroy(g);
    OdeLayer::dGeomDestroy(loose);
}

// A hold gathers the body's setters into one move, told after the last of
// them with the placement they left; other bodies and a geom's own setters
// are told at once as ever.
struct SeenMove
{
    dGeomID geom;
    uint32_t move;
    dReal x;
};
std::vector<SeenMove> g_heldMoves;

void RecordHeldMove(dGeomID geom)
{
    g_heldMoves.push_back({geom, OdeLayer::dGeomBodyMoveSerial(geom), dGeomGetPosition(geom)[0]});
}

TEST(OdeGeom, AHoldTellsTheBodysGeomsOnceWhereTheSettersLeftIt)
{
    test::LayerWorld w;
    dBodyID held = w.Body(0, 0, 0);
    dBodyID other = w.Body(5, 0, 0);
    dGeomID geoms[3] = {dCreateBox(nullptr, 1, 1, 1), dCreateSphere(nullptr, 1), dCreateBox(nullptr, 1, 1, 1)};
    for (dGeomID g : geoms)
        OdeLayer::dGeomSetMovedCallback(g, RecordHeldMove);
    OdeLayer::dGeomSetBody(geoms[0], held);
    OdeLayer::dGeomSetBody(geoms[1], held);
    OdeLayer::dGeomSetBody(geoms[2], other);
    g_heldMoves.clear();
    {
        OdeLayer::BodyMoveHold hold(held);
        OdeLayer::dBodySetQuaternion(held, kTurn);
        OdeLayer::dBodySetPosition(held, 1, 0, 0);
        OdeLayer::dBodySetRotation(held, kIdentity);
        OdeLayer::dBodySetPosition(held, 2, 0, 0);
        ASSERT_EQ(0u, g_heldMoves.size()) << "held moves wait for the hold's end";
        OdeLayer::dBodySetPosition(other, 6, 0, 0);
        ASSERT_EQ(1u, g_heldMoves.size()) << "another body is told at once";
        EXPECT_EQ(geoms[2], g_heldMoves[0].geom);
        OdeLayer::dGeomSetPosition(geoms[0], 2, 0, 0);
        ASSERT_EQ(2u, g_heldMoves.size()) << "a geom's own setter is told at once";
        EXPECT_EQ(0u, g_heldMoves[1].move);
        g_heldMoves.clear();
    }
    ASSERT_EQ(2u, g_heldMoves.size()) << "one move, each geom of the body told once";
    EXPECT_NE(0u, g_heldMoves[0].move);
    EXPECT_EQ(g_heldMoves[0].move, g_heldMoves[1].move);
    EXPECT_DOUBLE_EQ(2.0, g_heldMoves[0].x) << "told where the last setter left the body";
    EXPECT_DOUBLE_EQ(2.0, g_heldMoves[1].x);

    // Nothing moved under a hold: nothing told.
    g_heldMoves.clear();
    {
        OdeLayer::BodyMoveHold hold(held);
    }
    EXPECT_EQ(0u, g_heldMoves.size());
    for (dGeomID g : geoms)
        OdeLayer::dGeomDestroy(g);
}

// Binding a geom to a held body is one more move of that body: the geom
// is told with the body's others when the hold ends, even when nothing else
// moved the body; binding to a body not held, or taking the geom off the
// held one, is told at once.
TEST(OdeGeom, AGeomBoundToAHeldBodyIsToldOnceAtTheHoldsEnd)
{
    test::LayerWorld w;
    dBodyID held = w.Body(0, 0, 0);
    dBodyID other = w.Body(5, 0, 0);
    dGeomID on = dCreateBox(nullptr, 1, 1, 1);
    dGeomID joining = dCreateBox(nullptr, 1, 1, 1);
    dGeomID elsewhere = dCreateBox(nullptr, 1, 1, 1);
    dGeomID leaving = dCreateBox(nullptr, 1, 1, 1);
    for (dGeomID g : {on, joining, elsewhere, leaving})
        OdeLayer::dGeomSetMovedCallback(g, RecordHeldMove);
    OdeLayer::dGeomSetBody(on, held);
    OdeLayer::dGeomSetBody(leaving, held);
    g_heldMoves.clear();
    {
        OdeLayer::BodyMoveHold hold(held);
        OdeLayer::dGeomSetBody(joining, held);
        EXPECT_EQ(0u, g_heldMoves.size()) << "joining the held body waits for the hold's end";
        OdeLayer::dGeomSetBody(elsewhere, other);
        ASSERT_EQ(1u, g_heldMoves.size()) << "a body not held is told at once";
        EXPECT_EQ(elsewhere, g_heldMoves[0].geom);
        OdeLayer::dGeomSetBody(leaving, nullptr);
        ASSERT_EQ(2u, g_heldMoves.size()) << "a geom leaving the held body is told at once";
        EXPECT_EQ(leaving, g_heldMoves[1].geom);
        g_heldMoves.clear();
    }
    ASSERT_EQ(2u, g_heldMoves.size()) << "every geom of the held body, each once";
    std::vector<dGeomID> told = {g_heldMoves[0].geom, g_heldMoves[1].geom};
    std::sort(told.begin(), told.end());
    std::vector<dGeomID> expected = {on, joining};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, told);
    EXPECT_NE(0u, g_heldMoves[0].move);
    EXPECT_EQ(g_heldMoves[0].move, g_heldMoves[1].move) << "one move of the body";
    for (dGeomID g : {on, joining, elsewhere, leaving})
        OdeLayer::dGeomDestroy(g);
}

TEST(OdeGeom, NestedHoldsTellOnceAtTheOutermostEnd)
{
    test::LayerWorld w;
    dBodyID a = w.Body(0, 0, 0);
    dBodyID b = w.Body(5, 0, 0);
    dGeomID ga = dCreateBox(nullptr, 1, 1, 1);
    dGeomID gb = dCreateBox(nullptr, 1, 1, 1);
    OdeLayer::dGeomSetMovedCallback(ga, RecordHeldMove);
    OdeLayer::dGeomSetMovedCallback(gb, RecordHeldMove);
    OdeLayer::dGeomSetBody(ga, a);
    OdeLayer::dGeomSetBody(gb, b);
    g_heldMoves.clear();
    {
        OdeLayer::BodyMoveHold outer(a);
        {
            OdeLayer::BodyMoveHold inner(a);
            OdeLayer::BodyMoveHold other(b);
            OdeLayer::dBodySetPosition(a, 1, 0, 0);
            OdeLayer::dBodySetPosition(b, 6, 0, 0);
        }
        ASSERT_EQ(1u, g_heldMoves.size()) << "b's hold ended; a's inner hold handed its move on";
        EXPECT_EQ(gb, g_heldMoves[0].geom);
        OdeLayer::dBodySetPosition(a, 3, 0, 0);
        EXPECT_EQ(1u, g_heldMoves.size());
    }
    ASSERT_EQ(2u, g_heldMoves.size());
    EXPECT_EQ(ga, g_heldMoves[1].geom);
    EXPECT_DOUBLE_EQ(3.0, g_heldMoves[1].x);
    OdeLayer::dGeomDestroy(ga);
    OdeLayer::dGeomDestroy(gb);
}

TEST(OdeGeom, ABodyDestroyedUnderAHoldIsNotToldAfterwards)
{
    test::LayerWorld w;
    dBodyID doomed = w.Body(0, 0, 0);
    dGeomID g = dCreateBox(nullptr, 1, 1, 1);
    OdeLayer::dGeomSetMovedCallback(g, RecordHeldMove);
    OdeLayer::dGeomSetBody(g, doomed);
    g_heldMoves.clear();
    {
        OdeLayer::BodyMoveHold hold(doomed);
        OdeLayer::dBodySetPosition(doomed, 1, 0, 0);
        OdeLayer::dBodyDestroy(doomed);
        // The geom, off its body now, is told by the destroy itself.
        ASSERT_EQ(1u, g_heldMoves.size());
        EXPECT_EQ(0u, g_heldMoves[0].move);
    }
    EXPECT_EQ(1u, g_heldMoves.size());
    OdeLayer::dGeomDestroy(g);
}

TEST(OdeGeom, StaticInContactsHidesTheBody)
{
    test::LayerWorld w;
    dBodyID b = w.Body(0, 0, 0);
    dGeomID g = dCreateSphere(nullptr, 1);
    EXPECT_EQ(OdeLayer::dGeomGetContactBody(g), nullptr);
    OdeLayer::dGeomSetBody(g, b);
    EXPECT_EQ(OdeLayer::dGeomGetContactBody(g), b);
    OdeLayer::dGeomSetStaticInContacts(g, 1);
    EXPECT_TRUE(OdeLayer::dGeomIsStaticInContacts(g));
    EXPECT_EQ(OdeLayer::dGeomGetContactBody(g), nullptr);
    EXPECT_EQ(dGeomGetBody(g), b);
    OdeLayer::dGeomSetStaticInContacts(g, 0);
    EXPECT_EQ(OdeLayer::dGeomGetContactBody(g), b);
    OdeLayer::dGeomDestroy(g);
}

TEST(OdeGeom, TheOwnerIsReadOnlyAsTheKindItWasStoredAs)
{
    dGeomID g = dCreateSphere(nullptr, 1);
    Object owner;
    GeomUserData proxy;
    EXPECT_EQ(OdeLayer::dGeomGetObject(g), nullptr);
    OdeLayer::dGeomSetObjectData(g, &owner);
    EXPECT_EQ(OdeLayer::dGeomGetObject(g), &owner);
    EXPECT_EQ(OdeLayer::dGeomGetProxy(g), nullptr);
    OdeLayer::dGeomSetProxyData(g, &proxy);
    EXPECT_EQ(OdeLayer::dGeomGetProxy(g), &proxy);
    EXPECT_EQ(OdeLayer::dGeomGetObject(g), nullptr);
    // Data set behind the layer's back is no object of either kind.
    dGeomID raw = dCreateSphere(nullptr, 1);
    dGeomSetData(raw, &owner);
    EXPECT_EQ(OdeLayer::dGeomGetObject(raw), nullptr);
    OdeLayer::dGeomDestroy(raw);
    OdeLayer::dGeomDestroy(g);
}

// ODE itself destroys what a transform with clean-up holds, behind the
// layer's back; the memory it frees is the next geom's, and so must be
// nothing of the old record. Each case sets one part of the record.
TEST(OdeGeom, AGeomMadeWhereALibraryDestroyedOneWasStartsWithAClearRecord)
{
    Object owner;
    test::OdeRecorder recorder;
    const std::vector<std::pair<const char*, std::function<void(dGeomID)>>> cases = {
        {"moved-callback", [](dGeomID g) { OdeLayer::dGeomSetMovedCallback(g, test::OdeRecorder::OnMoved); }},
        {"static in contacts", [](dGeomID g) { OdeLayer::dGeomSetStaticInContacts(g, 1); }},
        {"owner", [&](dGeomID g) { OdeLayer::dGeomSetObjectData(g, &owner); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        dGeomID inner = dCreateSphere(nullptr, 1);
        c.second(inner);
        // Transforms are deprecated in the library; the models carry them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        dGeomID transform = dCreateGeomTransform(nullptr);
        dGeomTransformSetCleanup(transform, 1);
        dGeomTransformSetGeom(transform, inner);
#pragma GCC diagnostic pop
        OdeLayer::dGeomDestroy(transform);
        // The pool hands the freed blocks out again (the geom's and its
        // place's, in either order): one of the next geoms is made where the
        // inner one was, which is the case.
        dGeomID next[2] = {dCreateSphere(nullptr, 1), dCreateSphere(nullptr, 1)};
        ASSERT_TRUE(next[0] == inner || next[1] == inner);
        for (dGeomID g : next)
        {
            EXPECT_EQ(nullptr, OdeLayer::dGeomGetMovedCallback(g));
            EXPECT_EQ(0, OdeLayer::dGeomIsStaticInContacts(g));
            EXPECT_EQ(nullptr, OdeLayer::dGeomGetObject(g));
            recorder.Clear();
            OdeLayer::dGeomSetPosition(g, 1, 2, 3);
            EXPECT_EQ(0, recorder.Moves(g));
            OdeLayer::dGeomDestroy(g);
        }
    }
}

// Records for a body with geoms, a space of geoms and a world; all dropped.
void MakeAndDropRecords()
{
    dWorldID world = OdeLayer::dWorldCreate();
    dBodyID body = OdeLayer::dBodyCreate(world);
    dSpaceID space = dSimpleSpaceCreate(nullptr);
    dSpaceID inner = dSimpleSpaceCreate(space);
    for (int i = 0; i < 8; ++i)
    {
        dGeomID g = dCreateBox(i % 2 ? space : inner, 1, 1, 1);
        OdeLayer::dGeomSetMovedCallback(g, test::OdeRecorder::OnMoved);
        OdeLayer::dGeomSetStaticInContacts(g, 1);
    }
    dGeomID loose = dCreateSphere(nullptr, 1);
    OdeLayer::dGeomSetBody(loose, body);
    OdeLayer::dGeomSetMovedCallback(loose, test::OdeRecorder::OnMoved);
    dContact c = {};
    OdeLayer::dJointCreateContact(world, nullptr, &c);
    OdeLayer::dSpaceDestroy(space);
    OdeLayer::dGeomDestroy(loose);
    OdeLayer::dBodyDestroy(body);
    OdeLayer::dWorldDestroy(world);
}

TEST(OdeGeom, DestructionDropsTheRecords)
{
    // The first round sizes the tables and ODE's caches.
    MakeAndDropRecords();
    const size_t before = g_Kernel->GetMemoryUsed();
    for (int i = 0; i < 3; ++i)
        MakeAndDropRecords();
    EXPECT_EQ(g_Kernel->GetMemoryUsed(), before);
}

}  // namespace

namespace {

// Geoms made where destroyed ones were must start with no record.
TEST(OdeGeom, ANewGeomInheritsNothingFromADestroyedOne)
{
    for (int round = 0; round < 2; ++round)
    {
        dSpaceID space = dSimpleSpaceCreate(nullptr);
        std::vector<dGeomID> loose;
        for (int i = 0; i < 16; ++i)
        {
            dGeomID inSpace = dCreateBox(space, 1, 1, 1);
            dGeomID alone = dCreateBox(nullptr, 1, 1, 1);
            for (dGeomID g : {inSpace, alone})
            {
                EXPECT_FALSE(OdeLayer::dGeomIsStaticInContacts(g));
                EXPECT_EQ(OdeLayer::dGeomGetMovedCallback(g), nullptr);
                OdeLayer::dGeomSetStaticInContacts(g, 1);
                OdeLayer::dGeomSetMovedCallback(g, test::OdeRecorder::OnMoved);
            }
            loose.push_back(alone);
        }
        OdeLayer::dSpaceDestroy(space);
        for (dGeomID g : loose)
            OdeLayer::dGeomDestroy(g);
    }
}

}  // namespace

namespace {

// What a copy of a body's geom list with their spaces depends on moves the
// stamp; moving, turning and resizing do not.
TEST(OdeGeom, TheBindingStampMovesWithEveryChangeOfBodiesGeomsOrTheirSpaces)
{
    dWorldID world = OdeLayer::dWorldCreate();
    dBodyID body = OdeLayer::dBodyCreate(world);
    dSpaceID space = dSimpleSpaceCreate(nullptr);
    dSpaceSetCleanup(space, 0);
    dGeomID box = dCreateBox(nullptr, 1, 1, 1);
    dGeomID sphere = dCreateSphere(space, 1);
    // A geom whose body goes before it: ODE takes it off the body.
    dBodyID carrier = OdeLayer::dBodyCreate(world);
    dGeomID held = dCreateBox(nullptr, 1, 1, 1);
    OdeLayer::dGeomSetBody(held, carrier);
    struct Step
    {
        const char* name;
        std::function<void()> act;
        bool moves;
    } steps[] = {
        {"bound to a body", [&] { OdeLayer::dGeomSetBody(box, body); }, true},
        {"placed", [&] { OdeLayer::dGeomSetPosition(box, 1, 2, 3); }, false},
        {"turned", [&] { OdeLayer::dGeomSetQuaternion(box, kTurn); }, false},
        {"resized", [&] { OdeLayer::dGeomBoxSetLengths(box, 2, 2, 2); }, false},
        {"body moved", [&] { OdeLayer::dBodySetPosition(body, 4, 5, 6); }, false},
        {"into a space", [&] { OdeLayer::dSpaceAdd(space, box); }, true},
        {"out of it", [&] { OdeLayer::dSpaceRemove(space, box); }, true},
        {"unbound", [&] { OdeLayer::dGeomSetBody(box, nullptr); }, true},
        {"destroyed", [&] { OdeLayer::dGeomDestroy(box); }, true},
        {"its space destroyed", [&] { OdeLayer::dSpaceDestroy(space); }, true},
        {"the body under a geom destroyed", [&] { OdeLayer::dBodyDestroy(carrier); }, true},
    };
    for (const Step& step : steps)
    {
        const uint64_t before = OdeLayer::dGeomBindingStamp();
        EXPECT_NE(0u, before);
        step.act();
        EXPECT_EQ(step.moves, OdeLayer::dGeomBindingStamp() != before) << step.name;
    }
    OdeLayer::dGeomDestroy(sphere);
    OdeLayer::dGeomDestroy(held);
    OdeLayer::dBodyDestroy(body);
    OdeLayer::dWorldDestroy(world);
}

}  // namespace

namespace {

bool MovesTheWatchedStamp(const std::function<void()>& act)
{
    const uint64_t before = OdeLayer::dWatchedGeomStamp();
    act();
    return OdeLayer::dWatchedGeomStamp() != before;
}

// Every setter of a watched geom moves the watched stamp, the same setter of
// a geom nobody watches leaves it: a frame's bullets would otherwise spoil
// every copy of the level's boxes.
TEST(OdeGeom, EverySetterOfAWatchedGeomAndOnlyOfOneMovesTheWatchedStamp)
{
    for (const SetterCase& c : SetterCases())
    {
        dGeomID plain = c.make();
        dGeomID watched = c.make();
        EXPECT_FALSE(OdeLayer::dGeomIsWatched(watched)) << c.name;
        EXPECT_TRUE(MovesTheWatchedStamp([&] { OdeLayer::dGeomWatchPlacement(watched); })) << c.name;
        EXPECT_TRUE(OdeLayer::dGeomIsWatched(watched)) << c.name;
        EXPECT_FALSE(OdeLayer::dGeomIsWatched(plain)) << c.name;
        EXPECT_FALSE(MovesTheWatchedStamp([&] { c.set(plain); })) << c.name;
        EXPECT_TRUE(MovesTheWatchedStamp([&] { c.set(watched); })) << c.name;
        EXPECT_FALSE(MovesTheWatchedStamp([&] { OdeLayer::dGeomDestroy(plain); })) << c.name;
        EXPECT_TRUE(MovesTheWatchedStamp([&] { OdeLayer::dGeomDestroy(watched); })) << c.name;
        EXPECT_NE(0u, OdeLayer::dWatchedGeomStamp());
    }
}

// Bound to a body (held or not), moved with its body, taken off it, or
// taken with its transform or its space: each is a move its watchers hear
// of. A geom made where a watched one was is not watched.
TEST(OdeGeom, AWatchedGeomsBodiesTransformsAndSpacesMoveTheWatchedStamp)
{
    dWorldID world = OdeLayer::dWorldCreate();
    dBodyID body = OdeLayer::dBodyCreate(world);
    dBodyID held = OdeLayer::dBodyCreate(world);
    dGeomID box = dCreateBox(nullptr, 1, 1, 1);
    dGeomID other = dCreateBox(nullptr, 1, 1, 1);
    OdeLayer::dGeomWatchPlacement(box);
    OdeLayer::dGeomWatchPlacement(other);
    EXPECT_TRUE(MovesTheWatchedStamp([&] { OdeLayer::dGeomSetBody(box, body); }));
    EXPECT_TRUE(MovesTheWatchedStamp([&] { OdeLayer::dBodySetPosition(body, 4, 5, 6); }));
    EXPECT_TRUE(MovesTheWatchedStamp([&] { OdeLayer::dGeomSetBody(box, nullptr); }));
    {
        OdeLayer::BodyMoveHold hold(held);
        EXPECT_TRUE(MovesTheWatchedStamp([&] { OdeLayer::dGeomSetBody(other, held); }));
    }
    OdeLayer::dGeomSetBody(other, nullptr);

    // A transform that cleans up takes its watched inner geom with it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    dGeomID transform = dCreateGeomTransform(nullptr);
    dGeomTransformSetCleanup(transform, 1);
    dGeomTransformSetGeom(transform, other);
#pragma GCC diagnostic pop
    EXPECT_TRUE(MovesTheWatchedStamp([&] { OdeLayer::dGeomDestroy(transform); }));

    dSpaceID space = dSimpleSpaceCreate(nullptr);
    OdeLayer::dSpaceAdd(space, box);
    EXPECT_TRUE(MovesTheWatchedStamp([&] { OdeLayer::dSpaceDestroy(space); }));
    dGeomID fresh = dCreateBox(nullptr, 1, 1, 1);
    EXPECT_FALSE(OdeLayer::dGeomIsWatched(fresh));
    OdeLayer::dGeomDestroy(fresh);
    OdeLayer::dBodyDestroy(held);
    OdeLayer::dBodyDestroy(body);
    OdeLayer::dWorldDestroy(world);
}

}  // namespace
