#include "core/CameraProperties.h"

#include "core/Kernel.h"
#include "core/Xml.h"
#include "core/ref_ptr.h"

#include <gtest/gtest.h>

namespace {

TEST(CameraProperties, XmlRoundTripKeepsThreeDecimals)
{
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> node(doc->CreateNode(XML_NODE_ELEMENT, "Camera"));
    CameraProperties saved;
    saved.WorldOrigin = CVector(1.5f, -2.25f, 300.125f);
    saved.RotYaw = 45.0f;
    saved.RotPitch = -12.3456f;
    saved.RotRoll = 0.5f;
    saved.SaveToXml(node.get());
    EXPECT_STREQ(node->GetAttribute("WorldOrigin"), "1.500 -2.250 300.125");
    EXPECT_STREQ(node->GetAttribute("RotPitch"), "-12.346");

    CameraProperties loaded;
    loaded.LoadFromXml(node.get());
    EXPECT_FLOAT_EQ(loaded.WorldOrigin.z, 300.125f);
    EXPECT_FLOAT_EQ(loaded.RotYaw, 45.0f);
    EXPECT_NEAR(loaded.RotPitch, -12.346f, 1e-4);
    EXPECT_FLOAT_EQ(loaded.RotRoll, 0.5f);
}

TEST(CameraProperties, MissingAttributesKeepTheirValues)
{
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> node(doc->CreateNode(XML_NODE_ELEMENT, "Camera"));
    node->SetAttribute("RotYaw", "10");
    CameraProperties camera;
    camera.RotPitch = 7.0f;
    camera.WorldOrigin = CVector(1, 2, 3);
    camera.LoadFromXml(node.get());
    EXPECT_FLOAT_EQ(camera.RotYaw, 10.0f);
    EXPECT_FLOAT_EQ(camera.RotPitch, 7.0f) << "no RotPitch: the previous pitch";
    EXPECT_FLOAT_EQ(camera.WorldOrigin.y, 2.0f);
    camera.LoadFromXml(nullptr);
    EXPECT_FLOAT_EQ(camera.RotYaw, 10.0f);
}

TEST(CameraProperties, FieldOfViewCoversTheShorterSide)
{
    struct Case
    {
        float angle, width, height, fovX, fovY;
    };
    for (const Case& c : {Case{90, 800, 600, 120, 90}, Case{90, 600, 800, 90, 67.5f}, Case{60, 500, 500, 60, 60}})
    {
        CameraProperties camera;
        camera.SetFov(c.angle, c.width, c.height);
        EXPECT_FLOAT_EQ(camera.FovX, c.fovX) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(camera.FovY, c.fovY) << c.width << "x" << c.height;
    }
}

}  // namespace
