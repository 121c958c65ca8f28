/*
 * Checks a camera record through zeroed construction, the split of one viewing angle over two
 * axes, XML attributes and the angles that aim it at a point. Each test makes its own record, and
 * the XML tests also make a document with one "Camera" element to hold the attributes. Saving is
 * checked first on the attribute text and then on a second record loaded from the saved and
 * reparsed document. The aiming test turns the angles back into a matrix, so their signs are tied
 * to the matrix convention and not just to expected numbers.
 */
#include "XmlTestSupport.h"

#include "core/CameraProperties.h"
#include "core/CMatrix.h"
#include "support/CommaLocale.h"

#include <gtest/gtest.h>

namespace {

// The element is appended as well as returned, so that saving the whole document later also writes
// it.
ref_ptr<XmlNode> Element(XmlDocument* doc)
{
    ref_ptr<XmlNode> e(doc->CreateNode(XML_NODE_ELEMENT, "Camera"));
    doc->AppendChild(e.get());
    return e;
}

TEST(CameraProperties, ConstructionZeroesEveryValue)
{
    CameraProperties camera;
    EXPECT_EQ(0, camera.WorldOrigin.x);
    EXPECT_EQ(0, camera.WorldOrigin.y);
    EXPECT_EQ(0, camera.WorldOrigin.z);
    EXPECT_EQ(0, camera.RotYaw);
    EXPECT_EQ(0, camera.RotPitch);
    EXPECT_EQ(0, camera.RotRoll);
    EXPECT_EQ(0, camera.FovX);
    EXPECT_EQ(0, camera.FovY);
}

TEST(CameraProperties, SetFovScalesTheLongerSide)
{
    // Both orientations use the factor width / height. At 800 x 600 the height keeps the 90
    // degrees and the width gets 90 * 800 / 600 = 120; at 600 x 800 the width keeps 90 and the
    // height gets 90 * 600 / 800 = 67.5.
    const struct
    {
        float angle, width, height, fovX, fovY;
    } cases[] = {
        {90, 800, 600, 120, 90},
        {90, 600, 800, 90, 67.5f},
        {60, 500, 500, 60, 60},
        // No height to scale by: the angle on both axes, never a division
        // by zero.
        {90, 800, 0, 90, 90},
        {90, 0, 0, 90, 90},
        {90, 800, -600, 90, 90},
    };
    for (const auto& c : cases)
    {
        CameraProperties camera;
        camera.SetFov(c.angle, c.width, c.height);
        EXPECT_FLOAT_EQ(c.fovX, camera.FovX) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(c.fovY, camera.FovY) << c.width << "x" << c.height;
    }
}

TEST(CameraProperties, SavedRecordWritesFixedPointAndReadsBackThroughAFile)
{
    // Held for the whole test, so that neither the writing nor the reading may take its decimal
    // mark from the locale.
    test::CommaLocale comma;
    CameraProperties camera;
    camera.WorldOrigin = CVector(54.348f, -63.34f, 354.97f);
    camera.RotYaw = -3.934f;
    camera.RotPitch = 0.376f;
    camera.RotRoll = 12.5f;
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> e = Element(doc.get());
    camera.SaveToXml(e.get());
    // Three decimals, padded with zeros. The inputs have no more than three, so the text loses
    // nothing that the comparison after loading would notice.
    EXPECT_STREQ("54.348 -63.340 354.970", e->GetAttribute("WorldOrigin"));
    EXPECT_STREQ("-3.934", e->GetAttribute("RotYaw"));
    EXPECT_STREQ("0.376", e->GetAttribute("RotPitch"));
    EXPECT_STREQ("12.500", e->GetAttribute("RotRoll"));

    ref_ptr<XmlDocument> again = test::Parse(test::Save(doc.get()));
    ref_ptr<XmlNode> read = test::Cursor(again.get());
    // Moves the cursor onto the element. Without it the load below would have no attributes to
    // read, hence the assert.
    ASSERT_TRUE(again->FirstChild(read.get(), "Camera"));
    CameraProperties loaded;
    loaded.LoadFromXml(read.get());
    EXPECT_FLOAT_EQ(54.348f, loaded.WorldOrigin.x);
    EXPECT_FLOAT_EQ(-63.34f, loaded.WorldOrigin.y);
    EXPECT_FLOAT_EQ(354.97f, loaded.WorldOrigin.z);
    EXPECT_FLOAT_EQ(-3.934f, loaded.RotYaw);
    EXPECT_FLOAT_EQ(0.376f, loaded.RotPitch);
    EXPECT_FLOAT_EQ(12.5f, loaded.RotRoll);
}

TEST(CameraProperties, MissingAttributesAndANullNodeKeepTheRecord)
{
    CameraProperties camera;
    camera.WorldOrigin = CVector(1, 2, 3);
    camera.RotYaw = 4;
    camera.RotPitch = 5;
    camera.RotRoll = 6;
    // No check follows at once: the origin and the pitch, which the second load does not supply
    // either, would still show a change made here.
    camera.LoadFromXml(nullptr);
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> e = Element(doc.get());
    e->SetAttribute("RotYaw", "7.5");
    e->SetAttribute("RotRoll", "8");
    camera.LoadFromXml(e.get());
    EXPECT_EQ(1, camera.WorldOrigin.x);
    EXPECT_EQ(3, camera.WorldOrigin.z);
    EXPECT_FLOAT_EQ(7.5f, camera.RotYaw);
    EXPECT_FLOAT_EQ(5, camera.RotPitch);  // no "RotPitch": the old pitch stays
    EXPECT_FLOAT_EQ(8, camera.RotRoll);
}

TEST(CameraProperties, AnOriginCutShortKeepsTheComponentsItDoesNotGive)
{
    CameraProperties camera;
    camera.WorldOrigin = CVector(1, 2, 3);
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> e = Element(doc.get());
    // Reading stops at the "x". The 30 behind it is not moved up or matched to z, so z stays 3.
    e->SetAttribute("WorldOrigin", "10.5 x 30");
    camera.LoadFromXml(e.get());
    EXPECT_FLOAT_EQ(10.5f, camera.WorldOrigin.x);
    EXPECT_EQ(2, camera.WorldOrigin.y);
    EXPECT_EQ(3, camera.WorldOrigin.z);
}

}  // namespace

namespace {

// The look-at angles rebuild a rotation whose viewing axis (column 2 of the
// engine's row-vector matrix) points from the camera at the target, with
// the camera's right axis level (no roll).
TEST(CameraProperties, LookAtTurnsTheViewingAxisOntoThePoint)
{
    const float kHalfPi = 1.5707963f;
    // With d = target - eye, the yaw is atan2(-d.x, d.z) and the pitch asin(d.y / length). For the
    // last row d is (-5, -5, 6): atan2(5, 6) = 0.6947 and asin(-5 / sqrt(86)) = -0.5694. A target
    // on the +x side therefore gives a negative yaw.
    struct Row
    {
        CVector eye, target;
        float yaw, pitch;
    } rows[] = {
        {{0, 0, 0}, {0, 0, 10}, 0, 0},
        {{0, 0, 0}, {10, 0, 0}, -kHalfPi, 0},
        {{5, 1, 5}, {5, 11, 15}, 0, kHalfPi / 2},
        {{1, 2, 3}, {-4, -3, 9}, 0.6947383f, -0.5694440f},
    };
    for (const Row& row : rows)
    {
        CameraProperties camera;
        camera.WorldOrigin = row.eye;
        camera.LookAt(row.target);
        EXPECT_NEAR(row.yaw, camera.RotYaw, 1e-5f);
        EXPECT_NEAR(row.pitch, camera.RotPitch, 1e-5f);
        EXPECT_NEAR(0.0f, camera.RotRoll, 1e-5f);
        CMatrix m;
        MatrixFromEulerAngles(m, camera.RotYaw, camera.RotPitch, camera.RotRoll);
        // Scaled to length 1, because a column of a rotation matrix has unit length.
        CVector d = (row.target - row.eye).GetNormalized();
        EXPECT_NEAR(d.x, m.Get(0, 2), 1e-5f);
        EXPECT_NEAR(d.y, m.Get(1, 2), 1e-5f);
        EXPECT_NEAR(d.z, m.Get(2, 2), 1e-5f);
        // The y part of column 0, the right axis: zero means that the axis is level.
        EXPECT_NEAR(0.0f, m.Get(1, 0), 1e-5f);
    }
}

}  // namespace
