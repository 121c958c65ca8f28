// The impostor resources of animated models: the shader programs of Init,
// the ring of quads, its indices and the picture texture of an item.
#include "AnimatedModelsTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Loads one item through a real model list and checks the impostor resources made for it. The
// model file is written first; tests then vary the box attributes or set the device to fail before
// loading.
class AnimatedModelsImpostors : public test::AnimServerTest
{
protected:
    AnimatedModelsImpostors() { EXPECT_TRUE(test::WriteDraftModel(Path("Unit.sam"), 2, false)); }

    test::AnimDevice& Device() { return animHost.animDevice; }

    // One model "unit" with impostors and the given box attributes.
    void LoadUnit(const std::string& box)
    {
        // The box text goes into the element as it stands, so an empty string leaves the box
        // attributes out.
        std::string list = WriteList("list.xml", "<model id=\"unit\" file=\"" + Path("Unit.sam") +
                                                     "\" useImpostors=\"yes\" " + box + "/>\n");
        Load({"unit"}, list);
        ASSERT_EQ(1, server->GetItemCount());
    }

    std::vector<float> Vertices(int id)
    {
        // An unknown id gives null bytes and so an empty list, which makes the callers' size check
        // fail instead of reading through null.
        const std::vector<uint8_t>* bytes = Device().GetVertexBytes(id);
        std::vector<float> out(bytes ? bytes->size() / 4 : 0);
        if (!out.empty())
            std::memcpy(out.data(), bytes->data(), out.size() * 4);
        return out;
    }
};

TEST_F(AnimatedModelsImpostors, TheRingOfQuadsOfAKnownBox)
{
    // Width 6, depth 8: r = 10 / 2; height 5 from y = 1.
    LoadUnit("bBoxMin=\"-3 1 -4\" bBoxMax=\"3 6 4\"");
    // The radius is half the diagonal of the base, sqrt(6² + 8²) / 2 = 5, so the quad is wide
    // enough from whichever side the box is seen.
    AnimatedModelItem* item = Item(0);
    EXPECT_TRUE(item->m_useImpostors);
    // The base is the box's lowest y. The vertices start at y = 0, so the base is kept apart on
    // the item.
    EXPECT_EQ(1.0f, item->m_impostorBase);

    const RecordedCall* create = Device().Log().Find("CreateResource");
    ASSERT_TRUE(create);
    EXPECT_EQ(21, create->Int(0));
    EXPECT_EQ(240, create->Int(1));
    EXPECT_EQ("Impostors", create->Text(2));
    std::vector<float> v = Vertices(item->m_impostorVertices);
    // Five floats for each vertex: x, y, the number of its quad, and two texture coordinates.
    ASSERT_EQ(240u * 5, v.size());
    for (int quad = 0; quad < 60; ++quad)
    {
        // Corners run bottom left, top left, bottom right, top right, and the last float is 1 at
        // the bottom. All 60 quads are the same but for the third float, which tells them apart
        // within a batch.
        const float expected[20] = {-5, 0, float(quad), 0, 1, -5, 5, float(quad), 0, 0,
                                    5,  0, float(quad), 1, 1, 5,  5, float(quad), 1, 0};
        EXPECT_EQ(std::vector<float>(expected, expected + 20), std::vector<float>(&v[quad * 20], &v[quad * 20 + 20]))
            << quad;
    }

    const std::vector<uint16_t>* indices = Device().GetIndices(item->m_impostorIndices);
    ASSERT_TRUE(indices);
    ASSERT_EQ(360u, indices->size());
    // Two triangles share the edge between corners 1 and 2, and each quad moves the indices on by
    // 4. The last quad, 59, therefore starts at 59 × 4 = 236.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}),
              std::vector<uint16_t>(indices->begin(), indices->begin() + 12));
    EXPECT_EQ((std::vector<uint16_t>{236, 237, 238, 238, 237, 239}),
              std::vector<uint16_t>(indices->end() - 6, indices->end()));

    const RecordedCall* texture = Device().Log().Find("CreateTexture");
    ASSERT_TRUE(texture);
    EXPECT_EQ("$ImpostorTex.unit.sam", texture->Text(0));
    EXPECT_EQ(256, texture->Int(1));
    EXPECT_EQ(256, texture->Int(2));
    EXPECT_EQ(1, texture->Int(3));
    EXPECT_EQ(item->m_impostorTexture, texture->result);
    std::string id = std::to_string(item->m_impostorTexture);
    EXPECT_EQ((std::vector<std::string>{"SetTextureState(" + id + ", 3, 3)", "SetTextureState(" + id + ", 4, 3)",
                                        "SetTextureState(" + id + ", 0, 1)"}),
              Device().Log().Texts("SetTextureState"));
    EXPECT_TRUE(Device().Log().Errors().empty());

    // Taken before the release, because the device may hold other buffers and textures; just one
    // of each may go.
    size_t buffers = Device().GetLiveVertexBufferCount();
    size_t textures = Device().GetLiveTextureCount();
    server->Release();
    EXPECT_EQ(buffers - 1, Device().GetLiveVertexBufferCount());
    EXPECT_EQ(textures - 1, Device().GetLiveTextureCount());
    EXPECT_EQ(0u, Device().GetLiveIndexBufferCount());
}

TEST_F(AnimatedModelsImpostors, AZeroBoxPutsEveryVertexAtTheOrigin)
{
    // Equal corners give radius 0 and height 0. The quads collapse, but the buffers and the
    // texture are still made and the base is still the box's lowest y, 2.
    LoadUnit("bBoxMin=\"2 2 2\" bBoxMax=\"2 2 2\"");
    std::vector<float> v = Vertices(Item(0)->m_impostorVertices);
    ASSERT_EQ(240u * 5, v.size());
    for (int vertex = 0; vertex < 240; ++vertex)
    {
        EXPECT_EQ(0.0f, v[vertex * 5]);
        EXPECT_EQ(0.0f, v[vertex * 5 + 1]);
    }
    EXPECT_EQ(2.0f, Item(0)->m_impostorBase);
    EXPECT_GE(Item(0)->m_impostorIndices, 0);
    EXPECT_GE(Item(0)->m_impostorTexture, 0);
}

TEST_F(AnimatedModelsImpostors, FailedCreationsKeepNoneAndReleaseNothing)
{
    // Has to be set before LoadUnit, since the resources are created while the list loads.
    Device().failCreate = true;
    LoadUnit("");
    AnimatedModelItem* item = Item(0);
    EXPECT_EQ(-1, item->m_impostorVertices);
    EXPECT_EQ(-1, item->m_impostorIndices);
    EXPECT_EQ(-1, item->m_impostorTexture);
    // With no texture there is no id to set states on.
    EXPECT_EQ(0u, Device().Log().Count("SetTextureState"));
    Device().Log().Clear();
    server->Release();
    // -1 marks a resource that was not created, and Release must not pass it to the device.
    EXPECT_EQ(0u, Device().Log().Count("ReleaseVertexBuffer"));
    EXPECT_EQ(0u, Device().Log().Count("ReleaseTexture"));
    EXPECT_TRUE(Device().Log().Errors().empty());
}

TEST_F(AnimatedModelsImpostors, RefusedLocksWriteNothing)
{
    // Creation still works here, so the ids are valid, but the contents cannot be written.
    Device().failLock = true;
    LoadUnit("");
    EXPECT_GE(Item(0)->m_impostorVertices, 0);
    // A refused lock must not be followed by an unlock, as there is nothing to close.
    EXPECT_EQ(0u, Device().Log().Count("UnlockBuffer"));
    EXPECT_EQ(0u, Device().Log().Count("UnlockIndexBuffer"));
    const std::vector<uint16_t>* indices = Device().GetIndices(Item(0)->m_impostorIndices);
    ASSERT_TRUE(indices);
    // The 360 indices remain zero, which shows that nothing was written past the refused lock.
    EXPECT_EQ(std::vector<uint16_t>(360, 0), *indices);
}

TEST_F(AnimatedModelsImpostors, InitLoadsBothProgramsOrFails)
{
    EXPECT_TRUE(server->Init());
    EXPECT_TRUE(server->IsInitialised());
    EXPECT_TRUE(server->GetImpostorVS());
    EXPECT_TRUE(server->GetImpostorPS());
    EXPECT_EQ((std::vector<std::string>{"data/shaders/impostorTest_vs11.vs", "data/shaders/impostorTest_ps11.ps"}),
              std::vector<std::string>({Device().Log().Find("LoadShaderProgram", 0)->Text(0),
                                        Device().Log().Find("LoadShaderProgram", 1)->Text(0)}));
    EXPECT_EQ("ImpostorVS", Device().Log().Find("LoadShaderProgram", 0)->Text(1));
    EXPECT_EQ(0, Device().Log().Find("LoadShaderProgram", 0)->Int(2));
    EXPECT_EQ("ImpostorPS", Device().Log().Find("LoadShaderProgram", 1)->Text(1));
    EXPECT_EQ(3, Device().Log().Find("LoadShaderProgram", 1)->Int(2));
    server->Release();
    // Release drops the programs, so the Init below has to load them anew and meets the failure.
    EXPECT_FALSE(server->GetImpostorVS());

    // The vertex program loads and the pixel program then fails, so one program alone must not
    // count as initialised.
    Device().FailLoad("data/shaders/impostorTest_ps11.ps");
    EXPECT_FALSE(server->Init());
    EXPECT_FALSE(server->IsInitialised());

    Device().Log().Clear();
    Device().FailLoad("data/shaders/impostorTest_vs11.vs");
    EXPECT_FALSE(server->Init());
    // The vertex program is loaded first and its failure ends Init, so the pixel program is not
    // tried and the count is 1.
    EXPECT_EQ(1u, Device().Log().Count("LoadShaderProgram"));
}

}  // namespace
