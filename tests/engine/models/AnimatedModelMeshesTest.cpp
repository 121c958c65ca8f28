// Drawing a list of meshes with one material set: the world matrix around
// the list, each mesh's material of the set, and the draw of each kind.
#include "models/AnimatedModel.h"
#include "models/AnimatedModelInstance.h"
#include "plugins/RecordingRenderDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

typedef std::vector<std::string> Lines;

ModelMaterial Material(float first, int texture = -1)
{
    ModelMaterial m;
    m.values[0] = first;
    if (texture >= 0)
    {
        MaterialTexture t;
        t.kind = 2;
        t.channel = 1;
        t.textureId = texture;
        m.textures.push_back(t);
    }
    return m;
}

// Mesh 0 static with material 0, mesh 1 on bone 0 with material 1, mesh 2
// on no bone. Set 0's materials start with 1 and 2, set 1's with 3 and 4;
// set 1's first has a texture of kind 2.
class MeshListTest : public ::testing::Test
{
protected:
    MeshListTest()
    {
        m_saved = AnimatedModel::GetRenderDevice();
        AnimatedModel::SetRenderDevice(&device);
        model.m_skins.push_back(MaterialSet{Material(1), Material(2)});
        model.m_skins.push_back(MaterialSet{Material(3, 7), Material(4)});
        model.m_meshes = new ModelMesh[3];
        model.m_meshCount = 3;
        const int types[3] = {MESH_STATIC, MESH_BONE_ATTACHED, MESH_STATIC};
        const int bones[3] = {0, 0, -1};
        for (int i = 0; i < 3; ++i)
        {
            ModelMesh& mesh = model.m_meshes[i];
            mesh.m_index = i;
            mesh.m_type = types[i];
            mesh.m_bone = bones[i];
            mesh.m_material = i == 1 ? 1 : 0;
            mesh.m_materialSets = &model.m_skins;
            mesh.m_vertexCount = 4;
            mesh.m_drawVertexCount = 4;
            mesh.m_drawIndexCount = 6;
            mesh.m_vertexBuffer = MeshBufferHandle{10, 4, -1};
            mesh.m_indexBuffer = MeshBufferHandle{20, 6, -1};
            meshes.push_back(&mesh);
        }
        model.m_rootMatrix = CMatrix::Identity();
        model.m_rootMatrix.m[3][1] = 3;
        instance.Init(&model);
    }
    ~MeshListTest() override
    {
        instance.Release();
        model.Clear();
        AnimatedModel::SetRenderDevice(m_saved);
    }

    // The first float of each SetMaterial.
    std::vector<float> MaterialsSet() const
    {
        std::vector<float> out;
        for (const RecordedCall& c : device.Log().Calls())
            if (c.name == "SetMaterial")
                out.push_back(c.Array<float>(0).at(0));
        return out;
    }

    RecordingRenderDevice device;
    AnimatedModel model;
    AnimatedModelInstance instance;
    ModelVector<ModelMesh*> meshes;

private:
    RenderDevice* m_saved = nullptr;
};

TEST_F(MeshListTest, EachMeshIsDrawnWithItsMaterialOfTheSet)
{
    CMatrix world = CMatrix::Identity();
    world.m[3][0] = 5;
    EXPECT_EQ(1, model.RenderMeshes(world, &instance, meshes, 1));
    EXPECT_EQ((Lines{"SetWorldMatrix", "SetMaterial", "SetTexture", "SetTexCoordIndex", "SetTextureStageOp",
                     "SetMeshVertexBuffer", "SetMeshIndexBuffer", "DrawIndexedDynamic", "SetMaterial",
                     "PushWorldMatrix", "MultiplyWorldMatrix", "SetMeshVertexBuffer", "SetMeshIndexBuffer",
                     "DrawIndexedDynamic", "PopWorldMatrix", "ResetWorldMatrix"}),
              device.Log().Names());
    EXPECT_FLOAT_EQ(5.0f, device.Log().Find("SetWorldMatrix")->Matrix(0).m[3][0]);
    EXPECT_EQ((std::vector<float>{3, 4}), MaterialsSet());
    // Stage 0 with the texture, its channel and kind 2's colour operation.
    EXPECT_EQ(7, device.Log().Find("SetTexture")->Int(1));
    EXPECT_EQ(1, device.Log().Find("SetTexCoordIndex")->Int(2));
    EXPECT_EQ(17, device.Log().Find("SetTextureStageOp")->Int(2));
    // The index buffer counts from the vertex buffer's first vertex; two
    // triangles from index 20.
    EXPECT_EQ(10, device.Log().Find("SetMeshIndexBuffer")->Int(2));
    const RecordedCall* draw = device.Log().Find("DrawIndexedDynamic");
    EXPECT_EQ(3, draw->Int(0));
    EXPECT_EQ(4, draw->Int(2));
    EXPECT_EQ(20, draw->Int(3));
    EXPECT_EQ(2, draw->Int(4));
    // A static instance answers the root matrix for the bone.
    EXPECT_FLOAT_EQ(3.0f, device.Log().Find("MultiplyWorldMatrix")->Matrix(0).m[3][1]);
    EXPECT_EQ(1, device.Log().Find("ResetWorldMatrix")->Int(0));
}

TEST_F(MeshListTest, ASetOutsideTheModelsDrawsWithSetZero)
{
    model.RenderMeshes(CMatrix::Identity(), &instance, meshes, 5);
    EXPECT_EQ((std::vector<float>{1, 2}), MaterialsSet());
    device.Log().Clear();
    model.RenderMeshes(CMatrix::Identity(), &instance, ModelVector<ModelMesh*>(), 0);
    EXPECT_EQ((Lines{"SetWorldMatrix", "ResetWorldMatrix"}), device.Log().Names());
}

}  // namespace
