// The physical object's transforms, forces, properties, run-time XML and
// the position helpers, on real bodies of the physics world.
#include "PhysicTestSupport.h"

#include "Server/AIFrameTime.h"
#include "Server/IntersectionManager.h"
#include "core/Xml.h"
#include "core/ref_ptr.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unistd.h>
#include <string>

namespace {

// Checks that a physical object's origin, rotation, forces, properties and saved state stay
// consistent with the ODE body beneath it. A test creates objects from the prototypes of a physics
// level, acts on them through the object's own methods, then compares the result with the object's
// getters, the raw body or geom, the saved XML attributes or the kernel log. The helpers compare
// vectors by component and rotations regardless of quaternion sign. The XML tests extend the same
// fixture with a document in which saved elements are built and read back. The level and the frame
// time are shared surroundings, so a test that changes the frame time has to put it back.
const float kPi = 3.14159265f;

// The tolerance is absolute and applies to each component separately. A NaN in the actual vector
// fails too, because no comparison with NaN holds, so the refusal tests can rely on this helper.
void ExpectNear(const CVector& expected, const CVector& actual, float tolerance = 1e-4f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Rotations equal up to the sign of the whole quaternion.
void ExpectSameRotation(const Quaternion& expected, const Quaternion& actual)
{
    // For unit quaternions the dot product is the cosine of half the angle between the rotations.
    // The cosine is flat near 1, so a tolerance of 1e-4 still admits about 0.028 radians, or 1.6
    // degrees.
    const float dot = QuaternionDot(expected, actual);
    EXPECT_NEAR(1.0f, std::fabs(dot), 1e-4f) << actual.x << " " << actual.y << " " << actual.z << " " << actual.w;
}

// Builds the unit quaternion from the half angle, in the order x, y, z, w. A quarter turn gives
// about (0, 0.707, 0, 0.707) and carries the forward axis +Z onto +X.
Quaternion AboutY(float angle)
{
    return Quaternion(0, std::sin(angle / 2), 0, std::cos(angle / 2));
}

// Reads the position from ODE itself, which is the mass centre, while the object's GetPosition
// gives the origin. Comparing the two is what makes the mass centre offset visible.
CVector BodyPosition(const PhysicObj* object)
{
    const dReal* p = dBodyGetPosition(object->GetBody());
    return CVector(float(p[0]), float(p[1]), float(p[2]));
}

class PhysicObjTest : public ::testing::Test
{
protected:
    // GoogleTest constructs a new fixture for each test, so worlds, prototypes and objects do not
    // carry over. The level's destructor removes the objects, so tests do not delete what Create
    // returns.
    test::PhysicsLevel level;
};

TEST_F(PhysicObjTest, TheOriginIsTheBodyLessTheTurnedOffset)
{
    test::TestPhysic* object = level.Create<test::TestPhysic>("plain");
    ASSERT_NE(nullptr, object);
    object->SetPosition(CVector(10, 2, 30));
    ExpectNear(CVector(10, 2, 30), BodyPosition(object));

    object->SetMassCenterOffset(CVector(0, 0, 2));
    // The origin stays; the body moved to the mass centre.
    ExpectNear(CVector(10, 2, 30), object->GetPosition());
    // The offset is given in the object's own axes, which are still the world's here: 30 + 2 = 32
    // along Z.
    ExpectNear(CVector(10, 2, 32), BodyPosition(object));

    // With the identity rotation the origin is body − offset; turning keeps
    // the origin and swings the body round it.
    object->SetRotationImpl(AboutY(kPi / 2));
    ExpectNear(CVector(10, 2, 30), object->GetPosition());
    // The quarter turn about Y carries the local offset (0, 0, 2) to (2, 0, 0), so the body stands
    // at 10 + 2 = 12 along X.
    ExpectNear(CVector(12, 2, 30), BodyPosition(object));
    // Moves the body without telling the object. The origin must still follow, since it is worked
    // out from the body: (0, 0, 0) less the turned offset (2, 0, 0) is (-2, 0, 0).
    OdeLayer::dBodySetPosition(object->GetBody(), 0, 0, 0);
    ExpectNear(CVector(-2, 0, 0), object->GetPosition());
}

TEST_F(PhysicObjTest, SetDirectionTurnsForwardOntoTheDirection)
{
    // The row facing straight back is the special case: a half turn about any level axis would
    // reach -Z, and the expected one is about Y, which keeps the object upright.
    struct Row
    {
        CVector direction;
        Quaternion expected;
    } rows[] = {
        {CVector(0, 0, 1), Quaternion()},
        {CVector(1, 0, 0), AboutY(kPi / 2)},
        {CVector(0, 0, -3), AboutY(kPi)},
        // A long vector is normalised first: a quarter turn down about X.
        {CVector(0, -5, 0), Quaternion(std::sin(kPi / 4), 0, 0, std::cos(kPi / 4))},
    };
    test::TestPhysic* object = level.Create<test::TestPhysic>("plain");
    for (const Row& row : rows)
    {
        // Starts each row from the same tilted rotation, so the result must depend on the
        // direction alone and not on the turn before it.
        object->SetRotation(Quaternion(0.3f, 0.1f, 0.2f, 0.9f));
        object->SetDirection(row.direction);
        ExpectSameRotation(row.expected, object->GetRotation());
        // The getter returns a unit vector, so the row's direction is scaled to length 1 first:
        // (0, -5, 0) becomes (0, -1, 0).
        ExpectNear(row.direction * (1.0f / row.direction.Length()), object->GetDirection());
    }
    // A zero or non-finite vector leaves the rotation as it is.
    const Quaternion before = AboutY(0.7f);
    object->SetRotation(before);
    // A zero vector has no direction, and normalising it would divide by zero and spoil the body's
    // rotation.
    object->SetDirection(CVector(0, 0, 0));
    ExpectSameRotation(before, object->GetRotation());
    object->SetDirection(CVector(NAN, 0, 1));
    ExpectSameRotation(before, object->GetRotation());
}

TEST_F(PhysicObjTest, DirectionAndUpRotateAndLocalPointsFollow)
{
    test::TestPhysic* object = level.Create<test::TestPhysic>("plain");
    object->SetPosition(CVector(1, 2, 3));
    object->SetDirectionAndUp(CVector(1, 0, 0), CVector(0, 1, 0));
    ExpectSameRotation(AboutY(kPi / 2), object->GetRotation());
    ExpectNear(CVector(1, 2, 3), object->GetPosition());
    // A point ahead of the object lies along its direction.
    ExpectNear(CVector(3, 2, 3), object->LocalToWorld(CVector(0, 0, 2)));
    // After the quarter turn the local X axis points along world -Z, so one unit along it takes Z
    // from 3 to 2.
    ExpectNear(CVector(1, 2, 2), object->LocalToWorld(CVector(1, 0, 0)));

    // Rotate multiplies on the right, so the turn is about the object's own
    // X axis: the forward axis tips down.
    object->Rotate(Quaternion(std::sin(kPi / 4), 0, 0, std::cos(kPi / 4)));
    // The local turn takes +Z to -Y, and the earlier turn about Y leaves -Y where it is.
    // Multiplied on the left, the turn would be about world X and leave the forward axis at (1, 0,
    // 0).
    ExpectNear(CVector(0, -1, 0), object->GetDirection());
}

TEST_F(PhysicObjTest, MassCentreOffsetMovesTheTransformsInnerGeoms)
{
    test::TestPhysic* object = level.Create<test::TestPhysic>("plain");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // Neither geom is put in a space, so no space will destroy them and the test has to do it at
    // the end. The inner geom's position is relative to the transform, which follows the body.
    dGeomID transform = dCreateGeomTransform(nullptr);
    dGeomID inner = dCreateSphere(nullptr, 1);
    dGeomTransformSetGeom(transform, inner);
#pragma GCC diagnostic pop
    OdeLayer::dGeomSetPosition(inner, 0, 1, 0);
    OdeLayer::dGeomSetBody(transform, object->GetBody());
    object->SetPosition(CVector(5, 0, 5));
    object->SetMassCenterOffset(CVector(0, 0.5f, 0));
    // The inner geom keeps its place on the object: 1 above the origin is
    // 0.5 above the mass centre.
    EXPECT_NEAR(0.5, dGeomGetPosition(inner)[1], 1e-6);
    // A new offset replaces the former one and is not added to it: the inner geom's height goes
    // back from 0.5 to 1, and its X becomes 0 - 1 = -1.
    object->SetMassCenterOffset(CVector(1, 0, 0));
    EXPECT_NEAR(-1.0, dGeomGetPosition(inner)[0], 1e-6);
    EXPECT_NEAR(1.0, dGeomGetPosition(inner)[1], 1e-6);
    ExpectNear(CVector(5, 0, 5), object->GetPosition());
    // An ODE transform does not destroy its inner geom unless its cleanup mode is switched on, so
    // both are destroyed here.
    OdeLayer::dGeomDestroy(transform);
    OdeLayer::dGeomDestroy(inner);
}

// An impulse becomes a force by division by the frame time: 1 / 0.002 = 500 and 1 / 0.5 = 2. At
// exactly 0.001 nothing is applied, so the limit itself is excluded, and a zero frame never
// reaches the division.
TEST_F(PhysicObjTest, ImpulsesNeedAFrameTimeAboveOneMillisecond)
{
    test::TestPhysic* object = level.Create<test::TestPhysic>("plain");
    struct Row
    {
        float frame;
        float expectedForceX;
    } rows[] = {{0.0f, 0}, {0.001f, 0}, {0.002f, 500}, {0.5f, 2}};
    for (const Row& row : rows)
    {
        AIFrameTime::Set(row.frame, 0);
        // ODE adds forces up until the world is stepped, and no step happens here, so the force is
        // cleared to keep one row out of the next.
        object->SetForce(CVector(0, 0, 0));
        object->AddImpulse(CVector(1, 0, 0));
        EXPECT_NEAR(row.expectedForceX, dBodyGetForce(object->GetBody())[0], 1e-3) << row.frame;
    }
    // The frame time is set through a static call and outlives the fixture, so it is put back to
    // zero for later tests.
    AIFrameTime::Set(0, 0);
}

TEST_F(PhysicObjTest, PropertiesFourFiveAndFortyFive)
{
    test::TestPhysic* object = level.Create<test::TestPhysic>("plain");
    EXPECT_EQ(PHYSICOBJ_PROPERTY_POS, object->GetPropertyId("pos"));
    EXPECT_EQ(PHYSICOBJ_PROPERTY_SKIN, object->GetPropertyId("Skin"));
    AIParam text;
    // The position arrives as text and the setter has to parse it into a vector, as it does for
    // values read from a file.
    text.SetString(CStr("1 2 3"));
    EXPECT_TRUE(object->SetPropertyById(PHYSICOBJ_PROPERTY_POS, text));
    ExpectNear(CVector(1, 2, 3), object->GetPosition());
    AIParam rotation;
    rotation.SetQuaternion(AboutY(kPi / 2));
    EXPECT_TRUE(object->SetPropertyById(PHYSICOBJ_PROPERTY_ROT, rotation));
    ExpectSameRotation(AboutY(kPi / 2), object->GetPropertyById(PHYSICOBJ_PROPERTY_ROT).GetQuaternion());
    AIParam skin;
    // The skin goes in as a float and comes back with the type AIPARAM_ID, so callers cannot
    // expect to read the type they wrote.
    skin.SetFloat(3);
    EXPECT_TRUE(object->SetPropertyById(PHYSICOBJ_PROPERTY_SKIN, skin));
    AIParam value = object->GetPropertyById(PHYSICOBJ_PROPERTY_SKIN);
    EXPECT_EQ(AIPARAM_ID, value.GetType());
    EXPECT_EQ(3, value.AsInt());
    EXPECT_EQ(3, object->GetSkin());
}

TEST_F(PhysicObjTest, ARotationThatCannotBeNormalisedIsRefusedAndKeepsTheOldOne)
{
    test::TestPhysic* object = level.Create<test::TestPhysic>("plain");
    object->SetPosition(CVector(1, 2, 3));
    object->SetRotation(AboutY(kPi / 2));
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    // The cases are zero length, NaN, infinity, whose division would give NaN, and a length that
    // is finite and not zero but too small. The last one means a test for exactly zero would not
    // be enough.
    const Quaternion bad[] = {Quaternion(0, 0, 0, 0), Quaternion(nan, 0, 0, 1), Quaternion(0, inf, 0, 1),
                              Quaternion(1e-9f, 0, 0, 0)};
    for (const Quaternion& q : bad)
    {
        // A new log for each value keeps the message of an earlier one from satisfying the check.
        test::KernelLog log;
        AIParam rotation;
        rotation.SetQuaternion(q);
        // The setter returns true even though the rotation is refused, so its result does not tell
        // whether the value was taken. The log line does.
        EXPECT_TRUE(object->SetPropertyById(PHYSICOBJ_PROPERTY_ROT, rotation));
        ExpectSameRotation(AboutY(kPi / 2), object->GetRotation());
        ExpectNear(CVector(1, 2, 3), object->GetPosition());
        EXPECT_TRUE(log.Contains("cannot be normalised")) << q.x << " " << q.y << " " << q.z << " " << q.w;
    }
    // As a saved text, the way a level or a save reaches it.
    AIParam text;
    text.SetString(CStr("0 0 0 0"));
    EXPECT_TRUE(object->SetPropertyById(PHYSICOBJ_PROPERTY_ROT, text));
    ExpectSameRotation(AboutY(kPi / 2), object->GetRotation());
}

// Adds a document to the physics level. Each call of Element appends another element to it, so one
// test can save into one and load from a second, bare one.
class PhysicObjXmlTest : public PhysicObjTest
{
protected:
    PhysicObjXmlTest() : doc(g_Kernel->NewXmlDocument()) {}
    ref_ptr<XmlNode> Element()
    {
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Runtime"));
        doc->AppendChild(element.get());
        return element;
    }
    static std::string Attribute(XmlNode* element, const char* name)
    {
        const char* value = element->GetAttribute(name);
        return value ? value : "<none>";
    }
    ref_ptr<XmlDocument> doc;
};

TEST_F(PhysicObjXmlTest, ARestingObjectWritesNoVelocitiesAndNoSkinZero)
{
    test::TestPhysic* object = level.Create<test::TestPhysic>("plain");
    // The velocity is small but not zero, so this checks that slow drift counts as rest and is
    // left out, not merely that zeros are.
    object->SetLinearVelocity(CVector(0.05f, 0, 0));
    ref_ptr<XmlNode> element = Element();
    ASSERT_TRUE(object->SaveRuntimeToXML(doc.get(), element.get()));
    EXPECT_EQ("<none>", Attribute(element.get(), "LinearVelocity"));
    EXPECT_EQ("<none>", Attribute(element.get(), "AngularVelocity"));
    EXPECT_EQ("<none>", Attribute(element.get(), "SkinNumber"));
    EXPECT_EQ("<none>", Attribute(element.get(), "IsAutoDisabling"));
}

TEST_F(PhysicObjXmlTest, WhatIsSavedLoadsBackIntoAnotherObject)
{
    test::TestPhysic* object = level.Create<test::TestPhysic>("plain");
    object->SetLinearVelocity(CVector(1, 2, 3));
    object->SetAngularVelocityImpl(CVector(0, 0.5f, 0));
    // The arguments are the flag, the linear threshold, the angular threshold and the idle steps.
    // The two thresholds differ so that a swap between them would show.
    object->SetAutoDisable(true, 0.25f, 0.5f, 7);
    object->SetSkin(2);
    ref_ptr<XmlNode> element = Element();
    ASSERT_TRUE(object->SaveRuntimeToXML(doc.get(), element.get()));
    EXPECT_EQ("1.000 2.000 3.000", Attribute(element.get(), "LinearVelocity"));
    EXPECT_EQ("1", Attribute(element.get(), "IsAutoDisabling"));
    // The thresholds themselves, not the squares the body keeps.
    EXPECT_EQ("0.250", Attribute(element.get(), "AutoDisableLinearThreshold"));
    EXPECT_EQ("7", Attribute(element.get(), "AutoDisableSteps"));
    EXPECT_EQ("2", Attribute(element.get(), "SkinNumber"));

    // Loads into a new object, so that the values found on it can have come from the XML and not
    // from the calls above.
    test::TestPhysic* copy = level.Create<test::TestPhysic>("plain");
    ASSERT_TRUE(copy->LoadRuntimeFromXML(doc.get(), element.get()));
    ExpectNear(CVector(1, 2, 3), copy->GetLinearVelocity());
    ExpectNear(CVector(0, 0.5f, 0), copy->GetAngularVelocityImpl());
    EXPECT_EQ(1, OdeLayer::dBodyGetAutoDisableFlag(copy->GetBody()));
    EXPECT_NEAR(0.5, OdeLayer::dBodyGetAutoDisableAngularThreshold(copy->GetBody()), 1e-6);
    EXPECT_EQ(7, OdeLayer::dBodyGetAutoDisableSteps(copy->GetBody()));
    // With an idle time of zero, ODE puts the body to sleep by the number of idle steps alone.
    EXPECT_EQ(0, OdeLayer::dBodyGetAutoDisableTime(copy->GetBody()));
    EXPECT_EQ(2, copy->GetSkin());
}

// A rotation is saved as text to three decimals and the body makes what it
// reads a unit quaternion again: that must not move any decimal, or a game
// loaded and saved at once writes another file.
TEST_F(PhysicObjXmlTest, ARotationReadFromItsTextSavesTheSameText)
{
    // A value read back lies on an exact thousandth, so its text changes when normalising moves a
    // component by more than about half of that. For example, 0.8 divided by a length of 1.0007 is
    // 0.7994 and would be written as 0.799.
    test::TestPhysic* object = level.Create<test::TestPhysic>("plain");
    int changed = 0;
    std::string first;
    for (int i = 0; i < 2000; ++i)
    {
        // The four components run at unrelated rates, which spreads the samples over many
        // rotations and signs, yet the sequence is the same on each run and a failure can be
        // repeated.
        Quaternion q(std::sin(i * 0.37f), std::cos(i * 1.13f), std::sin(i * 2.71f + 1.0f), std::cos(i * 0.59f + 2.0f));
        q.Normalize();
        object->SetRotation(q);
        const CStr text = object->GetPropertyById(PHYSICOBJ_PROPERTY_ROT).ToString();
        AIParam read;
        read.SetString(text);
        ASSERT_TRUE(object->SetPropertyById(PHYSICOBJ_PROPERTY_ROT, read));
        const CStr again = object->GetPropertyById(PHYSICOBJ_PROPERTY_ROT).ToString();
        // Compares with the original rotation as well, since two equal texts could both describe a
        // wrong one.
        ExpectSameRotation(q, object->GetRotation());
        if (again != text)
        {
            // Counts each mismatch but keeps the text of the first, so a failure gives one
            // readable message instead of up to 2000.
            if (!changed++)
                first = std::string(text.c_str()) + " came back as " + again.c_str();
        }
    }
    EXPECT_EQ(0, changed) << "the first: " << first;
}

TEST_F(PhysicObjXmlTest, AutoDisablingWithoutThresholdsTakesTheDefaults)
{
    test::TestPhysic* object = level.Create<test::TestPhysic>("plain");
    ref_ptr<XmlNode> element = Element();
    // The loader accepts "yes" as true, although saving writes "1".
    element->SetAttribute("IsAutoDisabling", "yes");
    ASSERT_TRUE(object->LoadRuntimeFromXML(doc.get(), element.get()));
    dBodyID body = object->GetBody();
    EXPECT_EQ(1, OdeLayer::dBodyGetAutoDisableFlag(body));
    EXPECT_NEAR(0.1, OdeLayer::dBodyGetAutoDisableLinearThreshold(body), 1e-6);
    EXPECT_NEAR(0.1, OdeLayer::dBodyGetAutoDisableAngularThreshold(body), 1e-6);
    EXPECT_EQ(5, OdeLayer::dBodyGetAutoDisableSteps(body));
    // Without the attribute the flag goes off again.
    ref_ptr<XmlNode> bare = Element();
    // Loads into the same object while its flag is still on, so a missing attribute must mean off
    // and not unchanged. This matches saving, which leaves the attribute out for a body that does
    // not auto-disable.
    ASSERT_TRUE(object->LoadRuntimeFromXML(doc.get(), bare.get()));
    EXPECT_EQ(0, OdeLayer::dBodyGetAutoDisableFlag(body));
}

// A velocity or threshold that is no finite number would put NaN into the
// physics world; a step count or skin outside its range means nothing. Each
// is refused with its line, and the object keeps what it had.
TEST_F(PhysicObjXmlTest, RunTimeKeysOutOfTheirRuleAreRefused)
{
    // The long numbers catch silent narrowing. 4294967297 is 2^32 + 1 and would wrap to a
    // plausible step count of 1 in 32 bits, and 99999999999 would wrap to the positive number
    // 1215752191.
    struct Row
    {
        const char* key;
        const char* value;
    } rows[] = {
        {"LinearVelocity", "1 nan 3"},        {"AngularVelocity", "inf 0 0"},
        {"AutoDisableLinearThreshold", "nan"}, {"AutoDisableAngularThreshold", "-inf"},
        {"AutoDisableSteps", "-1"},            {"AutoDisableSteps", "4294967297"},
        {"SkinNumber", "-2"},                  {"SkinNumber", "99999999999"},
    };
    for (const Row& row : rows)
    {
        // A new object for each row gives each key the same starting state, so a value let through
        // by one row cannot hide in the next.
        test::TestPhysic* object = level.Create<test::TestPhysic>("plain");
        object->SetLinearVelocity(CVector(1, 2, 3));
        object->SetAngularVelocityImpl(CVector(0, 0.5f, 0));
        object->SetSkin(2);
        ref_ptr<XmlNode> element = Element();
        // Auto-disabling is switched on so that the threshold and step keys have an effect to
        // check. It also makes the keys a row does not set take their defaults.
        element->SetAttribute("IsAutoDisabling", "1");
        element->SetAttribute(row.key, row.value);
        test::KernelLog log;
        // Loading succeeds as a whole although one key is refused, so a bad value costs that key
        // and not the rest of the object's state.
        ASSERT_TRUE(object->LoadRuntimeFromXML(doc.get(), element.get()));
        EXPECT_TRUE(log.Contains(std::string("Warning: PhysicObj: key '") + row.key + "' value '" + row.value + "'"))
            << row.key << "=" << row.value;
        ExpectNear(CVector(1, 2, 3), object->GetLinearVelocity());
        ExpectNear(CVector(0, 0.5f, 0), object->GetAngularVelocityImpl());
        dBodyID body = object->GetBody();
        // A refused threshold or step count ends up like an absent one, at the defaults 0.1, 0.1
        // and 5.
        EXPECT_NEAR(0.1, OdeLayer::dBodyGetAutoDisableLinearThreshold(body), 1e-6) << row.key;
        EXPECT_NEAR(0.1, OdeLayer::dBodyGetAutoDisableAngularThreshold(body), 1e-6) << row.key;
        EXPECT_EQ(5, OdeLayer::dBodyGetAutoDisableSteps(body)) << row.key;
        EXPECT_EQ(2, object->GetSkin()) << row.key;
    }
}

// A position that is no finite number would reach the physics world and
// the scene's cells; the object stays where it is.
TEST_F(PhysicObjTest, APositionThatIsNoFiniteNumberIsRefusedAndKeepsTheOldOne)
{
    test::TestPhysic* object = level.Create<test::TestPhysic>("plain");
    object->SetPosition(CVector(1, 2, 3));
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    // Each value spoils a different axis, so a check of a single component would not pass.
    // Negative infinity is among them.
    for (const CVector& p : {CVector(nan, 0, 0), CVector(0, inf, 0), CVector(0, 0, -inf)})
    {
        test::KernelLog log;
        object->SetPositionImpl(p);
        ExpectNear(CVector(1, 2, 3), object->GetPosition());
        EXPECT_TRUE(log.Contains("is not finite")) << p.x << " " << p.y << " " << p.z;
    }
}

TEST_F(PhysicObjXmlTest, TheDumpNamesTheSpaceByItsWholePointer)
{
    GeomObj* box = level.CreateBox(CVector(1, 1, 1), 5, CVector(1, 2, 3));
    ref_ptr<XmlNode> node = Element();
    box->DumpPhysicInfo(doc.get(), node.get());
    char expected[64];
    // The expected text is made with the same "%p" format, so a dump that cut the pointer to 32
    // bits would differ on a 64-bit build.
    std::snprintf(expected, sizeof expected, "%p", static_cast<void*>(box->GetSpace()));
    EXPECT_EQ(expected, Attribute(node.get(), "Space"));
    EXPECT_EQ("GeomObj", Attribute(node.get(), "ClassName"));
    EXPECT_EQ("box", Attribute(node.get(), "Prototype"));
    EXPECT_EQ("1", Attribute(node.get(), "SpaceEnabled"));
    // An empty node serves as the holder that FirstChild fills with the "Body" child.
    ref_ptr<XmlNode> body(doc->CreateNode(XML_NODE_NONE, nullptr));
    ASSERT_TRUE(node->FirstChild(body.get(), "Body"));
    EXPECT_EQ("5.000", Attribute(body.get(), "Mass"));
    EXPECT_EQ("1.000 2.000 3.000", Attribute(body.get(), "Pos"));
}

// The container's dump file reaches a real physical object, not only the
// object's own call.
TEST_F(PhysicObjXmlTest, TheContainersDumpFileHoldsThePhysicalObjects)
{
    GeomObj* box = level.CreateBox(CVector(1, 1, 1), 5, CVector(1, 2, 3));
    test::TempDir dir;
    char previous[4096];
    ASSERT_NE(nullptr, getcwd(previous, sizeof previous));
    // The dump is given a bare file name and lands in the working directory, so the test moves
    // into the temporary one first.
    ASSERT_EQ(0, chdir(dir.path().c_str()));
    level.world.container->DumpPhysicInfo("physics.xml");
    // Goes back before the checks and before the temporary directory's object is destroyed, so
    // later tests do not run from a directory that is gone.
    ASSERT_EQ(0, chdir(previous));
    char space[64];
    std::snprintf(space, sizeof space, "%p", static_cast<void*>(box->GetSpace()));
    const std::string text = test::ReadFile(dir.file("physics.xml"));
    EXPECT_NE(std::string::npos, text.find("GeomObj")) << text;
    // The space's pointer ties the text to this very box, where the class name alone could come
    // from another object.
    EXPECT_NE(std::string::npos, text.find(space)) << text;
    EXPECT_NE(std::string::npos, text.find("1.000 2.000 3.000")) << text;
}

TEST_F(PhysicObjTest, LookAndIntersectionSpheresFollowThePrototype)
{
    test::TestPhysic* object = level.Create<test::TestPhysic>("physic");
    ASSERT_NE(nullptr, object->GetLookGeom());
    EXPECT_FLOAT_EQ(5.0f, object->GetLookGeom()->GetRadius());
    EXPECT_EQ(GetQueryCollisionSpace(), object->GetLookGeom()->GetSpace());
    // The sphere's geom is attached to the object's body, so it moves with the object without
    // being placed each frame.
    EXPECT_EQ(object->GetBody(), dGeomGetBody(object->GetLookGeom()->GetGeom()));
    EXPECT_EQ(1u, object->GetLookGeom()->m_classes.count(PhysicObj::GetStaticClass()));
    // The intersection proxy came with the post-load step, its sphere made
    // in the query space by the world's sphere maker.
    GeomUserData* proxy = object->GetIntersection();
    ASSERT_NE(nullptr, proxy);
    EXPECT_EQ(object->GetId(), proxy->m_ownerId);
    EXPECT_FLOAT_EQ(2.0f, proxy->GetRadius());
    EXPECT_EQ(GetQueryCollisionSpace(), proxy->m_sphere->GetSpace());
    // The proxy can be reached from the geom itself, which is how code that is handed a bare geom
    // finds the owner's id.
    EXPECT_EQ(proxy, OdeLayer::dGeomGetProxy(proxy->m_sphere->GetGeom()));

    // This prototype sets neither radius, and so no sphere is made. Callers must expect null from
    // both getters.
    test::TestPhysic* plain = level.Create<test::TestPhysic>("plain");
    EXPECT_EQ(nullptr, plain->GetLookGeom());
    EXPECT_EQ(nullptr, plain->GetIntersection());
}

TEST_F(PhysicObjTest, QuerySpheresTakeTheirBitsFromTheKind)
{
    // The requested radius 0.05 is below the smallest allowed and is raised to 0.1.
    QuerySphereGeom* active = CreateSphereGeom(1, nullptr, 0.05f);
    QuerySphereGeom* passive = CreateSphereGeom(0, nullptr, 3);
    ASSERT_NE(nullptr, active);
    EXPECT_FLOAT_EQ(0.1f, active->GetRadius());
    // ODE tests a pair when the category bits of one meet the collide bits of the other. Active
    // against passive gives 1 & 1, while two active or two passive spheres give 0, so spheres of
    // one kind ignore each other.
    EXPECT_EQ(0u, dGeomGetCategoryBits(active->GetGeom()));
    EXPECT_EQ(1u, dGeomGetCollideBits(active->GetGeom()));
    EXPECT_EQ(1u, dGeomGetCategoryBits(passive->GetGeom()));
    EXPECT_EQ(0u, dGeomGetCollideBits(passive->GetGeom()));
    EXPECT_EQ(GetQueryCollisionSpace(), passive->GetSpace());
    // The caller owns these spheres and deletes them while the level, and with it the query space,
    // still exists.
    delete active;
    delete passive;
}

TEST_F(PhysicObjTest, SortingPutsTheNearestFirstAndDeadIdsLast)
{
    PhysicObj* far = level.Create("plain");
    PhysicObj* near = level.Create("plain");
    PhysicObj* middle = level.Create("plain");
    PhysicObj* gone = level.Create("plain");
    far->SetPosition(CVector(100, 0, 0));
    near->SetPosition(CVector(1, 0, 0));
    middle->SetPosition(CVector(0, 0, 10));
    const int goneId = gone->GetId();
    gone->Remove();
    // Carries out the removal, so that the kept id no longer leads to an object when the sort
    // looks it up.
    level.world.container->ProcessQueues();
    const int thing = level.Create<Obj>("thing")->GetId();
    int ids[] = {-1, far->GetId(), goneId, near->GetId(), thing, middle->GetId()};
    SortObjectIdsByDistance(ids, 6, CVector(0, 0, 0));
    // The distances are 1, 10 and 100. The entries without a physical object follow in the order
    // they had in the input: -1, the removed id, then the object without physics.
    const int expected[] = {near->GetId(), middle->GetId(), far->GetId(), -1, goneId, thing};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], ids[i]) << i;
}

TEST_F(PhysicObjTest, PositionHelpersAnswerForAnyObject)
{
    PhysicObj* object = level.Create("plain");
    object->SetPosition(CVector(4, 5, 6));
    object->SetLinearVelocity(CVector(1, 0, 0));
    object->SetDirection(CVector(1, 0, 0));
    ExpectNear(CVector(4, 5, 6), GetObjectPosition(object));
    // No mass centre offset is set, so the mass centre and the origin coincide.
    ExpectNear(CVector(4, 5, 6), GetObjectMassCenter(object));
    ExpectNear(CVector(1, 0, 0), GetObjectLinearVelocity(object));
    ExpectNear(CVector(1, 0, 0), GetObjectDirection(object));
    Obj* thing = level.Create<Obj>("thing");
    // An object without physics gets neutral answers: the zero position and the forward axis +Z. A
    // null object is accepted too and gives a zero velocity.
    ExpectNear(CVector(0, 0, 0), GetObjectPosition(thing));
    ExpectNear(CVector(0, 0, 1), GetObjectDirection(thing));
    ExpectNear(CVector(0, 0, 0), GetObjectLinearVelocity(nullptr));
}

TEST_F(PhysicObjTest, NeitherCreatedByNameNorCloned)
{
    // The recorder must exist before the calls, since they assert and then return null. It keeps
    // the asserted text for the checks below.
    test::AssertRecorder asserts;
    EXPECT_EQ(nullptr, PhysicObj::GetStaticClass()->CreateObject());
    EXPECT_EQ(nullptr, GeomObj::GetStaticClass()->CreateObject());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be created directly\""));
    EXPECT_EQ(nullptr, level.Create("plain")->Clone());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be cloned\""));
}

}  // namespace
