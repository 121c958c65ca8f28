// The simple physical objects: their bodies by collision kind, the mass
// set-up, the scale, the dead timer, visibility, the run-time state and the
// falling-box scenario.
#include "SimpleObjTestSupport.h"
#include "ObjTestSupport.h"

#include "Server/Objects/PhysicBodies/BoxyBody.h"
#include "Server/Objects/PhysicBodies/GenericBody.h"
#include "Server/Objects/PhysicBodies/RayBody.h"
#include "Server/Objects/PhysicBodies/SphericBody.h"
#include "core/GeomBox.h"
#include "core/GeomSphere.h"
#include "core/Timer.h"
#include "core/Xml.h"
#include "core/ref_ptr.h"
#include "models/AnimatedModelInstance.h"
#include "scene/SgAnimatedModelNode.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

namespace {

using test::SimpleObjTest;
using test::TestSimple;
using test::TestSimpleInfo;

// Its m_frameCount is the clock that the visibility tests set a node's m_drawnFrame against.
Timer& FrameTimer()
{
    return *g_Kernel->GetTimer();
}

// A body's geoms are transforms around the real shape, so class and sizes have to be read from the
// inner geom. A missing transform or inner geom gives null.
dGeomID Inner(GeomTransform* transform)
{
    return transform && transform->GetInner() ? transform->GetInner()->GetGeom() : nullptr;
}

TEST_F(SimpleObjTest, EachCollisionKindMakesItsBody)
{
    struct Row
    {
        const char* prototype;
        rtClass* bodyClass;
        int innerClass;
    } rows[] = {
        {"cube", BoxyBody::GetStaticClass(), dBoxClass},
        {"ball", SphericBody::GetStaticClass(), dSphereClass},
        {"beam", RayBody::GetStaticClass(), dRayClass},
        {"crate", GenericBody::GetStaticClass(), dBoxClass},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.prototype);
        TestSimple* object = Make(row.prototype);
        ASSERT_NE(object, nullptr);
        PhysicBody* body = object->GetPhysicBody();
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->GetClass(), row.bodyClass);
        EXPECT_EQ(body->GetOwner(), object);
        EXPECT_EQ(std::string(body->GetModelName().c_str()), Info(row.prototype)->m_modelFile.c_str());
        ASSERT_GE(body->GetGeomCount(), 1);
        // The crate's body is generic, but its first shape is still a box, since the model's
        // bounds serve as its shape.
        EXPECT_EQ(dGeomGetClass(Inner(body->GetGeom(0))), row.innerClass);
        // Each outer geom must carry its body as its object, so that the body can be found from a
        // geom that collides.
        for (int i = 0; i < body->GetGeomCount(); ++i)
            EXPECT_EQ(OdeLayer::dGeomGetObject(body->GetGeom(i)->GetGeom()), body);
    }
    EXPECT_DOUBLE_EQ(dGeomRayGetLength(Inner(Make("beam")->GetPhysicBody()->GetGeom(0))), 1000.0);
    PhysicBody* generic = Make("crate")->GetPhysicBody();
    EXPECT_TRUE(generic->IsTrimeshAllowed());
    EXPECT_EQ(generic->GetGeomCount(), int(Info("crate")->m_primitives.size()));
    EXPECT_NEAR(generic->GetMass(), 8.0f, 1e-4f);
}

TEST_F(SimpleObjTest, KindsWithoutABodyTypeAssertAndGetADisabledBox)
{
    // These kinds have no body class of their own. Creation asserts but still returns a usable
    // body, so callers get no null.
    for (int kind : {SIMPLE_COLLISION_NONE, SIMPLE_COLLISION_CYLINDER, SIMPLE_COLLISION_OBSOLETE})
    {
        SCOPED_TRACE(kind);
        TestSimpleInfo info;
        info.m_primitives.push_back(test::BoxShape(CVector(1, 2, 3)));
        info.m_collisionKind = kind;
        test::AssertRecorder asserts;
        // CreatePhysicBody is called on the prototype directly, with no object to take the body
        // over, so the test owns it.
        std::unique_ptr<PhysicBody> body(info.CreatePhysicBody());
        EXPECT_TRUE(asserts.Saw("body"));
        // The "body" assertion comes with each of the three kinds, the "obsolete" one with the
        // obsolete kind alone.
        EXPECT_EQ(asserts.Saw("obsolete"), kind == SIMPLE_COLLISION_OBSOLETE);
        EXPECT_EQ(body->GetClass(), BoxyBody::GetStaticClass());
        ASSERT_EQ(body->GetGeomCount(), 1);
        // The substitute box exists but is disabled, and ODE leaves disabled geoms out of its
        // collision tests.
        EXPECT_FALSE(body->GetGeom(0)->IsEnabled());
    }
}

TEST_F(SimpleObjTest, ABodyWithoutGeomsGetsAUnitBoxInTheMainSpace)
{
    TestSimpleInfo info;
    // The model kind takes its shapes from m_primitives, which is left empty here, so the body
    // would end up without a geom.
    info.m_collisionKind = SIMPLE_COLLISION_MODEL;
    std::unique_ptr<PhysicBody> body(info.CreatePhysicBody());
    ASSERT_EQ(body->GetGeomCount(), 1);
    // The added box has to be in the root space like other geoms, or collision over that space
    // would not reach it.
    EXPECT_EQ(dGeomGetSpace(body->GetGeom(0)->GetGeom()), GetRootCollisionSpace());
    dVector3 sides;
    dGeomBoxGetLengths(Inner(body->GetGeom(0)), sides);
    EXPECT_DOUBLE_EQ(sides[0], 1.0);
    EXPECT_DOUBLE_EQ(sides[1], 1.0);
    EXPECT_DOUBLE_EQ(sides[2], 1.0);
    EXPECT_EQ(OdeLayer::dGeomGetObject(body->GetGeom(0)->GetGeom()), body.get());
}

TEST_F(SimpleObjTest, KindNamesAndTheShapesOfEachKind)
{
    struct Name
    {
        const char* text;
        int kind;
    } names[] = {{"Box", 1}, {"Sphere", 2}, {"Cylinder", 3}, {"box", 6}, {"Ray", 6}, {"", 6}};
    // The match is by exact case: "Box" gives 1, while "box" falls back to the default passed in,
    // here 6. "Ray" falls back too, although a ray kind exists.
    for (const Name& name : names)
        EXPECT_EQ(SimplePhysicObjPrototypeInfo::KindFromName(CStr(name.text), 6), name.kind) << name.text;

    TestSimpleInfo info;
    info.m_size = CVector(1, 2, 3);
    info.m_radius = 0.25f;
    // Two boxes, so that a kept list (count 2) can be told from one replaced by a single shape
    // (count 1) or emptied (count 0).
    const ModelGeomInfos model(2, test::BoxShape(CVector(4, 4, 4)));
    struct Kind
    {
        int kind;
        size_t count;
        int shape;
    } kinds[] = {{6, 2, MODEL_GEOM_BOX}, {1, 1, MODEL_GEOM_BOX}, {2, 1, MODEL_GEOM_SPHERE}, {3, 0, 0}, {0, 0, 0}, {4, 0, 0}};
    for (const Kind& k : kinds)
    {
        SCOPED_TRACE(k.kind);
        // Put back for each kind, because SetCollisionKind replaces or empties the list and the
        // next kind would start from what was left.
        info.m_primitives = model;
        info.SetCollisionKind(k.kind);
        EXPECT_EQ(info.m_collisionKind, k.kind);
        ASSERT_EQ(info.m_primitives.size(), k.count);
        // Kinds 3, 0 and 4 leave no shape, and index 0 of an empty vector must not be read.
        if (k.count)
        {
            EXPECT_EQ(info.m_primitives[0].m_kind, k.shape);
        }
    }
    // The same prototype is switched from box to sphere: the box is built from m_size, the sphere
    // from m_radius, and neither keeps the boxes set before.
    info.SetCollisionKind(1);
    EXPECT_EQ(info.m_primitives[0].m_sizes.z, 3.0f);
    info.SetCollisionKind(2);
    EXPECT_EQ(info.m_primitives[0].m_radius, 0.25f);
    test::AssertRecorder asserts;
    info.SetCollisionKind(5);
    EXPECT_TRUE(asserts.Saw("obsolete"));
    EXPECT_TRUE(info.m_primitives.empty());
}

TEST_F(SimpleObjTest, TheModelGivesTheSizesUnlessTheElementDoes)
{
    // The crate's bounds box (2 x 2 x 4) is its shape; its height gives the
    // radius.
    const SimplePhysicObjPrototypeInfo* crate = Info("crate");
    EXPECT_EQ(crate->m_size.z, 4.0f);
    EXPECT_EQ(crate->m_radius, 1.0f);
    EXPECT_EQ(Info("cube")->m_size.x, 2.0f);
    EXPECT_EQ(Info("ball")->m_radius, 0.5f);
    // The radius of the element must reach the shape as well as the field, since the body is built
    // from the shapes.
    EXPECT_EQ(Info("ball")->m_primitives[0].m_radius, 0.5f);
}

TEST_F(SimpleObjTest, AMassBelowTheLimitIsLoggedAndBecomesOne)
{
    test::KernelLog log;
    // Made after the log is opened, because the low mass is reported when the object is created
    // and not when its prototype is loaded.
    TestSimple* weightless = Make("weightless");
    EXPECT_TRUE(log.Contains(std::string("Error: mass is too low: 0.000 for ") + weightless->Describe().c_str()));
    EXPECT_NEAR(weightless->GetMass(), 1.0f, 1e-5f);
    // No mass is given for "light", so its prototype starts at 1 and needs no correction, unlike
    // the explicit 0 of "weightless".
    EXPECT_EQ(Info("light")->m_mass, 1.0f);
    EXPECT_NEAR(Make("light")->GetMass(), 1.0f, 1e-5f);
    EXPECT_NEAR(Make("cube")->GetMass(), 5.0f, 1e-4f);
}

TEST_F(SimpleObjTest, TheCellRadiusIsHalfTheModelDiagonal)
{
    TestSimple* cube = Make("cube");
    // The cube has no model, so it gets the radius 15 and not half the diagonal of its own box,
    // which would be about 1.73.
    EXPECT_FLOAT_EQ(cube->GetCellGeom()->GetRadius(), 15.0f);
    TestSimple* crate = Make("crate");
    // The crate's bounds are 2 x 2 x 4: the diagonal is the root of 4 + 4 + 16 = 24, and half of
    // it is about 2.45.
    EXPECT_NEAR(crate->GetCellGeom()->GetRadius(), 0.5f * std::sqrt(24.0f), 1e-4f);
}

// Keeps the crate's mass at scale 1, so the tests can state their expectations as multiples of it.
class SimpleScaleTest : public SimpleObjTest
{
protected:
    SimpleScaleTest()
    {
        crate = Make("crate");
        mass = crate->GetMass();
    }
    // Reads x alone, taking the scale as uniform. It needs a node, which the crate has through its
    // model.
    float NodeScale() const { return crate->GetPhysicBody()->GetNode()->GetScale().x; }

    TestSimple* crate = nullptr;
    float mass = 0;
};

TEST_F(SimpleScaleTest, DoublingWithTheMassGivesEightTimesTheMass)
{
    // A copy, since SetScale changes the primitives in place and a reference would follow them.
    const CVector sides = crate->GetPrimitives()[0].m_sizes;
    crate->SetScale(2, true);
    // Mass goes with volume: a ratio of 2 gives 2 x 2 x 2 = 8, so 8 becomes 64, while the z side
    // goes from 4 to 8.
    EXPECT_NEAR(crate->GetMass(), 8 * mass, 1e-3f);
    EXPECT_FLOAT_EQ(NodeScale(), 2.0f);
    EXPECT_FLOAT_EQ(crate->GetScale(), 2.0f);
    EXPECT_FLOAT_EQ(crate->GetPrimitives()[0].m_sizes.z, 2 * sides.z);
    dVector3 lengths;
    dGeomBoxGetLengths(Inner(crate->GetPhysicBody()->GetGeom(0)), lengths);
    // The ODE box has to grow along with the primitives, or the object would collide at its old
    // size.
    EXPECT_NEAR(lengths[2], 2 * sides.z, 1e-5);
    // Back to 1 without the mass: the sides halve, the mass stays.
    crate->SetScale(1, false);
    EXPECT_NEAR(crate->GetMass(), 8 * mass, 1e-3f);
    EXPECT_FLOAT_EQ(crate->GetPrimitives()[0].m_sizes.z, sides.z);
}

TEST_F(SimpleScaleTest, TheCurrentScaleChangesNothing)
{
    // Close enough to 1 to count as the current scale. EXPECT_FLOAT_EQ allows four units in the
    // last place and this value is eight away from 1, so the checks would notice if it were
    // applied.
    crate->SetScale(1.000001f, true);
    EXPECT_FLOAT_EQ(NodeScale(), 1.0f);
    EXPECT_FLOAT_EQ(crate->GetScale(), 1.0f);
    EXPECT_FLOAT_EQ(crate->GetMass(), mass);
}

TEST_F(SimpleScaleTest, ScalesThatAreNotPositiveNumbersAreRefused)
{
    // Starts from 2 and not 1, so that keeping the current scale can be told from falling back to
    // the default.
    crate->SetScale(2, true);
    // NaN compares false with everything and infinity is greater than zero, so a plain test for
    // values of zero or less would let both through.
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        SCOPED_TRACE(bad);
        test::KernelLog log;
        crate->SetScale(bad, true);
        AIParam value;
        value.SetFloat(bad);
        // The property is a second way to the same scale and has to refuse the same values as the
        // direct call.
        crate->SetPropertyById(SIMPLEPHYSICOBJ_PROPERTY_NODE_SCALE, value);
        EXPECT_TRUE(log.Contains("Error: invalid scale"));
        EXPECT_FLOAT_EQ(crate->GetScale(), 2.0f);
        EXPECT_FLOAT_EQ(NodeScale(), 2.0f);
        EXPECT_NEAR(crate->GetMass(), 8 * mass, 1e-3f);
        // The next valid scale is still a plain ratio.
    }
    // From 2 to 4 is again a ratio of 2, so the mass is 8 x 8 = 64 times the first. Had a refused
    // value been stored, the ratio would be taken from 0, NaN or infinity.
    crate->SetScale(4, true);
    EXPECT_NEAR(crate->GetMass(), 64 * mass, 1e-2f);
}

TEST_F(SimpleScaleTest, TheScalePropertyScalesTheMassAndTheLoadRestoresItWithout)
{
    AIParam two;
    two.SetFloat(2);
    crate->SetPropertyById(SIMPLEPHYSICOBJ_PROPERTY_NODE_SCALE, two);
    // Setting the property on an object with a node behaves like SetScale with the mass included.
    EXPECT_NEAR(crate->GetMass(), 8 * mass, 1e-3f);
    AIParam read;
    ASSERT_TRUE(crate->GetPropertyValueById(SIMPLEPHYSICOBJ_PROPERTY_NODE_SCALE, read));
    EXPECT_FLOAT_EQ(read.GetFloat(), 2.0f);

    // A loaded object gets its scale before it has a node: the second
    // post-load step makes the node and scales it, the mass as it is.
    ObjContainer& objects = *level->world.container;
    // Created through the container directly, so that the post-load steps have not run and the
    // body has no node yet; the test runs them itself below.
    TestSimple* loaded = dynamic_cast<TestSimple*>(objects.GetEntityByObjId(objects.CreateObjectWithBelong(
        level->prototypes.GetPrototypeId(CStr("crate")), CStr(""), -1, OBJ_DEFAULT_BELONG)));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetPhysicBody()->GetNode(), nullptr);
    loaded->SetPropertyById(SIMPLEPHYSICOBJ_PROPERTY_NODE_SCALE, two);
    // Without a node the property changes no mass: the scale waits for the second post-load step.
    // A loaded mass already includes the scale, and scaling it again would give eight times too
    // much.
    EXPECT_FLOAT_EQ(loaded->GetMass(), mass);
    loaded->RunPostLoadStep1();
    loaded->RunPostLoadStep2();
    ASSERT_NE(loaded->GetPhysicBody()->GetNode(), nullptr);
    EXPECT_FLOAT_EQ(loaded->GetPhysicBody()->GetNode()->GetScale().x, 2.0f);
    EXPECT_FLOAT_EQ(loaded->GetMass(), mass);
}

TEST_F(SimpleObjTest, TheMassPropertySetsTheBodysMass)
{
    TestSimple* cube = Make("cube");
    AIParam value;
    value.SetFloat(12);
    cube->SetPropertyById(SIMPLEPHYSICOBJ_PROPERTY_MASS, value);
    EXPECT_NEAR(cube->GetMass(), 12.0f, 1e-4f);
    AIParam read;
    // The default is the prototype's 5 and does not follow the 12 just set on the object.
    ASSERT_TRUE(cube->GetDefaultPropertyValueById(SIMPLEPHYSICOBJ_PROPERTY_MASS, read));
    EXPECT_FLOAT_EQ(read.GetFloat(), 5.0f);
    EXPECT_EQ(cube->GetPropertyId("NodeScale"), SIMPLEPHYSICOBJ_PROPERTY_NODE_SCALE);
    // "Pos" belongs to the base class and "NodeScale" to this one; both are found by name through
    // the same object.
    EXPECT_EQ(cube->GetPropertyId("Pos"), PHYSICOBJ_PROPERTY_POS);
}

TEST_F(SimpleObjTest, SettingUpTheBodyAgainKeepsItsMassAndANewMassStillReachesIt)
{
    TestSimple* cube = Make("cube");
    ASSERT_NE(cube, nullptr);
    dMass first;
    dBodyGetMass(cube->GetBody(), &first);
    // The load's first step sets the body up a second time.
    cube->RunPostLoadStep1();
    dMass again;
    dBodyGetMass(cube->GetBody(), &again);
    EXPECT_DOUBLE_EQ(first.mass, again.mass);
    // ODE keeps the inertia as a 3 x 4 matrix, so there are 12 entries, the padding column
    // included.
    for (int i = 0; i < 12; ++i)
        EXPECT_DOUBLE_EQ(first.I[i], again.I[i]) << i;
    // A changed mass reaches the body, its inertia scaled alike.
    for (float total : {12.0f, 12.0f, 3.0f})
    {
        AIParam value;
        value.SetFloat(total);
        cube->SetPropertyById(SIMPLEPHYSICOBJ_PROPERTY_MASS, value);
        dMass now;
        dBodyGetMass(cube->GetBody(), &now);
        EXPECT_NEAR(now.mass, total, 1e-4) << total;
        // With the shape unchanged, inertia is proportional to mass: going from 5 to 12 multiplies
        // it by 2.4. The comparison is with the first state each time, so an error carried over
        // from one round shows up.
        EXPECT_NEAR(now.I[0], first.I[0] * total / first.mass, 1e-4) << total;
    }
}

TEST_F(SimpleObjTest, TheDeadTimerRemovesTheObjectAfterItsTime)
{
    TestSimple* cube = Make("cube");
    // The timer is set in milliseconds while Update counts seconds: after two updates 0.5 s are
    // left, and the third brings it to exactly zero, which is enough for the removal.
    cube->SetDeadTimer(2500, false);
    cube->Update(1.0f, 0);
    cube->Update(1.0f, 0);
    EXPECT_FALSE(cube->IsRemoved());
    cube->Update(0.5f, 0);
    EXPECT_TRUE(cube->IsRemoved());
}

// The object's removal takes its body with it: the body is marked dead
// too, but only the object, which has an id, is announced as dead.
TEST_F(SimpleObjTest, RemovingTheObjectMarksItsBodyDeadAndAnnouncesOnlyTheObject)
{
    for (const char* prototype : {"cube", "ball"})
    {
        SCOPED_TRACE(prototype);
        TestSimple* object = Make(prototype);
        ASSERT_NE(nullptr, object);
        PhysicBody* body = object->GetPhysicBody();
        ASSERT_NE(nullptr, body);
        ASSERT_EQ(-1, body->GetId());
        // Set up after the object is made, so that creation adds nothing to the recorded messages.
        test::RecordingGameHost host;
        object->Remove();
        EXPECT_TRUE(object->IsRemoved());
        EXPECT_TRUE(body->IsDead());
        EXPECT_TRUE(body->IsRemoved());
        std::vector<int> announced;
        for (const auto& m : host.messages)
            if (m.type == APPMSG_OBJECT_DEAD)
                announced.push_back(m.p1);
        // The whole list is compared, so a second announcement, such as one for the body's id of
        // -1, would fail the test.
        EXPECT_EQ(std::vector<int>{object->GetId()}, announced);
    }
}

TEST_F(SimpleObjTest, WithTheVisibilityTestTheRemovalWaitsWhileTheNodeIsDrawn)
{
    TestSimple* crate = Make("crate");
    SgAnimatedModelNode* node = crate->GetPhysicBody()->GetNode();
    ASSERT_NE(node, nullptr);
    // The first update of 0.2 s already passes the 100 ms, so from then on only the visibility
    // holds the object back.
    crate->SetDeadTimer(100, true);
    // Drawn one frame ago still counts as on screen for the removal, although IsVisible says no at
    // that distance.
    node->m_drawnFrame = int32_t(FrameTimer().m_frameCount) - 1;
    crate->Update(0.2f, 0);
    crate->Update(0.2f, 0);
    EXPECT_FALSE(crate->IsRemoved());
    // Five frames without drawing are enough for the expired timer to remove the object at its
    // next update.
    node->m_drawnFrame = int32_t(FrameTimer().m_frameCount) - 5;
    crate->Update(0.2f, 0);
    EXPECT_TRUE(crate->IsRemoved());
}

TEST_F(SimpleObjTest, AForcedNodeActionRestartsTheOnePlaying)
{
    TestSimple* crate = Make("crate");
    SgAnimatedModelNode* node = crate->GetPhysicBody()->GetNode();
    ASSERT_NE(node, nullptr);
    // A marker value: if SetNodeAction leaves the property alone, 7 is read back.
    int32_t other = 7;
    node->SetPropertyRaw(ANODE_PROP_ACTION_ONLY, &other);
    // The node plays action 3.
    ModelSequence sequence;
    sequence.actionId = 3;
    AnimatedModelInstance state;
    state.m_static = false;
    state.m_sequence = &sequence;
    // The node takes its animation state as a raw pointer in a machine word, so the state and its
    // sequence must live as long as the node refers to them.
    intptr_t word = reinterpret_cast<intptr_t>(&state);
    node->SetPropertyRaw(1, &word);
    ASSERT_EQ(crate->GetPhysicBody()->GetCurrentAnimation(), 3);
    auto action = [&] {
        int32_t value = -1;
        node->GetPropertyRaw(ANODE_PROP_ACTION_ONLY, &value);
        return value;
    };
    // Action 3 is already playing, so without force the call is dropped and the marker stays; with
    // force it is set again.
    crate->SetNodeAction(3, false);
    EXPECT_EQ(action(), 7);
    crate->SetNodeAction(3, true);
    EXPECT_EQ(action(), 3);
    // The state is the test's: the node lets go of it first.
    intptr_t none = 0;
    node->SetPropertyRaw(1, &none);
}

TEST_F(SimpleObjTest, IsVisibleFollowsTheFrameCounter)
{
    EXPECT_FALSE(Make("cube")->IsVisible());  // no model, no node
    TestSimple* crate = Make("crate");
    SgAnimatedModelNode* node = crate->GetPhysicBody()->GetNode();
    node->m_drawnFrame = int32_t(FrameTimer().m_frameCount);
    EXPECT_TRUE(crate->IsVisible());
    // One frame behind is already not visible: the node must have been drawn in the current frame.
    node->m_drawnFrame = int32_t(FrameTimer().m_frameCount) - 1;
    EXPECT_FALSE(crate->IsVisible());
}

TEST_F(SimpleObjTest, TheRunTimeStateHoldsTheDeadTimerAndTheBody)
{
    TestSimple* crate = Make("crate");
    crate->SetDeadTimer(1500, true);
    crate->GetPhysicBody()->SetAnimAction(4, true);
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
    doc->AppendChild(element.get());
    ASSERT_TRUE(crate->SaveRuntimeToXML(doc.get(), element.get()));
    EXPECT_STREQ(element->GetAttribute("DeadTimeActive"), "1");
    // Set as 1500 ms but written in seconds with three decimals.
    EXPECT_STREQ(element->GetAttribute("DeadTimer"), "1.500");
    EXPECT_STREQ(element->GetAttribute("TestVisibility"), "1");
    // An empty node for FirstChild to fill with the child it finds; the body keeps its state in
    // that child element.
    ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_NONE, nullptr));
    ASSERT_TRUE(element->FirstChild(child.get(), "PhysicBody"));

    TestSimple* loaded = Make("crate");
    ASSERT_TRUE(loaded->LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_TRUE(loaded->IsDeadTimerActive());
    EXPECT_FLOAT_EQ(loaded->GetDeadTimer(), 1.5f);
    EXPECT_TRUE(loaded->GetTestVisibility());
    // The action was set on the first crate's body, so finding it here shows that the object
    // passes the load on to its body.
    EXPECT_EQ(loaded->GetPhysicBody()->GetAnimAction(), 4);

    // Without a running timer nothing of it is written.
    ref_ptr<XmlNode> quiet(doc->CreateNode(XML_NODE_ELEMENT, "Quiet"));
    doc->AppendChild(quiet.get());
    ASSERT_TRUE(Make("cube")->SaveRuntimeToXML(doc.get(), quiet.get()));
    // The attribute is missing altogether and not written as "0", so a reader has to take its
    // absence as no timer.
    EXPECT_EQ(quiet->GetAttribute("DeadTimeActive"), nullptr);
}

TEST_F(SimpleObjTest, TheFallingBoxScenario)
{
    // The scenario needs a 1 m box of mass 1 that also has a node to follow; "light" has the
    // crate's model for that and the default mass.
    TestSimple* box = Make("light");
    ASSERT_NE(box->GetPhysicBody()->GetNode(), nullptr);
    // 200 steps of 0.01 s make two seconds, in which the box has to pass the cell border at x 128,
    // 4 m from its start, and come to rest in height.
    const test::SimpleFallResult result = test::RunSimpleFallingBoxScenario(*level, box, 200);
    EXPECT_TRUE(result.nodeFollowed);
    EXPECT_TRUE(result.crossedCells);
    // The floor's top is at 0.5 and the box's half height is 0.5, so its centre rests at 1.0.
    EXPECT_NEAR(result.restingY, 1.0f, 0.05f);
    // Covers the whole path and not just its end: a position that rounds to another millimetre, or
    // a cell link that changes one step sooner, gives another value. Changes to the physics, the
    // step order or the mass set-up will show here.
    EXPECT_EQ(result.hash, 8572604738003123528u);
}

}  // namespace
