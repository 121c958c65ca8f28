// The geometric object: its box and mass, its space, and that it saves and
// loads nothing.
#include "PhysicTestSupport.h"

#include "core/GeomBox.h"
#include "core/Xml.h"
#include "core/ref_ptr.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A geometric object whose creator hands it a mass off its centre.
class OffCentreGeomObj : public GeomObj
{
public:
    explicit OffCentreGeomObj(const GeomObjPrototypeInfo* info) : GeomObj(info) {}
    void SetOffCentreMass(float mass, const CVector& centre)
    {
        // The total form takes the finished mass and a radius, here 1, and writes a sphere centred
        // on the origin. It overwrites the whole of m_mass, so the shift below has to come second.
        dMassSetSphereTotal(&m_mass, mass, 1);
        dMassTranslate(&m_mass, centre.x, centre.y, centre.z);
        // SetupGeom acts on the mass as it stands in m_mass, so the changed centre reaches the
        // body only through this call.
        SetupGeom();
    }
};

// Returns the mass the ODE body holds, not the object's own m_mass, so a test sees what the
// simulation works with.
dMass BodyMass(const PhysicObj* object)
{
    dMass mass;
    dBodyGetMass(object->GetBody(), &mass);
    return mass;
}

class GeomObjTest : public ::testing::Test
{
protected:
    test::PhysicsLevel level;
};

TEST_F(GeomObjTest, BoxAndSphereMassForms)
{
    struct Row
    {
        bool boxInertia;
        float factor;
        // With sides 1, 2, 3 and mass 10 the sphere has radius 3 × factor: 0.4 · 10 · 9 = 36, and
        // at factor 0.5 it is 0.4 · 10 · 2.25 = 9. Doubling the box factor makes its inertia four
        // times as large.
        double ixx, iyy, izz;
    } rows[] = {
        // A sphere of radius factor × the longest side: 2/5 m r².
        {false, 1, 36, 36, 36},
        {false, 0.5f, 9, 9, 9},
        // A box of the sides × factor: m/12 (b² + c²) per axis.
        {true, 1, 10.0 / 12 * 13, 10.0 / 12 * 10, 10.0 / 12 * 5},
        {true, 2, 10.0 / 12 * 52, 10.0 / 12 * 40, 10.0 / 12 * 20},
    };
    for (const Row& row : rows)
    {
        GeomObj* box = level.Create<GeomObj>("box");
        box->SetBox(CVector(1, 2, 3), 10, row.factor, row.boxInertia);
        const dMass m = BodyMass(box);
        EXPECT_NEAR(10, m.mass, 1e-9);
        // ODE stores the inertia as three rows of four numbers, so the diagonal sits at 0, 5 and
        // 10.
        EXPECT_NEAR(row.ixx, m.I[0], 1e-6) << row.boxInertia << " " << row.factor;
        EXPECT_NEAR(row.iyy, m.I[5], 1e-6);
        EXPECT_NEAR(row.izz, m.I[10], 1e-6);
        const CVector sides = box->GetBoxGeom()->GetLengths();
        // The factor spreads the mass alone; the collision box stays 3 long on z even at factor 2.
        EXPECT_FLOAT_EQ(3.0f, sides.z);
    }
}

TEST_F(GeomObjTest, TheBoxRidesTheBodyInTheObjectsOwnSpace)
{
    GeomObj* box = level.CreateBox(CVector(2, 2, 2), 5, CVector(7, 8, 9));
    dGeomID geom = box->GetBoxGeom()->GetGeom();
    EXPECT_EQ(box->GetBody(), dGeomGetBody(geom));
    EXPECT_EQ(box, OdeLayer::dGeomGetObject(geom));
    EXPECT_EQ(box->GetSpace(), dGeomGetSpace(geom));
    EXPECT_TRUE(box->IsSpaceOwner());
    // An ODE space is itself a geom, which is why the cast works: the object's own space is nested
    // in the root space.
    EXPECT_EQ(GetRootCollisionSpace(), dGeomGetSpace(reinterpret_cast<dGeomID>(box->GetSpace())));
    EXPECT_NEAR(8.0, dGeomGetPosition(geom)[1], 1e-6);
    box->DisableCollision(true);
    EXPECT_FALSE(box->GetBoxGeom()->IsEnabled());
    EXPECT_FALSE(box->IsCollisionEnabled());
    box->EnableCollision(true);
    EXPECT_TRUE(box->GetBoxGeom()->IsEnabled());
    // A new box replaces the old one in the same space.
    box->SetBox(CVector(1, 1, 1), 5, 1, true);
    EXPECT_EQ(box->GetSpace(), box->GetBoxGeom()->GetSpace());
    // A count of 1 shows that the first box has left the space and does not go on colliding beside
    // the new one.
    EXPECT_EQ(1, dSpaceGetNumGeoms(box->GetSpace()));
}

TEST_F(GeomObjTest, TheMassCentreMovesIntoTheOffset)
{
    GeomObjPrototypeInfo info;
    OffCentreGeomObj* object = new OffCentreGeomObj(&info);
    level.world.container->AddObject(object);
    // The box comes first, since SetupGeom without one sets up no space to work with.
    object->SetBox(CVector(1, 1, 1), 4, 1, true);
    object->SetPosition(CVector(10, 0, 10));
    // The centre lies 1 above the object's origin. SetupGeom keeps that 1 as the offset and hands
    // the body a mass whose own centre is 0 again, as ODE requires of a body's mass.
    object->SetOffCentreMass(4, CVector(0, 1, 0));
    const CVector offset = object->GetMassCenterOffset();
    EXPECT_FLOAT_EQ(1.0f, offset.y);
    EXPECT_FLOAT_EQ(0.0f, offset.x);
    // The body's mass is centred on the body.
    const dMass m = BodyMass(object);
    EXPECT_NEAR(4, m.mass, 1e-9);
    EXPECT_NEAR(0, m.c[1], 1e-9);
}

TEST_F(GeomObjTest, ATooLightOrFlatBoxIsRepaired)
{
    test::KernelLog log;
    GeomObj* light = level.Create<GeomObj>("box");
    light->SetBox(CVector(1, 1, 1), 0.0001f, 1, true);
    // The line prints three decimals, so 0.0001 reads as 0.000. The box then gets a mass of 1 in
    // place of the one asked for.
    EXPECT_TRUE(log.Contains("Error: mass is too low: 0.000 for GeomObj id = " + std::to_string(light->GetId()) +
                             " prototype = 'box'"));
    EXPECT_NEAR(1, BodyMass(light).mass, 1e-9);

    GeomObj* flat = level.Create<GeomObj>("box");
    flat->SetBox(CVector(0, 2, 3), 10, 1, true);
    // A side of 0 is raised to 0.1, while the mass of 10 is kept as given.
    EXPECT_FLOAT_EQ(0.1f, flat->GetBoxGeom()->GetLengths().x);
    const dMass m = BodyMass(flat);
    EXPECT_NEAR(10, m.mass, 1e-9);
    EXPECT_TRUE(std::isfinite(m.I[0]) && m.I[0] > 0);
}

TEST_F(GeomObjTest, SavesAndLoadsNothing)
{
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    GeomObj* box = level.CreateBox(CVector(1, 1, 1), 5, CVector(1, 2, 3));
    // The velocity gives the object some state that a save could have written.
    box->SetLinearVelocity(CVector(5, 0, 0));
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
    doc->AppendChild(element.get());
    EXPECT_TRUE(box->SaveToXML(doc.get(), element.get()));
    ref_ptr<XmlAttribute> attribute(element->NewAttributeCursor());
    EXPECT_FALSE(element->FirstAttribute(attribute.get()));
    ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_NONE, nullptr));
    EXPECT_FALSE(element->FirstChild(child.get(), nullptr));

    element->SetAttribute("Pos", "50 60 70");
    // Loading reports success without reading the key: y stays at 2 and does not become 60.
    EXPECT_TRUE(box->LoadFromXML(doc.get(), element.get()));
    EXPECT_FLOAT_EQ(2.0f, box->GetPosition().y);
}

TEST_F(GeomObjTest, WithoutABoxNothingIsLinked)
{
    GeomObj* bare = level.Create<GeomObj>("box");
    EXPECT_EQ(nullptr, bare->GetBoxGeom());
    EXPECT_EQ(GeomCellRect(), bare->GetCellRect());
    bare->LinkToCells();
    // Linking a bare object is allowed and leaves the cell's id set as it was.
    EXPECT_FALSE(level.Cell(0, 0)->m_objectIds.count(bare->GetId()));
    bare->SetupGeom();
    EXPECT_EQ(nullptr, bare->GetSpace());

    GeomObj* box = level.CreateBox(CVector(1, 1, 1), 5, CVector(140, 2, 20));
    box->LinkToCells();
    // An x of 140 falls in the second cell column while a z of 20 is still in the first row, so
    // the id must turn up in cell (1, 0).
    EXPECT_EQ(1, box->GetCellRect().x0);
    EXPECT_EQ(0, box->GetCellRect().z0);
    EXPECT_TRUE(level.Cell(1, 0)->m_objectIds.count(box->GetId()));
}

}  // namespace
