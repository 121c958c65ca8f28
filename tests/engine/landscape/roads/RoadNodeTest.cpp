// Road nodes: the XML form, the saved file read back, and the curve.
#include "RoadTestSupport.h"

#include "core/Kernel.h"
#include "core/GeomObject.h"
#include "core/Xml.h"
#include "landscape/CollisionCell.h"
#include "core/ref_ptr.h"

#include <cmath>

namespace test {
namespace {

// Each test gets a fresh document from the kernel. Read and Save build their elements from it in
// memory, so these tests touch no file.
class RoadNodeXml : public ::testing::Test
{
protected:
    RoadNodeXml() : document(g_Kernel->NewXmlDocument()) {}
    // An element with the attributes, read into the node.
    void Read(RoadNode& node, const std::vector<std::pair<const char*, const char*>>& attributes)
    {
        // The element is created by the document but not placed in its tree. ReadFromXmlNode gets
        // both and has to work from the element alone.
        ref_ptr<XmlNode> element(document->CreateNode(XML_NODE_ELEMENT, "RoadNode"));
        for (const auto& a : attributes)
            element->SetAttribute(a.first, a.second);
        EXPECT_TRUE(node.ReadFromXmlNode(document.get(), element.get()));
    }
    // The attributes the node writes, or null for a missing one.
    ref_ptr<XmlNode> Save(RoadNode& node)
    {
        ref_ptr<XmlNode> element(document->CreateNode(XML_NODE_ELEMENT, "RoadNode"));
        EXPECT_TRUE(node.SaveToXmlNode(document.get(), element.get()));
        return element;
    }
    ref_ptr<XmlDocument> document;
};

// Turns an attribute into a string that can be compared. A null result becomes "<missing>",
// because a std::string cannot be built from null and because an absent attribute has to differ
// from an empty one, such as the roadset saved below.
std::string Attr(XmlNode* element, const char* name)
{
    const char* value = element->GetAttribute(name);
    return value ? value : "<missing>";
}

TEST_F(RoadNodeXml, ReadingFillsTheFieldsAndKeepsWhatIsMissingOrNegative)
{
    RoadNode node;
    // Preset so that the -3 in the element shows its effect: a negative skin number is passed over
    // and 4 stays.
    node.m_skinNumber = 4;
    // No BackXLink attribute follows, so this name has to survive the read. BackZLink is absent
    // too, but nothing was preset there and it stays empty.
    node.m_linkNames[ROAD_BACK_X] = "kept";
    Read(node, {{"name", "n1"},
                {"roadset", "gravel"},
                {"org", "10 5 20"},
                {"skinNumber", "-3"},
                {"ModelNum", "2"},
                {"FwdZLink", "n2"},
                {"FwdXLink", "side"}});
    EXPECT_EQ(std::string(node.GetName().c_str()), "n1");
    EXPECT_EQ(std::string(node.m_roadsetName.c_str()), "gravel");
    // Without "AsCliff" the height comes from the terrain: 0 as read.
    EXPECT_EQ(node.m_org.x, 10.0f);
    EXPECT_EQ(node.m_org.y, 0.0f);
    EXPECT_EQ(node.m_org.z, 20.0f);
    EXPECT_EQ(node.m_skinNumber, 4);
    EXPECT_EQ(node.m_modelNum, 2);
    EXPECT_EQ(std::string(node.m_linkNames[ROAD_FWD_Z].c_str()), "n2");
    EXPECT_EQ(std::string(node.m_linkNames[ROAD_BACK_Z].c_str()), "");
    EXPECT_EQ(std::string(node.m_linkNames[ROAD_FWD_X].c_str()), "side");
    EXPECT_EQ(std::string(node.m_linkNames[ROAD_BACK_X].c_str()), "kept");
    EXPECT_FALSE(node.m_asCliff);
}

TEST_F(RoadNodeXml, ACliffKeepsItsHeight)
{
    RoadNode node;
    // Reading takes "yes" for a cliff, although saving writes "1". With the flag set, the y of 7.5
    // is kept instead of being dropped to 0, and a skin number that is not negative is stored.
    Read(node, {{"org", "1 7.5 2"}, {"AsCliff", "yes"}, {"skinNumber", "3"}});
    EXPECT_TRUE(node.m_asCliff);
    EXPECT_EQ(node.m_org.y, 7.5f);
    EXPECT_EQ(node.m_skinNumber, 3);
}

TEST_F(RoadNodeXml, SavingWritesThreeDecimalsAndOnlyThePresentLinks)
{
    RoadNode node;
    node.SetName("a");
    node.m_org = CVector(1, 2, 3);
    node.m_modelNum = 1;
    node.m_skinNumber = 2;
    ref_ptr<XmlNode> plain = Save(node);
    EXPECT_EQ(Attr(plain.get(), "class"), "RoadNode");
    EXPECT_EQ(Attr(plain.get(), "name"), "a");
    EXPECT_EQ(Attr(plain.get(), "roadset"), "");  // no manager: index outside any list
    EXPECT_EQ(Attr(plain.get(), "skinNumber"), "2");
    EXPECT_EQ(Attr(plain.get(), "org"), "1.000 2.000 3.000");
    EXPECT_EQ(Attr(plain.get(), "ModelNum"), "1");
    for (const char* link : {"FwdZLink", "BackZLink", "FwdXLink", "BackXLink"})
        EXPECT_EQ(Attr(plain.get(), link), "<missing>") << link;
    EXPECT_EQ(Attr(plain.get(), "AsCliff"), "<missing>");

    // The same node is saved again, but Save makes a new element each time, so no attribute of the
    // first save can show up in the second.
    node.m_asCliff = true;
    node.m_linkNames[ROAD_BACK_Z] = "b";
    // The height shows that the third decimal is rounded, not cut: 10.1256 becomes 10.126, where
    // cutting would give 10.125.
    node.m_org = CVector(-0.25f, 10.1256f, 7);
    ref_ptr<XmlNode> cliff = Save(node);
    EXPECT_EQ(Attr(cliff.get(), "AsCliff"), "1");
    EXPECT_EQ(Attr(cliff.get(), "BackZLink"), "b");
    EXPECT_EQ(Attr(cliff.get(), "FwdZLink"), "<missing>");
    EXPECT_EQ(Attr(cliff.get(), "org"), "-0.250 10.126 7.000");
}

// ---- the curve

TEST(RoadCurve, ALoneNodeHasEveryPointAtItsPosition)
{
    RoadNode node;
    node.m_org = CVector(3, 4, 5);
    // With no links there is no neighbour to take a point from, so the previous, next and
    // after-next points all fall back to the node's own position.
    for (const CVector& p : {node.GetPrevPoint(), node.GetNextPoint(), node.GetPointAfterNext()})
    {
        EXPECT_EQ(p.x, 3.0f);
        EXPECT_EQ(p.y, 4.0f);
        EXPECT_EQ(p.z, 5.0f);
    }
    for (float t : {0.0f, 0.3f, 1.0f})
    {
        CVector p = node.GetCurvePoint(t, 0);
        EXPECT_NEAR(p.x, 3, 1e-5);
        EXPECT_NEAR(p.y, 4, 1e-5);
        EXPECT_NEAR(p.z, 5, 1e-5);
    }
}

TEST(RoadCurve, RunsFromTheNodeToItsForwardNeighbourAndMovesSideways)
{
    RoadNode a, b;
    a.m_org = CVector(0, 0, 0);
    b.m_org = CVector(0, 0, 10);
    // The links are set as pointers, in both directions. Nothing here resolves link names, so
    // m_linkNames can stay empty.
    a.m_links[ROAD_FWD_Z] = &b;
    b.m_links[ROAD_BACK_Z] = &a;
    struct Case
    {
        float t, offset;
        CVector expected;
    } cases[] = {{0, 0, CVector(0, 0, 0)}, {1, 0, CVector(0, 0, 10)}, {0.5f, 2, CVector(2.1f, 0, 5)},
                 {0.5f, -1, CVector(-1.05f, 0, 5)}};
    for (const Case& c : cases)
    {
        CVector p = a.GetCurvePoint(c.t, c.offset);
        EXPECT_NEAR(p.x, c.expected.x, 1e-4) << c.t << " " << c.offset;
        EXPECT_NEAR(p.y, c.expected.y, 1e-4) << c.t << " " << c.offset;
        EXPECT_NEAR(p.z, c.expected.z, 1e-4) << c.t << " " << c.offset;
    }
}

TEST(RoadCurve, ASideRoadJoinsTheMiddleOfItsJunctionAtTheJunctionsSide)
{
    // Junction j runs along +z from (0,0,0) to (0,0,20); road s ends at j
    // through j's FwdXLink, so its next point is j's curve at 0.5 moved
    // by j's left offset (-4): (-4.2, 0, 10).
    RoadNode j, jf, s;
    j.m_org = CVector(0, 0, 0);
    jf.m_org = CVector(0, 0, 20);
    j.m_links[ROAD_FWD_Z] = &jf;
    jf.m_links[ROAD_BACK_Z] = &j;
    j.m_leftOffset = -4;
    j.m_rightOffset = 4;
    s.m_org = CVector(-30, 0, 10);
    s.m_links[ROAD_FWD_Z] = &j;
    // Of j's links, this one makes s a side road. From s itself, j is simply the forward
    // neighbour.
    j.m_links[ROAD_FWD_X] = &s;
    CVector next = s.GetNextPoint();
    EXPECT_NEAR(next.x, -4.2f, 1e-4);
    EXPECT_NEAR(next.z, 10, 1e-4);
    // It aims across the junction to the far side.
    CVector after = s.GetPointAfterNext();
    // The far side comes from j's right offset by the same factor: 4 * 1.05 = 4.2, again at the
    // middle of j's curve.
    EXPECT_NEAR(after.x, 4.2f, 1e-4);
    EXPECT_NEAR(after.z, 10, 1e-4);
}

// Each node is both the forward neighbour and the side road of the other, so finding a's next
// point leads to b's curve, which in turn needs a's. The search has to stop and still give finite
// numbers.
TEST(RoadCurve, MutualSideLinksEndAndLogTheCycleOnce)
{
    // Made before the curve calls, so that the lines they log are among those counted below.
    KernelLog log;
    RoadNode a, b;
    a.SetName("ring-a");
    b.SetName("ring-b");
    a.m_org = CVector(0, 0, 0);
    b.m_org = CVector(10, 0, 0);
    a.m_links[ROAD_FWD_Z] = &b;
    a.m_links[ROAD_FWD_X] = &b;
    b.m_links[ROAD_FWD_Z] = &a;
    b.m_links[ROAD_FWD_X] = &a;
    CVector p = a.GetCurvePoint(0.5f, 1);
    // A second call with another t and offset meets the same ring again. The count of 1 below
    // covers both calls, so the report is not repeated for each point.
    CVector q = a.GetCurvePoint(0.25f, 0);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z) && std::isfinite(q.x));
    int lines = 0;
    for (const std::string& line : log.Since())
        if (line.find("link cycle") != std::string::npos)
            ++lines;
    EXPECT_EQ(lines, 1);
}

}  // namespace
}  // namespace test

namespace test {
namespace {

TEST(RoadNodeClass, IsRegisteredInFrontOfTheGeometryClassesAndCreatesDefaults)
{
    RegisterLandscapeClasses();
    rtClass* record = g_Kernel->FindClass("RoadNode");
    ASSERT_EQ(record, RoadNode::GetStaticClass());
    // Registered in one call, in order: the ids grow with the order.
    EXPECT_LT(record->m_classId, GeomObject::GetStaticClass()->m_classId);
    EXPECT_LT(GeomObject::GetStaticClass()->m_classId, GeomObjectRoad::GetStaticClass()->m_classId);
    // The kernel hands back a plain Object, so the cast also proves that the record creates a
    // RoadNode. The test owns the object and deletes it at the end.
    Object* made = g_Kernel->CreateObject(record);
    RoadNode* node = dynamic_cast<RoadNode*>(made);
    ASSERT_NE(node, nullptr);
    // A new node starts with frame -1, no valid buffers, no collision geometry and the straight
    // type, before any manager has dealt with it.
    EXPECT_EQ(node->m_visibleFrame, -1);
    EXPECT_FALSE(node->m_vertexBuffer.IsValid());
    EXPECT_FALSE(node->m_indexBuffer.IsValid());
    EXPECT_EQ(node->m_geom, nullptr);
    EXPECT_EQ(node->m_type, ROAD_STRAIGHT);
    // A clone copies nothing of its source.
    node->m_org = CVector(1, 2, 3);
    node->m_modelNum = 4;
    node->SetName("source");
    Object* copy = node->Clone();
    RoadNode* clone = dynamic_cast<RoadNode*>(copy);
    ASSERT_NE(clone, nullptr);
    // The source holds x = 1 and model number 4 by now, so zeros here can only be the defaults of
    // a new node.
    EXPECT_EQ(clone->m_org.x, 0.0f);
    EXPECT_EQ(clone->m_modelNum, 0);
    EXPECT_NE(clone->GetName(), node->GetName());
    delete copy;
    delete made;
}

}  // namespace
}  // namespace test
