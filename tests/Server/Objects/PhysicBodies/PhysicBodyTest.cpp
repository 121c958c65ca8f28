// Physic bodies: prototypes, geoms from records, the transforms of body and
// model, owners, the moved-callback and a body that falls under physics.
#include "BodyTestSupport.h"
#include "../Base/CompositeTestSupport.h"

#include "Server/Objects/PhysicBodies/BoxyBody.h"
#include "Server/Objects/PhysicBodies/PhysicBodyPrototypeInfo.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "core/GeomBox.h"
#include "core/GeomCCylinder.h"
#include "core/GeomSphere.h"
#include "core/GeomTriMesh.h"
#include "scene/SgAnimatedModelNode.h"
#include "core/DataSources.h"
#include "support/FileFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using test::BodyOwner;
using test::PlainBody;

void ExpectNear(const CVector& expected, const CVector& actual, float tolerance = 1e-4f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// The same rotation (q and -q are one).
void ExpectSameRotation(const Quaternion& expected, const Quaternion& actual)
{
    EXPECT_NEAR(1.0f, std::fabs(QuaternionDot(expected, actual)), 1e-4f)
        << actual.x << " " << actual.y << " " << actual.z << " " << actual.w;
}

Quaternion Turn(const CVector& axis, float angle)
{
    Quaternion q;
    q.FromAxisAngle(axis, angle);
    return q;
}

// ---- prototypes

// A compound part's class record names the real class as its base; the
// base itself is not registered.
rtClass* CompoundBase()
{
    static rtClass record = {"CompoundVehiclePart", 0, nullptr, &PhysicBody::GetStaticClass, -1, nullptr, 0};
    return &record;
}

rtClass* TestCompoundClass()
{
    static rtClass record = {"TestCompoundPart", 0, nullptr, &CompoundBase, -1, nullptr, 0};
    return &record;
}

class TestBodyInfo : public PhysicBodyPrototypeInfo
{
public:
    Obj* CreateObject() override { return new PlainBody(this); }
};

PrototypeInfo* CreateBodyInfo(const CStr& className)
{
    return className == "PlainBody" || className == "TestCompoundPart" ? new TestBodyInfo : nullptr;
}

class BodyPrototypeTest : public test::ModelSceneTest
{
protected:
    BodyPrototypeTest() : ModelSceneTest(false), m_dir(PV_TEST_DATA)
    {
        g_Kernel->GetDataSources()->AddDirectory("physics", "*.*", true);
        for (rtClass* record : {PlainBody::GetStaticClass(), TestCompoundClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        m_previous = PrototypeManager::SetInfoFactory(CreateBodyInfo);
        AnimatedModel& crate = AddModel("crate");
        CollisionPrimitive box;
        box.size = CVector(1, 2, 3);
        box.position = CVector(0, 1, 0);
        crate.m_collisionPrimitives = {box};
        crate.m_collisionVertices = {CVector(0, 0, 0), CVector(1, 0, 0), CVector(0, 1, 0)};
        CollisionTriangle triangle;
        triangle.v[0] = 0;
        triangle.v[1] = 1;
        triangle.v[2] = 2;
        crate.m_collisionTriangles = {triangle};
    }
    ~BodyPrototypeTest() override
    {
        g_Kernel->GetDataSources()->ForgetDirectory("physics");
        PrototypeManager::SetInfoFactory(m_previous);
    }

    PhysicBodyPrototypeInfo* Info(const char* name)
    {
        return dynamic_cast<PhysicBodyPrototypeInfo*>(manager.FindPrototypeInfo(CStr(name)));
    }

    test::WorkingDir m_dir;
    PrototypeManager manager;

private:
    PrototypeManager::InfoFactory m_previous = nullptr;
};

TEST_F(BodyPrototypeTest, TheKeysAreReadAndTheDataErrorsStopTheGame)
{
    test::KernelLog log;
    test::AssertRecorder asserts;
    manager.LoadPrototypes("physics/bodies.xml");
    manager.RefreshPrototypes("physics/bodies.xml");

    ASSERT_NE(nullptr, Info("crate"));
    EXPECT_STREQ("Crate", Info("crate")->m_modelFile.c_str());
    EXPECT_FLOAT_EQ(10.0f, Info("crate")->m_mass);
    EXPECT_FALSE(Info("crate")->m_trimeshAllowed);
    EXPECT_FLOAT_EQ(1.0f, Info("unweighed")->m_mass);
    EXPECT_TRUE(Info("meshed")->m_trimeshAllowed);

    struct Case
    {
        const char* line;
        bool expected;
    } cases[] = {
        {"Error: mass is too low for 'feather'", true},
        {"Error: no model file is provided for prototype 'shapeless'", true},
        {"Error: no model file is provided for prototype 'assembled'", false},
        {"Error: mass is too low for 'unweighed'", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, log.Contains(c.line)) << c.line;
    int critical = 0;
    for (const std::string& line : log.Since())
        critical += line.find("Critical error, see log") != std::string::npos;
    EXPECT_EQ(2, critical);

    // The model pass: the model's item and shapes, the mesh only where
    // allowed.
    EXPECT_EQ(0, Info("crate")->m_modelItem);
    ASSERT_EQ(1u, Info("crate")->m_geomInfos.size());
    EXPECT_EQ(MODEL_GEOM_BOX, Info("crate")->m_geomInfos[0].m_kind);
    ExpectNear(CVector(1, 2, 3), Info("crate")->m_geomInfos[0].m_sizes);
    ASSERT_EQ(2u, Info("meshed")->m_geomInfos.size());
    EXPECT_EQ(MODEL_GEOM_TRIMESH, Info("meshed")->m_geomInfos[0].m_kind);
}

TEST_F(BodyPrototypeTest, ABodyOfThePrototypeSharesItsRecordsAndTakesItsModel)
{
    manager.LoadPrototypes("physics/bodies.xml");
    manager.RefreshPrototypes("physics/bodies.xml");
    test::PhysicsScope physics;
    PhysicBodyPrototypeInfo* info = Info("meshed");
    ASSERT_NE(nullptr, info);
    PlainBody body(info);
    EXPECT_STREQ("crate", body.GetModelName().c_str());
    EXPECT_TRUE(body.IsTrimeshAllowed());
    ASSERT_EQ(2u, body.GetGeomInfos().size());
    EXPECT_EQ(info->m_geomInfos[0].m_vertices.get(), body.GetGeomInfos()[0].m_vertices.get());
    EXPECT_EQ(0.0, body.GetMassRecord().mass);
    ASSERT_EQ(1, body.GetGeomCount());
    EXPECT_EQ(GetRootCollisionSpace(), body.GetGeom(0)->GetSpace());
    EXPECT_EQ(PhysicBody::GetStaticClass(), body.GetFamilyClass());
}

// ---- geoms

class BodyGeomsTest : public test::BodyLevelTest
{
protected:
    ModelGeomInfo Mesh()
    {
        ModelGeomInfo record = test::ShapeRecord(MODEL_GEOM_TRIMESH, CVector(0, 0, 2));
        record.m_vertices = new GeomVertexArray;
        record.m_vertices->m_data = {0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0};
        record.m_vertexCount = 4;
        record.m_indices = new GeomIndexArray;
        record.m_indices->m_data = {0, 1, 2, 0, 2, 3};
        record.m_indexCount = 6;
        return record;
    }
};

TEST_F(BodyGeomsTest, EachKindBecomesItsShapeInATransformAtItsPlace)
{
    ModelGeomInfos records;
    records.push_back(test::BoxShape(CVector(0.05f, 2, 3), CVector(1, 0, 0)));
    ModelGeomInfo sphere = test::ShapeRecord(MODEL_GEOM_SPHERE, CVector(0, 1, 0));
    sphere.m_radius = 0.5f;
    records.push_back(sphere);
    ModelGeomInfo capsule = test::ShapeRecord(MODEL_GEOM_CCYLINDER, CVector(0, 0, 1), Turn(CVector(1, 0, 0), 1.0f));
    capsule.m_radius = 0.05f;
    capsule.m_sizes = CVector(0, 0.02f, 0);
    records.push_back(capsule);
    records.push_back(test::ShapeRecord(MODEL_GEOM_RAY, CVector(2, 2, 2)));
    records.push_back(Mesh());
    records.push_back(test::ShapeRecord(MODEL_GEOM_NONE));

    PlainBody body;
    test::KernelLog log;
    test::AssertRecorder asserts;
    body.CreateGeoms(records);

    ASSERT_EQ(6, body.GetGeomCount());
    const int classes[] = {dBoxClass, dSphereClass, dCapsuleClass, dRayClass, dTriMeshClass};
    for (int i = 0; i < 5; ++i)
    {
        GeomTransform* transform = body.GetGeom(i);
        ASSERT_NE(nullptr, transform->GetInner()) << i;
        EXPECT_EQ(classes[i], transform->GetInner()->GetClass()) << i;
        EXPECT_EQ(nullptr, transform->GetInner()->GetSpace()) << i;
        EXPECT_EQ(GetRootCollisionSpace(), transform->GetSpace()) << i;
        ExpectNear(records[size_t(i)].m_position, test::InnerPosition(transform));
        ExpectSameRotation(records[size_t(i)].m_rotation, transform->GetInner()->GetQuaternion());
        EXPECT_EQ(&body, OdeLayer::dGeomGetObject(transform->GetGeom())) << i;
    }
    // Boxes are never thinner than 0.1; capsules are taken as they are.
    ExpectNear(CVector(0.1f, 2, 3), static_cast<GeomBox*>(body.GetGeom(0)->GetInner())->GetLengths());
    EXPECT_FLOAT_EQ(0.5f, static_cast<GeomSphere*>(body.GetGeom(1)->GetInner())->GetRadius());
    EXPECT_FLOAT_EQ(0.05f, static_cast<GeomCCylinder*>(body.GetGeom(2)->GetInner())->GetRadius());
    EXPECT_FLOAT_EQ(0.02f, static_cast<GeomCCylinder*>(body.GetGeom(2)->GetInner())->GetLength());
    EXPECT_FLOAT_EQ(1000.0f, static_cast<GeomRay*>(body.GetGeom(3)->GetInner())->GetLength());

    // The unknown kind keeps an empty transform and is reported.
    EXPECT_EQ(nullptr, body.GetGeom(5)->GetInner());
    body.SetName("hull");
    body.CreateGeoms(records);
    EXPECT_TRUE(log.Contains("Invalid geom type: 0 for PlainBody id = -1 name = 'hull', model = BOX"));
    EXPECT_TRUE(asserts.Saw("0"));
    EXPECT_EQ(6u, body.GetGeomInfos().size());

    // The mesh geom reads the records' arrays, which the body now shares.
    EXPECT_EQ(records[4].m_vertices.get(), body.GetGeomInfos()[4].m_vertices.get());
}

TEST_F(BodyGeomsTest, AMeshRecordWithoutAnArrayKeepsAnEmptyTransform)
{
    for (int missing = 0; missing < 2; ++missing)
    {
        ModelGeomInfos records(1, Mesh());
        if (missing == 0)
            records[0].m_vertices = nullptr;
        else
            records[0].m_indices = nullptr;
        PlainBody body;
        test::AssertRecorder asserts;
        body.CreateGeoms(records);
        EXPECT_TRUE(asserts.Saw("0 != m_ptr")) << missing;
        ASSERT_EQ(1, body.GetGeomCount());
        EXPECT_EQ(nullptr, body.GetGeom(0)->GetInner()) << missing;
    }
}

TEST_F(BodyGeomsTest, AGeomIndexOutsideTheGeomsIsAMisuse)
{
    PlainBody body;
    body.SetName("hull");
    test::KernelLog log;
    test::AssertRecorder asserts;
    EXPECT_NE(nullptr, body.GetGeom(0));
    EXPECT_TRUE(asserts.expressions().empty());
    EXPECT_EQ(nullptr, body.GetGeom(1));
    EXPECT_EQ(nullptr, body.GetGeom(-1));
    EXPECT_EQ(2u, asserts.expressions().size());
    EXPECT_TRUE(log.Contains("name = 'hull'"));
}

TEST_F(BodyGeomsTest, NewSizesKeepTheOriginShiftAndResizeSpheresAndBoxes)
{
    ModelGeomInfos records;
    records.push_back(test::BoxShape(CVector(1, 1, 1), CVector(0, 1, 0)));
    ModelGeomInfo sphere = test::ShapeRecord(MODEL_GEOM_SPHERE, CVector(0, 0, 1));
    sphere.m_radius = 1;
    records.push_back(sphere);
    records.push_back(Mesh());
    PlainBody body;
    body.CreateGeoms(records);
    body.SetGeomOrigin(CVector(0, -0.5f, 0));

    ModelGeomInfos resized;
    resized.push_back(test::BoxShape(CVector(2, 0.01f, 4), CVector(1, 0, 0)));
    sphere.m_radius = 3;
    sphere.m_position = CVector(0, 0, 5);
    resized.push_back(sphere);
    resized.push_back(test::ShapeRecord(MODEL_GEOM_TRIMESH));  // no arrays of its own
    body.SetGeomSizes(resized);

    ExpectNear(CVector(0, -0.5f, 0), body.GetGeomOrigin());
    ExpectNear(CVector(1, -0.5f, 0), test::InnerPosition(body.GetGeom(0)));
    ExpectNear(CVector(0, -0.5f, 5), test::InnerPosition(body.GetGeom(1)));
    ExpectNear(CVector(2, 0.1f, 4), static_cast<GeomBox*>(body.GetGeom(0)->GetInner())->GetLengths());
    EXPECT_FLOAT_EQ(3.0f, static_cast<GeomSphere*>(body.GetGeom(1)->GetInner())->GetRadius());
    // The mesh geom still reads its arrays: the record standing for it
    // keeps them.
    EXPECT_EQ(records[2].m_vertices.get(), body.GetGeomInfos()[2].m_vertices.get());
    EXPECT_EQ(4, body.GetGeomInfos()[2].m_vertexCount);
    records.clear();
    ASSERT_NE(nullptr, body.GetGeomInfos()[2].m_vertices.get());
    EXPECT_EQ(1, body.GetGeomInfos()[2].m_vertices->GetRefCount());
}

// ---- transforms

class BodyTransformTest : public test::BodyLevelTest
{
protected:
    BodyTransformTest()
    {
        records.push_back(test::BoxShape(CVector(1, 1, 1), CVector(0, 2, 0)));
        records.push_back(test::BoxShape(CVector(1, 1, 1), CVector(1, 0, 0)));
        body = new PlainBody;
        body->CreateGeoms(records);
        owner = AddOwner(CVector(100, 5, 100), body);
    }

    ModelGeomInfos records;
    PlainBody* body = nullptr;
    BodyOwner* owner = nullptr;
};

TEST_F(BodyTransformTest, TheModelRotationReadsBackWhatWasSet)
{
    const Quaternion q = Turn(CVector(0, 1, 0), 0.7f);
    body->SetGeomsRotation(q);
    ExpectSameRotation(q, body->GetModelRotation());
    ExpectSameRotation(q * records[1].m_rotation, body->GetGeom(1)->GetInner()->GetQuaternion());

    // With the body turned and a turned first record the world rotation
    // still round-trips.
    owner->SetRotation(Turn(CVector(1, 0, 0), 0.4f));
    ModelGeomInfos turned = records;
    turned[0].m_rotation = Turn(CVector(0, 0, 1), 0.9f);
    body->CreateGeoms(turned);
    const Quaternion world = Turn(CVector(0, 1, 0), -1.2f) * Turn(CVector(1, 0, 0), 0.3f);
    body->SetModelRotation(world);
    ExpectSameRotation(world, body->GetModelWorldRotation());
    ExpectSameRotation(body->GetRotation().GetInversed() * world, body->GetModelRotation());
    ExpectNear(RotateVector(world, CVector(0, 0, 1)), body->GetModelWorldDirection());
}

TEST_F(BodyTransformTest, ADirectionTurnsTheModelByYawAndPitch)
{
    body->SetDirection(CVector(0, 0, 1));
    ExpectSameRotation(Quaternion(), body->GetModelRotation());
    body->SetDirection(CVector(1, 0, 0));
    ExpectSameRotation(Quaternion(0, std::sin(0.7853982f), 0, std::cos(0.7853982f)), body->GetModelRotation());
    ExpectNear(CVector(1, 0, 0), body->GetModelDirection());
    body->SetDirection(CVector(0, 1, 0));
    ExpectNear(CVector(0, 1, 0), body->GetModelDirection());
}

TEST_F(BodyTransformTest, TheModelOriginRoundTripsThroughTheTurnedBody)
{
    owner->SetRotation(Turn(CVector(0, 1, 0), 1.5707964f));
    const CVector point(103, 6, 98);
    body->SetModelOrigin(point);
    ExpectNear(point, body->GetModelOrigin(), 1e-3f);
    // The shift is in the body's frame: the body turned a quarter about y.
    const CVector shift = body->GetGeomOrigin();
    ExpectNear(RotateVector(body->GetRotation().GetInversed(), point - body->GetPosition()), shift, 1e-3f);
    ExpectNear(records[1].m_position + shift, test::InnerPosition(body->GetGeom(1)), 1e-3f);
}

TEST_F(BodyTransformTest, WithoutGeomsTheRotationIsTheIdentityAndTheOriginZero)
{
    body->DestroyGeoms();
    ExpectSameRotation(Quaternion(), body->GetRotation());
    ExpectSameRotation(Quaternion(), body->GetModelRotation());
    ExpectNear(CVector(0, 0, 0), body->GetGeomOrigin());
    ExpectNear(CVector(0, 0, 1), body->GetDirection());
}

TEST_F(BodyTransformTest, APositionMovesTheOwnerAndTheGeomsFollow)
{
    body->SetPosition(CVector(200, 10, 300));
    ExpectNear(CVector(200, 10, 300), body->GetPosition(), 1e-3f);
    ExpectNear(body->GetPosition(), owner->GetBodyPosition(), 1e-3f);
}

// ---- owners

TEST_F(BodyTransformTest, TheSameOwnerAgainChangesNothing)
{
    body->GetGeom(0)->SetBody(nullptr);
    body->SetOwner(owner);
    EXPECT_EQ(nullptr, dGeomGetBody(body->GetGeom(0)->GetGeom()));
    EXPECT_EQ(owner->GetBody(), dGeomGetBody(body->GetGeom(1)->GetGeom()));
    EXPECT_EQ(owner, body->GetOwnerObj());
    EXPECT_EQ(owner->GetId(), body->GetOwnerId());
}

TEST_F(BodyTransformTest, ASleepingOwnerThatNeverWakesMakesTheGeomsStatic)
{
    struct Case
    {
        bool enabled, autoDisable, staticExpected;
    } cases[] = {{false, false, true}, {false, true, false}, {true, false, false}};
    for (const Case& c : cases)
    {
        BodyOwner* other = AddOwner(CVector(50, 5, 50));
        other->SetBodyEnabledMark(c.enabled);
        OdeLayer::dBodySetAutoDisableFlag(other->GetBody(), c.autoDisable);
        PlainBody* fresh = new PlainBody;
        fresh->CreateGeoms(records);
        other->body = fresh;
        fresh->SetOwner(other);
        for (GeomTransform* geom : fresh->GetGeoms())
        {
            EXPECT_EQ(c.staticExpected, OdeLayer::dGeomIsStaticInContacts(geom->GetGeom()) != 0);
            EXPECT_EQ(other->GetBody(), dGeomGetBody(geom->GetGeom()));
        }
    }
}

TEST_F(BodyTransformTest, GeomsAreLinkedIntoCellsUnderTheOwnersIdOnly)
{
    PlainBody free;
    free.LinkGeomsToCells();
    EXPECT_LT(free.GetGeom(0)->GetCellRect().x1, free.GetGeom(0)->GetCellRect().x0);

    body->LinkGeomsToCells();
    const GeomCellRect rect = body->GetGeom(0)->GetCellRect();
    EXPECT_EQ(0, rect.x0);
    EXPECT_EQ(0, rect.z0);
    EXPECT_TRUE(level->Cell(0, 0)->m_objectIds.count(owner->GetId()));
    body->UnlinkGeomsFromCells();
    EXPECT_FALSE(level->Cell(0, 0)->m_objectIds.count(owner->GetId()));

    test::AssertRecorder asserts;
    const GeomCellRect none = body->GetCellRect();
    EXPECT_TRUE(asserts.Saw("0"));
    EXPECT_EQ(GeomCellRect(), none);
}

// ---- the moved-callback

TEST_F(BodyTransformTest, AMovedBodyGeomPlacesTheNodeAndRelinksTheOwner)
{
    AddModel("crate");
    body->SetModelName("crate");
    body->RebuildNode();
    ASSERT_NE(nullptr, body->GetNode());
    owner->cellRefreshes = 0;
    OdeLayer::dBodySetPosition(owner->GetBody(), 120, 5, 110);
    EXPECT_GT(owner->cellRefreshes, 0);
    ExpectNear(body->GetModelOrigin(), body->GetNode()->GetPosition(), 1e-3f);
    EXPECT_TRUE(body->IsNodeDirty());

    // A removed owner is not relinked; its body's node still follows.
    owner->SetFlags(owner->GetFlags() | OBJ_FLAG_REMOVED);
    owner->cellRefreshes = 0;
    OnGeomMoved(body->GetGeom(0)->GetGeom());
    EXPECT_EQ(0, owner->cellRefreshes);
    owner->SetFlags(owner->GetFlags() & ~uint32_t(OBJ_FLAG_REMOVED));
}

TEST_F(BodyTransformTest, AnObjectGeomRelinksAndAProxyOrNoDataNothing)
{
    dGeomID geom = dCreateSphere(nullptr, 1);
    owner->cellRefreshes = 0;
    OnGeomMoved(geom);
    OdeLayer::dGeomSetObjectData(geom, owner);
    OnGeomMoved(geom);
    EXPECT_EQ(1, owner->cellRefreshes);
    GeomUserData proxy;
    OdeLayer::dGeomSetProxyData(geom, &proxy);
    OnGeomMoved(geom);
    EXPECT_EQ(1, owner->cellRefreshes);
    OdeLayer::dGeomDestroy(geom);
}

// ---- a body under physics

TEST_F(BodyTransformTest, ABoxyBodyFallsOntoTheGroundWithItsNodeAndCellLinks)
{
    AddModel("crate");
    level->AddStaticBox(CVector(64, 1, 40), CVector(96, 0, 64), 0, 0);
    level->AddStaticBox(CVector(64, 1, 40), CVector(160, 0, 64), 1, 0);
    ModelGeomInfos box(1, test::BoxShape(CVector(1, 1, 1)));
    BoxyBody* boxy = new BoxyBody(box, 10);
    boxy->SetModelName("crate");
    BodyOwner* faller = AddOwner(CVector(126, 3, 64), boxy);
    faller->CreateOwnSpace(true);
    boxy->AddGeomsToSpace(faller->GetSpace());
    dBodySetMass(faller->GetBody(), &boxy->GetMassRecord());
    faller->SetLinearVelocity(CVector(6, 0, 0));
    faller->LinkToCells();
    boxy->LinkGeomsToCells();
    boxy->PostLoadStep2();
    ASSERT_NE(nullptr, boxy->GetNode());
    ASSERT_TRUE(scene->IsNodeLinked(boxy->GetNode()));
    EXPECT_EQ(0, boxy->GetGeom(0)->GetCellRect().x0);

    AIFrameTime::Set(0.01f, 0);
    DynamicScene dynamics;
    const uint32_t relinksBefore = NodeRelinks();
    for (int i = 0; i < 150; ++i)
    {
        level->land->UpdateCollisionCells();
        dynamics.Collide(0.01f);
        dynamics.PhysicsStep(0.01f);
        level->world.container->FlushNodeUpdates();
    }
    const CVector at = boxy->GetPosition();
    EXPECT_GT(at.x, 128.5f);
    EXPECT_NEAR(1.0f, at.y, 0.1f);  // resting on the ground's top at 0.5
    ExpectNear(boxy->GetModelOrigin(), boxy->GetNode()->GetPosition(), 1e-3f);
    EXPECT_EQ(1, boxy->GetGeom(0)->GetCellRect().x0);
    // The node was relinked once per frame it moved in, never more.
    EXPECT_GT(NodeRelinks(), relinksBefore);
    EXPECT_LE(NodeRelinks() - relinksBefore, 150u);
}

// ---- broken models

class BrokenModelTest : public ::testing::Test
{
protected:
    BrokenModelTest()
    {
        test::ModelBuilder(pieces.AddModel("wreck"))
            .Bone("root", -1, CVector(0, 0, 0))
            .Part(0, CVector(0, 0.5f, 0), CVector(1, 1, 1))
            .Part(0, CVector(0, 2, 0), CVector(1, 1, 3))
            .Box(CVector(-1, 0, -2), CVector(1, 3, 2));
        test::LoadPrototypeText(pieces.level.prototypes,
                                "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n"
                                "<Prototypes>\n<Prototype Class=\"CompositeObj\" Name=\"BrokenModel\" />\n"
                                "</Prototypes>\n");
        object = pieces.Create<PhysicObj>("plain");
        object->SetPosition(CVector(100, 0, 200));
        object->SetRotation(Quaternion(0, std::sin(0.7853982f), 0, std::cos(0.7853982f)));
        dMass mass;
        dMassSetBoxTotal(&mass, 12, 1, 1, 1);
        dBodySetMass(object->GetBody(), &mass);
    }

    test::PiecesLevel pieces;
    PhysicObj* object = nullptr;
};

TEST_F(BrokenModelTest, TheModelBreaksWhereTheObjectStandsWithItsMassAndALifeTime)
{
    Obj* made = CreateBrokenModelObject(object, CStr("wreck"), nullptr);
    CompositeObj* broken = dynamic_cast<CompositeObj*>(made);
    ASSERT_NE(nullptr, broken);
    EXPECT_STREQ("BrokenModel", pieces.level.prototypes.GetPrototypeName(broken->GetPrototypeId()).c_str());
    EXPECT_EQ(-1, broken->GetParentId());
    EXPECT_EQ(2u, broken->GetMemberCount());
    EXPECT_NEAR(12.0f, broken->GetMass(), 1e-4);
    EXPECT_TRUE(broken->IsDeadTimeActive());
    EXPECT_FLOAT_EQ(60.0f, broken->GetDeadTimer());
    // The pieces stand in the object's place and turn: the part at (0, 2, 0)
    // is above the object.
    const CVector p = broken->GetMember(1)->GetPosition();
    EXPECT_NEAR(100.0f, p.x, 1e-3);
    EXPECT_NEAR(2.0f, p.y, 1e-3);
    EXPECT_NEAR(200.0f, p.z, 1e-3);
    EXPECT_NEAR(100.0f, broken->GetInitialNodeMatrix().m[3][0], 1e-3);
    EXPECT_NEAR(200.0f, broken->GetInitialNodeMatrix().m[3][2], 1e-3);
}

TEST_F(BrokenModelTest, AGivenNodeIsTakenOverAndAModelWithoutPiecesMakesNone)
{
    SgNode* node = CreateSgNodeAt("wreck", CVector(50, 0, 60), Quaternion(), false);
    CompositeObj* broken = dynamic_cast<CompositeObj*>(CreateBrokenModelObject(object, CStr("wreck"), node));
    ASSERT_NE(nullptr, broken);
    EXPECT_EQ(node, broken->GetNode());
    EXPECT_NEAR(50.0f, broken->GetMember(0)->GetPosition().x, 1e-3);

    test::ModelBuilder(pieces.AddModel("dust")).Bone("root", -1, CVector(0, 0, 0));
    EXPECT_EQ(nullptr, CreateBrokenModelObject(object, CStr("dust"), nullptr));
    EXPECT_EQ(nullptr, CreateBrokenModelObject(nullptr, CStr("wreck"), nullptr));
}

}  // namespace
