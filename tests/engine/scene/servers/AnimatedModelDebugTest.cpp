// The model's debug overlays: link points, skeleton, collision shapes and
// the texture filter setting.
#include "ModelPassSupport.h"

#include "core/Client.h"
#include "core/Kernel.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using test::MeshSpec;

ModelBone Bone(const char* name, int id, int parent)
{
    ModelBone b = {};
    // The record is zeroed and the last byte is never written, so a name that is too long is cut
    // but still ends in a zero.
    std::strncpy(b.name, name, sizeof b.name - 1);
    b.id = id;
    b.parent = parent;
    b.position = CVector(float(id), 0, 0);
    b.rotation = Quaternion();
    return b;
}

// Gives each test a model of one mesh and three bones: a root with the children LP_gun and leaf.
// The log is cleared last, so calls made while building the model do not show up in the tests.
class ModelDebug : public test::ModelPassTest
{
protected:
    ModelDebug()
    {
        model.reset(NewModel({{MESH_STATIC, 0, 0}}));
        model->m_bones = {Bone("root", 0, -1), Bone("LP_gun", 1, 0), Bone("leaf", 2, 0)};
        model->m_boneCount = 3;
        // One matrix for each bone; a test that adds a bone has to grow this list as well.
        model->m_inverseBindMatrices.assign(3, CMatrix::Identity());
        device().Log().Clear();
    }
    // Runs before the members and the base fixture are destroyed, so the model is emptied while
    // the pass host and its device still exist.
    ~ModelDebug() override { model->Clear(); }
    std::unique_ptr<AnimatedModel> model;
};

TEST_F(ModelDebug, LinkPointOnAHiddenPartDrawsNothing)
{
    // With no visible mesh, even the link point's label must stay away.
    ModelVector<ModelMesh*> none;
    model->DrawLinkPoints(CMatrix::Identity(), nullptr, none);
    EXPECT_TRUE(passHost.lineColours.empty());
    EXPECT_TRUE(passHost.texts.empty());
    EXPECT_TRUE(device().OpenStacks().empty());

    ModelVector<ModelMesh*> visible = {&model->m_meshes[0]};
    model->DrawLinkPoints(CMatrix::Identity(), nullptr, visible);
    // Three axis lines and one label for three bones: just the bone whose name starts with LP_ is
    // drawn.
    EXPECT_EQ(passHost.lineColours, (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF}));
    EXPECT_EQ(passHost.texts, std::vector<std::string>{"LP_gun"});
    EXPECT_EQ(passHost.fonts, std::vector<std::string>{"Tahoma 14 1251"});
    EXPECT_TRUE(device().OpenStacks().empty());
}

TEST_F(ModelDebug, SkeletonDrawsParentsOnly)
{
    model->m_bones.push_back(Bone("tip", 3, 1));  // LP_gun now has a child
    model->m_inverseBindMatrices.assign(4, CMatrix::Identity());
    model->DrawSkeleton(nullptr);
    // root: three axes and a label; LP_gun: three axes, the white line to
    // root and a label; the leaves nothing.
    EXPECT_EQ(passHost.lineColours, (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFF0000, 0xFF00FF00,
                                                           0xFF0000FF, 0xFFFFFFFF}));
    EXPECT_EQ(passHost.texts, (std::vector<std::string>{"root", "LP_gun"}));
    EXPECT_TRUE(device().OpenStacks().empty());
}

TEST_F(ModelDebug, CollisionShapesByKind)
{
    CollisionPrimitive box, sphere, capsule;
    box.kind = 0;
    // The size holds full extents, so the box reaches half of each to either side: y starts at -4
    // / 2 = -2 and z ends at 6 / 2 = 3.
    box.size = CVector(2, 4, 6);
    sphere.kind = 1;
    sphere.size = CVector(1, 0, 0);
    capsule.kind = 2;
    capsule.size = CVector(0.5f, 3, 0);
    // Each shape is drawn alone and the triangle counter is zeroed in between, so 800 belongs to
    // the sphere and 80 to the capsule.
    model->m_collisionPrimitives = {sphere};
    model->DrawCollision(CMatrix::Identity(), 0xFF123456);
    EXPECT_EQ(passHost.triangles, 800);
    passHost.triangles = 0;
    model->m_collisionPrimitives = {capsule};
    model->DrawCollision(CMatrix::Identity(), 0xFF123456);
    EXPECT_EQ(passHost.triangles, 80);
    passHost.triangles = 0;
    model->m_collisionPrimitives = {box};
    model->m_collisionVertices = {CVector(0, 0, 0), CVector(1, 0, 0), CVector(0, 1, 0)};
    // The second triangle names vertex 9, while the list holds vertices 0 to 2.
    model->m_collisionTriangles = {CollisionTriangle{{0, 1, 2}}, CollisionTriangle{{0, 1, 9}}};
    // Drops the calls of the sphere and the capsule, since the whole sequence of names is compared
    // below.
    device().Log().Clear();
    model->DrawCollision(CMatrix::Identity(), 0xFF123456);
    ASSERT_EQ(passHost.boxes.size(), 1u);
    EXPECT_FLOAT_EQ(passHost.boxes[0].first.y, -2.0f);
    EXPECT_FLOAT_EQ(passHost.boxes[0].second.z, 3.0f);
    EXPECT_EQ(passHost.triangles, 1);  // a triangle naming a missing vertex is skipped
    std::vector<std::string> names = device().Log().Names();
    // The order counts as much as the names: the box's own matrix is pushed, multiplied and popped
    // before the world matrix is reset, and the fill and depth modes are popped last.
    std::vector<std::string> expected = {"SetWorldMatrix", "PushFillMode",   "SetCullMode",      "PushDepthMode",
                                         "SetTexture",     "SetTexture",     "PushWorldMatrix",  "MultiplyWorldMatrix",
                                         "PopWorldMatrix", "ResetWorldMatrix", "PopFillMode",    "PopDepthMode"};
    EXPECT_EQ(names, expected);
}

TEST_F(ModelDebug, TextureFilterSetting)
{
    Client* client = g_Kernel->GetClient();
    struct Case
    {
        int value;
        const char* minMag;
        const char* mip;
    };
    // 0 gives the same pair as 4, so both linear filtering between mip levels and anisotropic
    // filtering have to be asked for by their own values.
    for (const Case& c : {Case{3, "Anisotropic", "Linear"}, Case{4, "Linear", "Point"}, Case{5, "Linear", "Linear"},
                          Case{0, "Linear", "Point"}})
    {
        client->g_texturesFilter.SetInt(c.value, true);
        // Cleared after the variable is set, so the log holds just what ApplyTextureFilterSetting
        // sends.
        device().Log().Clear();
        ApplyTextureFilterSetting();
        EXPECT_EQ(device().Log().Texts(),
                  (std::vector<std::string>{std::string("SetSamplerState(\"MIN_MAG_FILTER\", \"") + c.minMag + "\")",
                                            std::string("SetSamplerState(\"MIP_FILTER\", \"") + c.mip + "\")",
                                            "ApplySamplerStates()"}))
            << c.value;
    }
    // The client belongs to the kernel and outlives this test, so the variable is left at 4 and
    // not at the last case's 0.
    client->g_texturesFilter.SetInt(4, true);
}

}  // namespace
