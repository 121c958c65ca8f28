// The static scene: the packing of models into the shared buffers, the
// buffers' contents, the refusals, and the drawing of passes and models.
#include "StaticModelsTestSupport.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "gsmodel/GSModel.h"
#include "gsmodel/GSModelArena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using test::KernelLog;

// The counts a model file is written with. A triangle takes three indices, so {10, 2} needs 10
// vertices and 6 indices.
struct ModelSize
{
    uint32_t vertices;
    uint32_t triangles;
};

// A copy of a model's placement that can be compared and printed. A model without a place reads
// {-1, -1, 0, 0}.
struct Where
{
    int vb, ib, firstVertex, firstIndex;
    bool operator==(const Where& o) const
    {
        return vb == o.vb && ib == o.ib && firstVertex == o.firstVertex && firstIndex == o.firstIndex;
    }
};

class StaticScene : public ::testing::Test
{
protected:
    // One StaticModels file with a model "m<i>" per size, loaded in order.
    void Load(const std::vector<ModelSize>& sizes, const std::vector<int>& tessellate = {})
    {
        std::string xml = "<StaticModels>\n";
        for (size_t i = 0; i < sizes.size(); ++i)
        {
            std::string file = m_dir.file("m" + std::to_string(i) + ".gsm");
            test::WriteFile(file, test::StaticModelBytes(sizes[i].vertices, sizes[i].triangles));
            // Models past the end of the list do not ask for tessellation, so most tests can leave
            // the list out.
            int t = i < tessellate.size() ? tessellate[i] : 0;
            xml += "<model id=\"m" + std::to_string(i) + "\" file=\"" + file + "\" tessellate=\"" +
                   std::to_string(t) + "\" />\n";
        }
        xml += "</StaticModels>\n";
        test::WriteFile(m_dir.file("scene.xml"), xml);
        ResourceServer::ItemRefs refs = Refs(sizes.size());
        m_server.LoadItemRefs(refs);
        // A later Load replaces the models instead of adding to them, which the count shows. A
        // failed ASSERT leaves only this function; the calling test runs on.
        ASSERT_EQ(int(sizes.size()), m_server.GetItemCount());
        // Kept because the expected indices are computed from these counts. A test that changes a
        // model must update its entry too.
        m_sizes = sizes;
    }

    // References to the models "m0" .. of the scene file Load wrote.
    ResourceServer::ItemRefs Refs(size_t count)
    {
        ResourceServer::ItemRefs refs;
        for (size_t i = 0; i < count; ++i)
        {
            ResourceItemRef ref;
            ref.id = ("m" + std::to_string(i)).c_str();
            ref.fileRef = ("file:" + m_dir.file("scene.xml")).c_str();
            refs.push_back(ref);
        }
        return refs;
    }

    std::vector<Where> Placements() const
    {
        std::vector<Where> out;
        for (int id = 0; id < m_server.GetItemCount(); ++id)
        {
            const StaticModelsServer::Placement* p = m_server.GetPlacement(id);
            out.push_back({p->vertexBuffer, p->indexBuffer, p->firstVertex, p->firstIndex});
        }
        return out;
    }

    // The sizes of the created buffers, in creation order.
    std::vector<int64_t> Created(const char* op) const
    {
        std::vector<int64_t> out;
        // Reads the whole log since its last clear. The size is the second argument of
        // CreateResource and the first of CreateIndexBuffer, and counts vertices or indices, not
        // bytes.
        for (const RecordedCall& c : m_host.device.Log().Calls())
            if (c.name == op)
                out.push_back(c.name == "CreateResource" ? c.Int(1) : c.Int(0));
        return out;
    }

    std::vector<std::string> Calls() const { return m_host.device.Log().Texts(""); }

    // Every vertex and index buffer of the server's scene as the device holds it.
    static std::pair<std::vector<std::vector<uint8_t>>, std::vector<std::vector<uint16_t>>> Contents(
        const StaticModelsServer& server, const RecordingRenderDevice& device)
    {
        // Works on copies, so a result taken before a rebuild can be compared with one taken after
        // it. Buffers the device does not know are skipped, which is why callers check the number
        // of buffers as well.
        std::vector<std::vector<uint8_t>> vertices;
        std::vector<std::vector<uint16_t>> indices;
        for (int i = 0; i < server.GetVertexBufferCount(); ++i)
            if (const std::vector<uint8_t>* bytes = device.GetVertexBytes(server.GetVertexBufferId(i)))
                vertices.push_back(*bytes);
        for (int i = 0; i < server.GetIndexBufferCount(); ++i)
            if (const std::vector<uint16_t>* values = device.GetIndices(server.GetIndexBufferId(i)))
                indices.push_back(*values);
        return std::make_pair(vertices, indices);
    }

    // Every model's vertices at its place in its vertex buffer, and its
    // indices (as m_sizes says it was loaded) moved by its first vertex.
    void ExpectEveryModelInItsPlace() const
    {
        for (int id = 0; id < m_server.GetItemCount(); ++id)
        {
            SCOPED_TRACE(id);
            const StaticModelsServer::Placement* p = m_server.GetPlacement(id);
            ASSERT_GE(p->vertexBuffer, 0);
            const std::vector<uint8_t>* bytes =
                m_host.device.GetVertexBytes(m_server.GetVertexBufferId(p->vertexBuffer));
            const std::vector<uint16_t>* indices = m_host.device.GetIndices(m_server.GetIndexBufferId(p->indexBuffer));
            ASSERT_NE(nullptr, bytes);
            ASSERT_NE(nullptr, indices);
            const GSModel* model = m_server.GetModel(id);
            // A vertex takes 32 bytes, so first vertex 10 starts at byte 320 of its buffer.
            size_t length = size_t(model->GetVertexCount()) * 32;
            ASSERT_LE(size_t(p->firstVertex) * 32 + length, bytes->size());
            // An unloaded model has no vertices to point to, and memcmp needs valid pointers even
            // for a length of 0.
            if (length)
            {
                EXPECT_EQ(0, std::memcmp(bytes->data() + size_t(p->firstVertex) * 32, model->GetVertices(), length));
            }
            // The expectation is worked out from the counts and not read from the model, so an
            // error in the model's own indices shows too.
            std::vector<uint16_t> expected = test::LoadedIndices(m_sizes[size_t(id)].vertices,
                                                                 m_sizes[size_t(id)].triangles);
            // Indices count from the start of the shared buffer: index 2 of a model placed at
            // vertex 30000 becomes 30002. A buffer holds at most 65536 vertices, so the highest
            // index, 65535, still fits 16 bits.
            for (uint16_t& i : expected)
                i = uint16_t(i + p->firstVertex);
            ASSERT_LE(size_t(p->firstIndex) + expected.size(), indices->size());
            EXPECT_EQ(expected, std::vector<uint16_t>(indices->begin() + p->firstIndex,
                                                      indices->begin() + p->firstIndex + int(expected.size())));
        }
    }

    // The order of these members matters. They are destroyed in reverse, so the server goes while
    // its host is still set and the device still exists.
    test::StaticHost m_host;
    test::ScopedHost m_scoped{&m_host};
    test::TempDir m_dir;
    StaticModelsServer m_server;
    std::vector<ModelSize> m_sizes;
};

// Lets the test framework print a placement when a comparison fails. It stands in the namespace of
// the type so that it is found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const Where& w)
{
    return out << "{" << w.vb << "," << w.ib << "," << w.firstVertex << "," << w.firstIndex << "}";
}

// Models are placed in load order, and vertices and indices overflow independently. 40000 + 30000
// vertices exceed 65536, so the second model opens buffer 1; the 10000 after it would still fit
// buffer 0 but follow in buffer 1. 65530 + 6 fill a buffer exactly, and one vertex more opens the
// next. With 20000 triangles, or 60000 indices, a second such model needs a new index buffer while
// its vertices stay in the first vertex buffer.
TEST_F(StaticScene, PackingStartsANewBufferOnOverflowAndSizesTheLastExactly)
{
    struct Case
    {
        const char* what;
        std::vector<ModelSize> sizes;
        std::vector<Where> placements;
        // The expected sizes in creation order. A buffer that was left for the next one has the
        // full 65536 and the last one has just what it holds, such as 30000 + 10000 = 40000.
        std::vector<int64_t> vertexBuffers, indexBuffers;
    } cases[] = {
        {"all in one", {{10, 2}, {20, 3}, {5, 1}}, {{0, 0, 0, 0}, {0, 0, 10, 6}, {0, 0, 30, 15}}, {35}, {18}},
        {"a later smaller model does not go back",
         {{40000, 1}, {30000, 1}, {10000, 1}},
         {{0, 0, 0, 0}, {1, 0, 0, 3}, {1, 0, 30000, 6}},
         {65536, 40000},
         {9}},
        {"exactly full",
         {{65530, 1}, {6, 1}, {1, 1}},
         {{0, 0, 0, 0}, {0, 0, 65530, 3}, {1, 0, 0, 6}},
         {65536, 1},
         {9}},
        {"indices overflow alone",
         {{3, 20000}, {3, 20000}, {4, 1000}},
         {{0, 0, 0, 0}, {0, 1, 3, 0}, {0, 1, 6, 60000}},
         {10},
         {65536, 63000}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Load(c.sizes);
        // The sizes are read from the whole log, so the buffers created for the case before must
        // be dropped first.
        m_host.device.Log().Clear();
        ASSERT_TRUE(m_server.BuildStaticScene());
        EXPECT_EQ(c.placements, Placements());
        EXPECT_EQ(c.vertexBuffers, Created("CreateResource"));
        EXPECT_EQ(c.indexBuffers, Created("CreateIndexBuffer"));
        EXPECT_EQ(int(c.vertexBuffers.size()), m_server.GetVertexBufferCount());
        EXPECT_EQ(int(c.indexBuffers.size()), m_server.GetIndexBufferCount());
        for (const RecordedCall& call : m_host.device.Log().Calls())
            if (call.name == "CreateResource")
            {
                EXPECT_EQ(7, call.Int(0));
                EXPECT_EQ("ModelMesh", call.Text(2));
            }
        EXPECT_TRUE(m_host.device.Log().Errors().empty());
    }
}

TEST_F(StaticScene, TheBuffersHoldEachModelsBytesAtItsOffsetWithRebasedIndices)
{
    // 10 + 40000 vertices lie in buffer 0. Another 30000 would exceed 65536, so model 2 opens
    // buffer 1 and model 3 follows it there. The indices, 6 + 9 + 6 + 9 = 30, fit one buffer.
    Load({{10, 2}, {40000, 3}, {30000, 2}, {7, 3}});
    ASSERT_TRUE(m_server.BuildStaticScene());
    ASSERT_EQ(2, m_server.GetVertexBufferCount());
    ASSERT_EQ(1, m_server.GetIndexBufferCount());
    const std::vector<uint16_t>* indices = m_host.device.GetIndices(m_server.GetIndexBufferId(0));
    ASSERT_NE(nullptr, indices);
    ASSERT_EQ(size_t(30), indices->size());
    int indexAt = 0;
    for (int id = 0; id < 4; ++id)
    {
        const StaticModelsServer::Placement* p = m_server.GetPlacement(id);
        const std::vector<uint8_t>* bytes = m_host.device.GetVertexBytes(m_server.GetVertexBufferId(p->vertexBuffer));
        ASSERT_NE(nullptr, bytes);
        const GSModel* model = m_server.GetModel(id);
        size_t length = size_t(model->GetVertexCount()) * 32;
        ASSERT_LE(size_t(p->firstVertex) * 32 + length, bytes->size());
        EXPECT_EQ(0, std::memcmp(bytes->data() + size_t(p->firstVertex) * 32, model->GetVertices(), length)) << id;
        std::vector<uint16_t> expected = test::LoadedIndices(m_sizes[id].vertices, m_sizes[id].triangles);
        for (uint16_t& i : expected)
            i = uint16_t(i + p->firstVertex);
        // The running sum gives first indices 0, 6, 15 and 21, so the models follow each other
        // without gaps even where the vertex buffer changes.
        EXPECT_EQ(indexAt, p->firstIndex);
        EXPECT_EQ(expected, std::vector<uint16_t>(indices->begin() + indexAt,
                                                  indices->begin() + indexAt + int(expected.size())))
            << id;
        indexAt += int(expected.size());
    }
    // Model 3 follows model 2 in buffer 1; its first triangle (0 1 2) is
    // held reversed and moved by 30000.
    EXPECT_EQ(30000 + 2, (*indices)[21]);
    EXPECT_TRUE(m_host.device.Log().Errors().empty());
}

TEST_F(StaticScene, ARebuildPlacesModelsAgainFromTheirOwnIndices)
{
    Load({{10, 2}, {7, 3}});
    ASSERT_TRUE(m_server.BuildStaticScene());
    // The second build has to start from the models' own indices. If the first had moved them in
    // place, model 1 would now be moved by 10 twice and its index 0 would read 20.
    ASSERT_TRUE(m_server.BuildStaticScene());
    const std::vector<uint16_t>* indices = m_host.device.GetIndices(m_server.GetIndexBufferId(0));
    ASSERT_NE(nullptr, indices);
    std::vector<uint16_t> expected = test::LoadedIndices(7, 3);
    for (uint16_t& i : expected)
        i = uint16_t(i + 10);
    // Skips the 6 indices of model 0; the rest of the buffer must be model 1 alone.
    EXPECT_EQ(expected, std::vector<uint16_t>(indices->begin() + 6, indices->end()));
    // One vertex and one index buffer are alive, so the pair of the first build was released.
    EXPECT_EQ(2u, m_host.device.GetLiveVertexBufferCount() + m_host.device.GetLiveIndexBufferCount());
}

// The device hands a rebuild the storage its released buffers had: a scene
// built after a larger one (more and fuller buffers) holds exactly the
// bytes a fresh device gets for the same models, nothing of the old scene.
TEST_F(StaticScene, ARebuildAfterALargerSceneHoldsWhatAFreshBuildHolds)
{
    // 30007 vertices lie in buffer 0, and the next 50000 open buffer 1. The 6 + 9 + 3 indices
    // share one buffer.
    const std::vector<ModelSize> small = {{30000, 2}, {7, 3}, {50000, 1}};
    auto buffers = &StaticScene::Contents;

    // Each model of 60000 vertices and 60000 indices needs a buffer of either kind for itself, and
    // the small one joins the last. That makes three and three, against two and one for the scene
    // that follows.
    Load({{60000, 20000}, {60000, 20000}, {60000, 20000}, {9, 4}});
    ASSERT_TRUE(m_server.BuildStaticScene());
    Load(small);
    ASSERT_TRUE(m_server.BuildStaticScene());
    const auto rebuilt = buffers(m_server, m_host.device);

    test::StaticHost freshHost;
    // From here on the fresh host is the current one. The server is declared after it and so is
    // destroyed before the earlier host comes back.
    test::ScopedHost scoped(&freshHost);
    StaticModelsServer fresh;
    // These references point to the scene file that the last Load wrote, so the fresh server reads
    // the same models.
    ResourceServer::ItemRefs refs = Refs(small.size());
    fresh.LoadItemRefs(refs);
    ASSERT_EQ(int(small.size()), fresh.GetItemCount());
    ASSERT_TRUE(fresh.BuildStaticScene());
    const auto expected = buffers(fresh, freshHost.device);

    // Fixes the number of buffers first: two results without buffers would also compare equal.
    ASSERT_EQ(2u, expected.first.size());
    ASSERT_EQ(1u, expected.second.size());
    EXPECT_TRUE(rebuilt.first == expected.first);
    EXPECT_TRUE(rebuilt.second == expected.second);
    EXPECT_TRUE(m_host.device.Log().Errors().empty());
}

// A rebuild of an unchanged scene takes back its own released storage: it
// must hold byte for byte what the first build wrote, the unwritten tail of
// a full buffer included, with every model where it was.
TEST_F(StaticScene, ASecondBuildHoldsExactlyWhatTheFirstWrote)
{
    // 30000 + 7 vertices leave most of buffer 0 unwritten, because 50000 more do not fit. The
    // second vertex buffer gets 50009 vertices, and the 60027 indices fit one index buffer.
    Load({{30000, 2}, {7, 3}, {50000, 20000}, {9, 4}});
    auto contents = [this] { return Contents(m_server, m_host.device); };
    ASSERT_TRUE(m_server.BuildStaticScene());
    const auto first = contents();
    const std::vector<Where> placed = Placements();
    ASSERT_EQ(2u, first.first.size());
    ASSERT_EQ(1u, first.second.size());
    // Buffer 0 holds 30007 vertices of 65536; the rest reads zero.
    EXPECT_TRUE(std::all_of(first.first[0].begin() + 30007 * 32, first.first[0].end(),
                            [](uint8_t b) { return b == 0; }));

    ASSERT_TRUE(m_server.BuildStaticScene());
    EXPECT_EQ(placed, Placements());
    const auto second = contents();
    EXPECT_TRUE(second.first == first.first);
    EXPECT_TRUE(second.second == first.second);
    EXPECT_TRUE(m_host.device.Log().Errors().empty());
}

// The placement reads the counts each model had when it was read; a model
// loaded anew through its pointer afterwards is placed by its new counts
// all the same, never copied over its neighbour or past its buffer, and
// one that was left out may come in.
TEST_F(StaticScene, AModelChangedAfterItWasReadIsPlacedByItsNewCounts)
{
    struct Case
    {
        const char* what;
        std::vector<ModelSize> sizes;
        int changed;
        ModelSize now;
        std::vector<Where> placements;
        // In the first case 20 + 7 = 27 vertices and 12 + 9 = 21 indices. In the second the model
        // of 65537 vertices shrinks to 9, which gives 5 + 9 = 14 and 3 + 6 = 9.
        size_t vertices, indices;  // of the one vertex and index buffer
    } cases[] = {
        {"grown", {{10, 2}, {7, 3}}, 0, {20, 4}, {{0, 0, 0, 0}, {0, 0, 20, 12}}, 27, 21},
        {"left out, now fits", {{5, 1}, {65537, 1}}, 1, {9, 2}, {{0, 0, 0, 0}, {0, 0, 5, 3}}, 14, 9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Load(c.sizes);
        ASSERT_TRUE(m_server.BuildStaticScene());
        std::string file = m_dir.file("changed.gsm");
        test::WriteFile(file, test::StaticModelBytes(c.now.vertices, c.now.triangles));
        // The model is loaded behind the server's back, so the test asks for the build itself
        // instead of relying on the next render.
        ASSERT_TRUE(m_server.GetModel(c.changed)->Load(file.c_str()));
        m_sizes[size_t(c.changed)] = c.now;
        // Opened after the first build, because in the second case that build reports the model it
        // left out. The rebuild must report nothing.
        KernelLog log;
        ASSERT_TRUE(m_server.BuildStaticScene());
        EXPECT_EQ(c.placements, Placements());
        ASSERT_EQ(1, m_server.GetVertexBufferCount());
        ASSERT_EQ(1, m_server.GetIndexBufferCount());
        const std::vector<uint8_t>* bytes = m_host.device.GetVertexBytes(m_server.GetVertexBufferId(0));
        const std::vector<uint16_t>* indices = m_host.device.GetIndices(m_server.GetIndexBufferId(0));
        ASSERT_NE(nullptr, bytes);
        ASSERT_NE(nullptr, indices);
        // Exact sizes show that the new counts also decided how large the buffers were made, not
        // just where the models lie.
        EXPECT_EQ(c.vertices * 32, bytes->size());
        EXPECT_EQ(c.indices, indices->size());
        for (int id = 0; id < 2; ++id)
        {
            const StaticModelsServer::Placement* p = m_server.GetPlacement(id);
            const GSModel* model = m_server.GetModel(id);
            EXPECT_EQ(0, std::memcmp(bytes->data() + size_t(p->firstVertex) * 32, model->GetVertices(),
                                     size_t(model->GetVertexCount()) * 32))
                << id;
            std::vector<uint16_t> expected = test::LoadedIndices(m_sizes[id].vertices, m_sizes[id].triangles);
            for (uint16_t& i : expected)
                i = uint16_t(i + p->firstVertex);
            EXPECT_EQ(expected, std::vector<uint16_t>(indices->begin() + p->firstIndex,
                                                      indices->begin() + p->firstIndex + int(expected.size())))
                << id;
        }
        EXPECT_TRUE(test::Messages(log).empty());
        EXPECT_TRUE(m_host.device.Log().Errors().empty());
    }
}

// The models read lie in the server's arena in load order, each followed
// by its vertices and then its indices, so the build's one pass over them
// walks memory forward; a second load lays out its models the same way.
TEST_F(StaticScene, TheModelsLieInLoadOrderEachFollowedByItsVerticesAndIndices)
{
    const size_t gap = GSModelArena::kGap;
    // Rounds up to the next multiple of the arena's alignment; a length that is already a multiple
    // stays as it is.
    auto rounded = [](size_t bytes) {
        return (bytes + GSModelArena::kAlignment - 1) / GSModelArena::kAlignment * GSModelArena::kAlignment;
    };
    for (const std::vector<ModelSize>& sizes :
         {std::vector<ModelSize>{{10, 2}, {7, 3}, {24, 12}, {5, 1}}, std::vector<ModelSize>{{3, 1}, {40, 20}}})
    {
        Load(sizes);
        for (int id = 0; id < m_server.GetItemCount(); ++id)
        {
            SCOPED_TRACE(id);
            const GSModel* model = m_server.GetModel(id);
            const unsigned char* record = reinterpret_cast<const unsigned char*>(model);
            const unsigned char* vertices = reinterpret_cast<const unsigned char*>(model->GetVertices());
            const unsigned char* indices = reinterpret_cast<const unsigned char*>(model->GetIndices());
            // The gap follows the model's record, and another follows its indices. Between the
            // vertices and the indices there is none.
            EXPECT_EQ(record + rounded(sizeof(GSModel)) + gap, vertices);
            EXPECT_EQ(vertices + size_t(sizes[size_t(id)].vertices) * 32, indices);
            if (id + 1 < m_server.GetItemCount())
            {
                // A triangle takes 6 bytes, three indices of 16 bits. For 3 triangles the 18 bytes
                // are rounded up and the gap added before the next record begins. The last model
                // has no successor to check.
                EXPECT_EQ(indices + rounded(size_t(sizes[size_t(id)].triangles) * 6) + gap,
                          reinterpret_cast<const unsigned char*>(m_server.GetModel(id + 1)));
            }
        }
        ASSERT_TRUE(m_server.BuildStaticScene());
        ExpectEveryModelInItsPlace();
    }
}

// A model of the arena loaded anew through its pointer keeps its new data
// in the kernel's memory: every build copies the newest data, a load after
// that one gives the previous back, an unloaded model is placed empty, and
// the models beside it in the arena stay as they were.
TEST_F(StaticScene, AModelLoadedAgainAndAgainThroughItsPointerIsCopiedFromItsNewestData)
{
    Load({{10, 2}, {7, 3}, {9, 4}});
    ASSERT_TRUE(m_server.BuildStaticScene());
    GSModel* changed = m_server.GetModel(1);
    // Remembered to show that a later load puts the vertices somewhere else and does not write
    // over the arena, where the next model follows directly.
    const float* inArena = changed->GetVertices();
    // More, fewer and again more vertices than the 7 the model had at first, so the new data does
    // not always fit the old space.
    for (const ModelSize now : {ModelSize{20, 5}, ModelSize{4, 1}, ModelSize{30, 9}})
    {
        SCOPED_TRACE(now.vertices);
        std::string file = m_dir.file("again" + std::to_string(now.vertices) + ".gsm");
        test::WriteFile(file, test::StaticModelBytes(now.vertices, now.triangles));
        ASSERT_TRUE(changed->Load(file.c_str()));
        EXPECT_NE(inArena, changed->GetVertices());
        m_sizes[1] = now;
        ASSERT_TRUE(m_server.BuildStaticScene());
        ExpectEveryModelInItsPlace();
    }
    changed->Unload();
    // Zero counts make the expected index list empty, to match the unloaded model.
    m_sizes[1] = {0, 0};
    ASSERT_TRUE(m_server.BuildStaticScene());
    // The empty model takes no room, so it and model 2 share the place behind model 0, at vertex
    // 10 and index 6.
    EXPECT_EQ((std::vector<Where>{{0, 0, 0, 0}, {0, 0, 10, 6}, {0, 0, 10, 6}}), Placements());
    ExpectEveryModelInItsPlace();
    EXPECT_TRUE(m_host.device.Log().Errors().empty());
}

// A lock that fails after the first buffer was filled: the filled buffer
// goes too, nothing stays locked, and no model keeps a place.
TEST_F(StaticScene, ALockFailingAtTheSecondBufferLeavesNothingBehind)
{
    Load({{40000, 2}, {30000, 3}, {5, 1}});
    // Lets one vertex lock through and fails the second. Models 1 and 2 lie in buffer 1, so the
    // failure comes when buffer 0 has already been created and filled.
    m_host.device.vertexLocksBeforeFailure = 1;
    KernelLog log;
    EXPECT_FALSE(m_server.BuildStaticScene());
    EXPECT_EQ((std::vector<std::string>{
                  "StaticScene: a buffer lock answered no memory; the static scene stays empty"}),
              test::Messages(log));
    // Both buffers had been created, so the zero live counts below mean that they were released
    // and not that they never existed.
    EXPECT_EQ(2u, m_host.device.Log().Count("CreateResource"));
    EXPECT_EQ(0, m_server.GetVertexBufferCount());
    EXPECT_EQ(0, m_server.GetIndexBufferCount());
    EXPECT_EQ(0u, m_host.device.GetLiveVertexBufferCount());
    EXPECT_EQ(0u, m_host.device.GetLiveIndexBufferCount());
    // Model 0 was already copied when the lock failed, but it loses its place too: a scene is
    // built whole or not at all.
    EXPECT_EQ((std::vector<Where>(3, Where{-1, -1, 0, 0})), Placements());
    EXPECT_TRUE(m_host.device.Log().Errors().empty());
    // The next change builds the whole scene again.
    m_host.device.vertexLocksBeforeFailure = -1;
    ASSERT_TRUE(m_server.BuildStaticScene());
    // Model 1 starts buffer 1 behind the 6 indices of model 0. Model 2 follows at vertex 30000 and
    // index 6 + 9 = 15.
    EXPECT_EQ((std::vector<Where>{{0, 0, 0, 0}, {1, 0, 0, 6}, {1, 0, 30000, 15}}), Placements());
}

TEST_F(StaticScene, AModelLargerThanABufferIsLeftOut)
{
    // Model 1 has one vertex too many. Model 2 has few vertices, but 21846 * 3 = 65538 indices,
    // two too many. Either limit alone is enough to leave a model out.
    Load({{5, 1}, {65537, 1}, {3, 21846}, {4, 1}});
    KernelLog log;
    ASSERT_TRUE(m_server.BuildStaticScene());
    EXPECT_EQ((std::vector<std::string>{
                  "StaticScene: model m1 has 65537 vertices and 3 indices, more than one buffer holds (65536); it "
                  "is not drawn",
                  "StaticScene: model m2 has 3 vertices and 65538 indices, more than one buffer holds (65536); it "
                  "is not drawn"}),
              test::Messages(log));
    // The models left out take no room: model 3 follows model 0 directly, at vertex 5 and index 3.
    EXPECT_EQ((std::vector<Where>{{0, 0, 0, 0}, {-1, -1, 0, 0}, {-1, -1, 0, 0}, {0, 0, 5, 3}}), Placements());
    EXPECT_EQ((std::vector<int64_t>{9}), Created("CreateResource"));
    // Left out of the drawing, the two models still count as items, so the ids of the others do
    // not shift.
    EXPECT_EQ(4, m_server.GetItemCount());
}

TEST_F(StaticScene, AModelNeedingAFifthVertexOrSeventhIndexBufferIsLeftOut)
{
    // Two models of 40000 do not fit one buffer, so the first four fill the four that are allowed
    // and model 4 finds none.
    Load({{40000, 1}, {40000, 1}, {40000, 1}, {40000, 1}, {40000, 1}, {100, 1}});
    KernelLog log;
    ASSERT_TRUE(m_server.BuildStaticScene());
    EXPECT_EQ((std::vector<std::string>{"StaticScene: no buffer left for model m4 (4 vertex and 6 index buffers "
                                        "are full); it is not drawn"}),
              test::Messages(log));
    std::vector<Where> placements = Placements();
    EXPECT_EQ(3, placements[3].vb);
    EXPECT_EQ(-1, placements[4].vb);
    // The 100 vertices go behind model 3. Index 12 is four models times 3: the refused model 4
    // left no indices behind.
    EXPECT_EQ((Where{3, 0, 40000, 12}), placements[5]);  // a later model that fits still goes in
    EXPECT_EQ((std::vector<int64_t>{65536, 65536, 65536, 40100}), Created("CreateResource"));

    // 36000 indices per model, so no two share an index buffer and the seventh model is one too
    // many. The vertices, 3 per model, would all fit in one buffer.
    Load({{3, 12000}, {3, 12000}, {3, 12000}, {3, 12000}, {3, 12000}, {3, 12000}, {3, 12000}});
    KernelLog second;
    ASSERT_TRUE(m_server.BuildStaticScene());
    EXPECT_TRUE(test::HasMessage(second, "StaticScene: no buffer left for model m6 (4 vertex and 6 index buffers "
                                         "are full); it is not drawn"));
    EXPECT_EQ(6, m_server.GetIndexBufferCount());
    EXPECT_EQ(-1, Placements()[6].ib);
}

TEST_F(StaticScene, AFailedLockLeavesTheSceneWithoutBuffers)
{
    Load({{10, 2}, {7, 3}});
    // Here the very first lock fails, so there is no filled buffer yet; the result must be the
    // same empty scene.
    m_host.device.failVertexLocks = true;
    KernelLog log;
    EXPECT_FALSE(m_server.BuildStaticScene());
    EXPECT_EQ((std::vector<std::string>{
                  "StaticScene: a buffer lock answered no memory; the static scene stays empty"}),
              test::Messages(log));
    EXPECT_EQ(0, m_server.GetVertexBufferCount());
    EXPECT_EQ(0u, m_host.device.GetLiveVertexBufferCount());
    EXPECT_EQ(0u, m_host.device.GetLiveIndexBufferCount());
    EXPECT_TRUE(m_host.device.Log().Errors().empty());
    // Nothing is drawn from the missing buffers, and the flag keeps it from
    // rebuilding every frame.
    m_host.device.Log().Clear();
    CMatrix world = CMatrix::Identity();
    StaticModelRenderRecord draw;
    draw.matrix = &world;
    m_server.RenderItem(0, &draw);
    EXPECT_EQ(0u, m_host.device.Log().Count("DrawIndexed"));
    EXPECT_EQ(0u, m_host.device.Log().Count("CreateResource"));
}

TEST_F(StaticScene, WithoutADeviceNothingIsBuilt)
{
    Load({{10, 2}});
    // The model was read while the device was there. The build must now answer false without
    // making a buffer.
    m_host.withDevice = false;
    EXPECT_FALSE(m_server.BuildStaticScene());
    EXPECT_EQ(0, m_server.GetVertexBufferCount());
    m_server.RenderItem(-2, nullptr);  // nothing to call, nothing to crash
}

TEST_F(StaticScene, TheBuildReportsProgressOnlyWhileACallbackIsSet)
{
    Load({{10, 2}, {7, 3}, {5, 1}, {4, 1}});
    std::vector<int> percents;
    // A lambda without captures converts to a plain function pointer, so the list it fills is
    // handed over through the user pointer.
    m_server.SetProgress([](int percent, void* user) { static_cast<std::vector<int>*>(user)->push_back(percent); },
                         &percents);
    m_server.RenderItem(-4, nullptr);
    // One report for each of the four models, made before it is done: 0, 1, 2 and 3 quarters. The
    // value 100 is not reported.
    EXPECT_EQ((std::vector<int>{0, 25, 50, 75}), percents);
    EXPECT_TRUE(m_server.IsSceneBuilt());
    // The server outlives this function's list, so the callback has to be removed before the list
    // goes.
    m_server.SetProgress(nullptr, nullptr);
    EXPECT_TRUE(m_server.BuildStaticScene());
    EXPECT_EQ(4u, percents.size());
}

// ---- drawing

const std::vector<std::string> kBeginDefault = {
    "SetAlphaTestRef(32)",      "SetSamplerState(0, 1, 4)", "SetSamplerState(0, 2, 4)",
    "SetSamplerState(1, 1, 16)", "SetSamplerState(1, 2, 10)", "SetDeviceStateD(1)",
    "SetCullMode(2, 0)",        "SetTexture(1, -1, -1)",
};

// Starts each test with a built scene and an empty log. Model 0 lies alone in vertex buffer 0,
// models 1 to 3 follow each other in buffer 1, and their 21 indices share index buffer 0.
class StaticSceneDrawing : public StaticScene
{
protected:
    void SetUp() override
    {
        // The second list is the tessellate flag of each model: only model 1 does not ask for it.
        Load({{40000, 2}, {30000, 3}, {20000, 1}, {5, 1}}, {1, 0, 1, 1});
        m_server.RenderItem(-4, nullptr);  // builds
        m_host.device.Log().Clear();
        m_world = CMatrix::Identity();
        // A world matrix other than the identity, so that a draw which ignored the record's matrix
        // would show.
        m_world.m[3][0] = 5;
    }
    // The level belongs to the kernel's client and not to the fixture, so it would carry over into
    // later tests if it were not reset.
    void TearDown() override { SetNPatch(0.0f); }

    static void SetNPatch(float level) { g_Kernel->GetClient()->NPatchLevel.SetFloat(level, true); }

    // The device's id is looked up at the moment of the call, since a rebuild may give the buffers
    // other ids.
    std::string Vb(int n) const { return "SetVertexBuffer(" + std::to_string(m_server.GetVertexBufferId(n)) + ")"; }
    std::string Ib(int n) const
    {
        return "SetIndexBuffer(" + std::to_string(m_server.GetIndexBufferId(n)) + ", 0)";
    }

    void Draw(int id, float alpha = 1.0f, int mode = 1)
    {
        StaticModelRenderRecord draw;
        draw.matrix = &m_world;
        draw.fade = alpha;
        draw.mode = mode;
        m_server.RenderItem(id, &draw);
    }

    CMatrix m_world;
};

TEST_F(StaticSceneDrawing, BeginAndEndWithoutARecord)
{
    m_server.RenderItem(-2, nullptr);
    std::vector<std::string> expected = kBeginDefault;
    // The begin already binds the first vertex and index buffer, so a draw from these needs no
    // binding of its own.
    for (const std::string& s : {Vb(0), Ib(0), std::string("SetDeviceStateE(0)"), std::string("SetBlendMode(2, 0)"),
                                 std::string("SetAlphaTestRef(80)")})
        expected.push_back(s);
    EXPECT_EQ(expected, Calls());
    m_host.device.Log().Clear();
    m_server.RenderItem(-3, nullptr);
    EXPECT_EQ((std::vector<std::string>{"SetAlphaTestRef(0)", "RestoreDeviceStateD()", "SetBlendMode(0, 0)",
                                        "RestoreDeviceStateE()"}),
              Calls());
    EXPECT_TRUE(m_host.device.OpenStacks().empty());
}

TEST_F(StaticSceneDrawing, BeginAndEndWithARecord)
{
    StaticModelPassParams pass;
    // Takes the SetBlendMode call out of both the begin and the end; the other calls stay in their
    // order.
    pass.keepBlendMode = 1;
    // Four different values, none of them the default at its place, so a swapped or ignored
    // sampler would show.
    pass.samplers[0] = 1;
    pass.samplers[1] = 2;
    pass.samplers[2] = 3;
    pass.samplers[3] = 5;
    pass.tessellationAllowed = false;
    SetNPatch(2.0f);
    m_server.RenderItem(-2, &pass);
    EXPECT_EQ((std::vector<std::string>{"SetAlphaTestRef(32)", "SetSamplerState(0, 1, 1)",
                                        "SetSamplerState(0, 2, 2)", "SetSamplerState(1, 1, 3)",
                                        "SetSamplerState(1, 2, 5)", "SetDeviceStateD(1)", "SetCullMode(2, 0)",
                                        "SetTexture(1, -1, -1)", Vb(0), Ib(0), "SetDeviceStateE(0)",
                                        "SetAlphaTestRef(80)"}),
              Calls());
    EXPECT_FALSE(m_server.GetTessellation());
    m_host.device.Log().Clear();
    // The end needs the same record as the begin. Without it the blend mode would be set to 0,
    // although this pass never changed it.
    m_server.RenderItem(-3, &pass);
    EXPECT_EQ((std::vector<std::string>{"SetAlphaTestRef(0)", "RestoreDeviceStateD()", "GetMaxNPatchLevel()",
                                        "RestoreDeviceStateE()"}),
              Calls());
    EXPECT_TRUE(m_server.GetTessellation());  // the end allows it again
}

TEST_F(StaticSceneDrawing, TessellationNeedsTheLevelTheDeviceAndTheModel)
{
    struct Case
    {
        float level, deviceMax;
        int id;
        // The level and the device's maximum must each be at least 1, and the model must ask. 0.99
        // or a maximum of 0.5 fails for model 0, model 1 fails on its flag, and model 3 asks but
        // fails at level 0.
        bool tessellated;
    } cases[] = {
        {1.0f, 1.0f, 0, true},   {2.0f, 3.0f, 0, true},  {0.99f, 1.0f, 0, false}, {1.0f, 0.5f, 0, false},
        {2.0f, 2.0f, 1, false},  // the model does not ask
        {0.0f, 4.0f, 3, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.level) + " " + std::to_string(c.deviceMax) + " " + std::to_string(c.id));
        SetNPatch(c.level);
        m_host.device.maxNPatchLevel = c.deviceMax;
        m_server.RenderItem(-2, nullptr);
        m_host.device.Log().Clear();
        Draw(c.id);
        size_t sets = m_host.device.Log().Count("SetNPatchLevel");
        // A tessellated draw sets the level before it and 0 after it, so that the next model does
        // not inherit it.
        EXPECT_EQ(c.tessellated ? 2u : 0u, sets);
        if (c.tessellated)
        {
            const RecordedCall* on = m_host.device.Log().Find("SetNPatchLevel", 0);
            const RecordedCall* off = m_host.device.Log().Find("SetNPatchLevel", 1);
            EXPECT_FLOAT_EQ(c.level, float(on->Float(0)));
            EXPECT_EQ(0.0, off->Float(0));
        }
        // Ends the pass, so the states it opened are restored before the next case opens its own.
        m_server.RenderItem(-3, nullptr);
    }
}

TEST_F(StaticSceneDrawing, AModelDrawsFromItsBuffersBindingOnlyOnChange)
{
    // Models 0 and 1 lie in vertex buffers 0 and 1, model 2 in 1, model 3
    // in 1; all indices in buffer 0.
    ASSERT_EQ(1, m_server.GetPlacement(1)->vertexBuffer);
    // This binds vertex buffer 0 and index buffer 0, which is why the draw of model 0 below lists
    // no binding.
    m_server.RenderItem(-2, nullptr);
    m_host.device.Log().Clear();
    Draw(0, 1.0f, 3);
    const GSModel* m0 = m_server.GetModel(0);
    int texture = m0->GetMaterials()[0].textureId;
    // The draw names first vertex 0, 40000 vertices, first index 0 and 2 triangles. The material's
    // 68 bytes are the 17 floats compared below.
    EXPECT_EQ((std::vector<std::string>{"SetCullMode(3, 0)", "SetMaterial([68 bytes])",
                                        "SetTexture(0, " + std::to_string(texture) + ", -1)",
                                        "SetWorldMatrix([64 bytes])", "DrawIndexed(3, 0, 40000, 0, 2)",
                                        "ResetWorldMatrix(1)"}),
              Calls());
    std::vector<float> material = m_host.device.Log().Find("SetMaterial")->Array<float>(0);
    EXPECT_EQ((std::vector<float>{1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}), material);
    EXPECT_EQ(m_world.m[3][0], m_host.device.Log().Find("SetWorldMatrix")->Matrix(0).m[3][0]);

    m_host.device.Log().Clear();
    Draw(1);
    Draw(2);
    Draw(0);
    std::vector<std::string> binds;
    // Searching backwards from position 0 can match only at the start of the text, so this is a
    // test for a prefix.
    for (const std::string& s : Calls())
        if (s.rfind("SetVertexBuffer", 0) == 0 || s.rfind("SetIndexBuffer", 0) == 0)
            binds.push_back(s);
    // Model 1 binds buffer 1, model 2 lies there too and binds nothing, and model 0 binds buffer 0
    // again. The index buffer is the same for all three and is not bound anew.
    EXPECT_EQ((std::vector<std::string>{Vb(1), Vb(0)}), binds);
    m_server.RenderItem(-3, nullptr);
    EXPECT_TRUE(m_host.device.Log().Errors().empty());
}

TEST_F(StaticSceneDrawing, AlphaBelowSixTenthsBlends)
{
    struct Case
    {
        float alpha;
        bool blended;
    } cases[] = {{0.6f, false}, {0.59f, true}, {0.0f, true}, {1.0f, false}};
    m_server.RenderItem(-2, nullptr);
    for (const Case& c : cases)
    {
        m_host.device.Log().Clear();
        Draw(3, c.alpha);
        EXPECT_EQ(c.blended ? 1u : 0u, m_host.device.Log().Count("SetDeviceStateB")) << c.alpha;
        EXPECT_EQ(c.blended ? 1u : 0u, m_host.device.Log().Count("RestoreDeviceStateB")) << c.alpha;
        std::vector<float> material = m_host.device.Log().Find("SetMaterial")->Array<float>(0);
        // The fade goes into the fourth value of each of the material's first two groups of four
        // floats, whether or not the model is blended.
        EXPECT_EQ(c.alpha, material[3]);
        EXPECT_EQ(c.alpha, material[7]);
        if (c.blended)
        {
            std::vector<std::string> calls = Calls();
            EXPECT_EQ("SetDeviceStateB(2)", calls[1]);
            // The state is restored as the last call of the draw, so a faded model leaves no
            // blending behind for the next one.
            EXPECT_EQ("RestoreDeviceStateB()", calls.back());
        }
    }
    m_server.RenderItem(-3, nullptr);
    EXPECT_TRUE(m_host.device.OpenStacks().empty());
}

TEST_F(StaticSceneDrawing, TheFirstRenderAfterAChangeRebuildsOnce)
{
    EXPECT_TRUE(m_server.IsSceneBuilt());
    Draw(3);
    EXPECT_EQ(0u, m_host.device.Log().Count("CreateResource"));
    std::string file = m_dir.file("m3.gsm");
    test::WriteFile(m_dir.file("add.xml"), "<StaticModels><model id=\"late\" file=\"" + file + "\" /></StaticModels>");
    // Adding an item only marks the scene as changed. The buffers wait for the next render, so
    // several additions cost one build.
    int late = m_server.AddItem(("file:" + m_dir.file("add.xml")).c_str(), "late");
    ASSERT_EQ(4, late);
    EXPECT_FALSE(m_server.IsSceneBuilt());
    m_host.device.Log().Clear();
    // The begin does the rebuild: the two old vertex buffers go and two new ones come. The draws
    // after it create nothing more, so each count stays that of one build.
    m_server.RenderItem(-2, nullptr);
    Draw(late);
    Draw(3);
    m_server.RenderItem(-3, nullptr);
    EXPECT_EQ(2u, m_host.device.Log().Count("ReleaseVertexBuffer"));
    EXPECT_EQ(2u, m_host.device.Log().Count("CreateResource"));
    EXPECT_EQ(1u, m_host.device.Log().Count("CreateIndexBuffer"));
    EXPECT_EQ(2u, m_host.device.Log().Count("DrawIndexed"));
    // The added model reads the file of model 3 and goes behind it: 30000 + 20000 + 5 = 50005
    // vertices and 6 + 9 + 3 + 3 = 21 indices come before it.
    EXPECT_EQ((Where{1, 0, 50005, 21}), (Where{m_server.GetPlacement(late)->vertexBuffer,
                                              m_server.GetPlacement(late)->indexBuffer,
                                              m_server.GetPlacement(late)->firstVertex,
                                              m_server.GetPlacement(late)->firstIndex}));
}

TEST_F(StaticSceneDrawing, ReleaseFreesTheBuffersAndAModelIdDrawsNothingAfterwards)
{
    m_server.Release();
    EXPECT_EQ(0u, m_host.device.GetLiveVertexBufferCount());
    EXPECT_EQ(0u, m_host.device.GetLiveIndexBufferCount());
    m_host.device.Log().Clear();
    // The id was valid before the release and is now out of range. It must draw nothing, just like
    // id 7, which never existed and comes without a record.
    Draw(0);
    m_server.RenderItem(7, nullptr);
    EXPECT_EQ(0u, m_host.device.Log().Count("DrawIndexed"));
}

}  // namespace
