// GSModel's files: both forms load with their conversions or are refused
// with their line; a saved model loads back equal and saves to the same
// bytes.
#include "GsmBuilder.h"

#include "gsmodel/GSModel.h"
#include "plugins/RecordingRenderDevice.h"
#include "support/FileFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sys/stat.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

using test::Chunks;
using test::GsmTriangle;
using test::GsmVertex;

// Three vertices of 32 bytes, 96 in all. Within a vertex y differs from z and ny from nz, so an
// exchange of the two or a lost sign shows in the comparison.
const std::vector<GsmVertex> kVertices = {
    {1, 2, 3, 0.1f, 0.2f, 0.3f, 0.5f, 0.6f},
    {4, 5, 6, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f},
    {-7, 8, -9, -0.7f, 0.8f, -0.9f, 0.9f, 1.0f},
};
const std::vector<GsmTriangle> kTriangles = {{0, 1, 2}};

// The engine's log lines since the mark as level tag + message.
std::vector<std::string> Messages(const test::KernelLog& log)
{
    // Lines without a bracket, or too short behind it, are dropped. The size check keeps substr
    // from throwing; a line that ends exactly there gives an empty message.
    std::vector<std::string> out;
    for (const std::string& line : log.Since())
    {
        size_t bracket = line.find(']');
        if (bracket != std::string::npos && bracket + 16 <= line.size())
            out.push_back(line.substr(0, 2) + line.substr(bracket + 16));
    }
    return out;
}

// A primitive chunk: the count, then the records. The bytes run 1, 8, 15 and so on and do not
// repeat within 256, so a copy taken from the wrong offset is noticed. One primitive makes 4 + 44
// = 48 bytes.
std::string Primitives(uint32_t count)
{
    std::string out;
    test::PutU32LE(out, count);
    for (uint32_t i = 0; i < count * GSModel::kCollisionPrimitiveSize; ++i)
        out += char(i * 7 + 1);
    return out;
}

// Only the two counts; the vertices and triangles they announce lie in chunks 6 and 7 and must
// agree with them.
std::string CollisionHeader(uint32_t vertices, uint32_t triangles)
{
    std::string out;
    test::PutU32LE(out, vertices);
    test::PutU32LE(out, triangles);
    return out;
}

// Nine different floats, 36 bytes for three vertices, so that y and z exchanged on loading can be
// told from the file's order.
std::string CollisionVertices()
{
    std::string out;
    for (float f : {1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f, 8.f, 9.f})
        test::PutF32(out, f);
    return out;
}

// The smallest container that loads. The counts 3 and 1 in the header must follow kVertices and
// kTriangles, and tests that damage a chunk find it by position: index 1 is chunk 2, index 2 is
// chunk 3.
Chunks Geometry(uint8_t flags = 0x5A)
{
    return {{1, test::GsmChunkHeader(3, 1, flags, "Rock.TGA")},
            {2, test::GsmVertices(kVertices)},
            {3, test::GsmTriangles(kTriangles)}};
}

// Geometry plus every optional chunk: one primitive and a collision mesh of
// three vertices and one triangle.
Chunks AllChunks()
{
    // The order matters to the refusal tests, which reach in by index: 3 is chunk 4, 5 is chunk 6
    // and 6 is chunk 7.
    Chunks c = Geometry();
    c.emplace_back(4, Primitives(1));
    c.emplace_back(5, CollisionHeader(3, 1));
    c.emplace_back(6, CollisionVertices());
    c.emplace_back(7, test::GsmTriangles({{0, 1, 2}}));
    return c;
}

class GSModelFile : public ::testing::Test
{
protected:
    // A second call with the default name replaces the first file, so a test that needs two files
    // side by side must name one of them.
    std::string Write(const std::string& bytes, const std::string& name = "m.gsm")
    {
        std::string path = m_dir.file(name);
        test::WriteFile(path, bytes);
        return path;
    }
    // Builds the form in which the texture path is expected: lower case with backslashes. The
    // lambda takes an unsigned char because tolower is undefined for negative values, which a
    // plain char may hold.
    std::string Lower(std::string s)
    {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(tolower(c)); });
        std::replace(s.begin(), s.end(), '/', '\\');
        return s;
    }

    test::TempDir m_dir;
    // Lives in the fixture, so it outlasts the models that test bodies create with its address.
    RecordingRenderDevice m_device;
};

// A vertex is 8 floats, so vertex 2 starts at float 16. The caller must pass at least 8 values in
// want; its length is not checked.
void ExpectVertex(const GSModel& m, int i, std::vector<float> want)
{
    for (int k = 0; k < 8; ++k)
        EXPECT_FLOAT_EQ(m.GetVertices()[i * 8 + k], want[k]) << "vertex " << i << " float " << k;
}

// A stream keeps y and z where they are, unlike a container. In version 2 the normal (0.1, 0.2,
// 0.3) arrives as (-0.1, -0.2, -0.3), and the triangle 0 1 2 as 2 1 0.
TEST_F(GSModelFile, StreamVersion2NegatesNormalsAndReversesTriangles)
{
    std::string path = Write(test::GsmStream(2, 3, 1, 7, "Rock.TGA", test::GsmVertices(kVertices),
                                             test::GsmTriangles(kTriangles)));
    GSModel model(&m_device);
    ASSERT_TRUE(model.Load(path.c_str()));
    EXPECT_EQ(model.GetVertexCount(), 3u);
    EXPECT_EQ(model.GetTriangleCount(), 1u);
    EXPECT_EQ(model.GetFlags(), 7);
    ExpectVertex(model, 0, {1, 2, 3, -0.1f, -0.2f, -0.3f, 0.5f, 0.6f});
    ExpectVertex(model, 2, {-7, 8, -9, 0.7f, -0.8f, 0.9f, 0.9f, 1.0f});
    EXPECT_EQ(std::vector<uint16_t>(model.GetIndices(), model.GetIndices() + 3), (std::vector<uint16_t>{2, 1, 0}));
    EXPECT_EQ(model.GetVertexFormat(), 7);
    EXPECT_EQ(model.GetVertexStride(), 32);
    EXPECT_EQ(model.GetCollisionVertexCount(), 0u);
}

// Only the normals depend on the stream's version: here they arrive unchanged, while the triangle
// is still reversed.
TEST_F(GSModelFile, StreamVersion3KeepsNormals)
{
    std::string path = Write(test::GsmStream(3, 3, 1, 0, "Rock.TGA", test::GsmVertices(kVertices),
                                             test::GsmTriangles(kTriangles)));
    GSModel model(&m_device);
    ASSERT_TRUE(model.Load(path.c_str()));
    ExpectVertex(model, 1, {4, 5, 6, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f});
    EXPECT_EQ(model.GetIndices()[0], 2);
    EXPECT_EQ(model.GetIndices()[2], 0);
}

// The same seven chunks are written under each version, so it is the version and not the presence
// of a chunk that decides what is read: version 1 takes no optional chunk, 2 adds the primitives
// and 3 the collision mesh as well.
TEST_F(GSModelFile, ContainerExchangesYAndZAndReadsOptionalChunksByVersion)
{
    struct Case
    {
        uint32_t version;
        uint32_t primitives;
        uint32_t collisionTriangles;
    } cases[] = {{1, 0, 0}, {2, 1, 0}, {3, 1, 1}};
    for (const Case& c : cases)
    {
        std::string path = Write(test::ChunkContainer(AllChunks(), "GSM", c.version));
        test::KernelLog log;
        GSModel model(&m_device);
        ASSERT_TRUE(model.Load(path.c_str())) << c.version;
        EXPECT_EQ(model.GetFlags(), 0x5A);
        // Position and normal both have y and z exchanged: (1, 2, 3) becomes (1, 3, 2), and (0.1,
        // 0.2, 0.3) becomes (0.1, 0.3, 0.2). The texture coordinates stay.
        ExpectVertex(model, 0, {1, 3, 2, 0.1f, 0.3f, 0.2f, 0.5f, 0.6f});
        ExpectVertex(model, 2, {-7, -9, 8, -0.7f, -0.9f, 0.8f, 0.9f, 1.0f});
        EXPECT_EQ(std::vector<uint16_t>(model.GetIndices(), model.GetIndices() + 3),
                  (std::vector<uint16_t>{2, 1, 0}));
        EXPECT_EQ(model.GetCollisionPrimitiveCount(), c.primitives) << c.version;
        EXPECT_EQ(model.GetCollisionTriangleCount(), c.collisionTriangles) << c.version;
        if (c.primitives)
        {
            // Skips the 4 bytes of the count. The 44 bytes of the record arrive as they are in the
            // file, with no exchange of y and z.
            EXPECT_EQ(0, memcmp(model.GetCollisionPrimitives(), Primitives(1).data() + 4, 44));
        }
        if (c.collisionTriangles)
        {
            const float* v = model.GetCollisionVertices();
            // The collision mesh gets the same conversion as the drawn one: y and z exchanged,
            // winding reversed.
            EXPECT_EQ(std::vector<float>(v, v + 9), (std::vector<float>{1, 3, 2, 4, 6, 5, 7, 9, 8}));
            const uint16_t* t = model.GetCollisionTriangles();
            EXPECT_EQ(std::vector<uint16_t>(t, t + 3), (std::vector<uint16_t>{2, 1, 0}));
            // The whole list is compared, so an extra line fails the test as much as a missing
            // one. Versions that read no mesh must log nothing.
            EXPECT_EQ(Messages(log), std::vector<std::string>{"I Collision data for " + path +
                                                              ": 1 faces, 3 vertices"});
        }
        else
            EXPECT_TRUE(Messages(log).empty()) << c.version;
    }
}

// Three vertices but no triangles count as no mesh. The load still succeeds although chunks 6 and
// 7 are absent, which shows that they are not asked for once a count is zero.
TEST_F(GSModelFile, ACollisionHeaderWithAZeroCountKeepsNoMesh)
{
    Chunks chunks = Geometry();
    chunks.emplace_back(5, CollisionHeader(3, 0));
    std::string path = Write(test::ChunkContainer(chunks, "GSM", 3));
    test::KernelLog log;
    GSModel model(&m_device);
    ASSERT_TRUE(model.Load(path.c_str()));
    EXPECT_FALSE(model.HasCollisionMesh());
    EXPECT_EQ(model.GetCollisionVertices(), nullptr);
    EXPECT_EQ(Messages(log), std::vector<std::string>{"I Collision header present, but no actual data found"});
}

TEST_F(GSModelFile, TheTextureLiesInTheModelsFolderInLowerCase)
{
    // The folder must exist before Write puts the model into it.
    ASSERT_EQ(mkdir(m_dir.file("Models").c_str(), 0755), 0);
    std::string path = Write(test::ChunkContainer(Geometry(), "GSM", 1), "Models/Rock.GSM");
    GSModel model(&m_device);
    ASSERT_TRUE(model.Load(path.c_str()));
    const RecordedCall* load = m_device.Log().Find("LoadTexture");
    ASSERT_NE(load, nullptr);
    // Folder and texture name are both lowered for the device, though the model's own path has
    // capitals.
    EXPECT_EQ(load->Text(0), Lower(m_dir.path() + "/models") + "\\rock.tga");
    EXPECT_EQ(load->Int(1), 2);
    ASSERT_EQ(model.GetMaterials().size(), 1u);
    // The material keeps the name in the file's spelling; only the path handed to the device is
    // lowered. The save tests rely on this, since the saved header must hold Rock.TGA again.
    EXPECT_STREQ(model.GetMaterials()[0].textureName.c_str(), "Rock.TGA");
    EXPECT_EQ(model.GetMaterials()[0].textureId, load->result);
    EXPECT_FLOAT_EQ(model.GetMaterial().diffuse[3], 1);
    EXPECT_FLOAT_EQ(model.GetMaterial().power, 0);
    // The box is taken after y and z are exchanged: its lowest y, -9, is the third vertex's z in
    // the file, and its highest z, 8, is that vertex's y.
    EXPECT_FLOAT_EQ(model.GetBoxMin().x, -7);
    EXPECT_FLOAT_EQ(model.GetBoxMin().y, -9);
    EXPECT_FLOAT_EQ(model.GetBoxMax().z, 8);
}

// Each case damages one thing and expects the exact log lines. A refused model must end up empty
// even when the damage lies in the last chunk, after the geometry has been read; the sick model is
// the exception.
TEST_F(GSModelFile, RefusedFilesAndTheirLines)
{
    // The vertices take 96 bytes and the triangle 6; with a stream header of 148 that makes the
    // 250 bytes the messages name. The count 0x10000000 asks for 268435456 * 32 + 148 + 6 =
    // 8589934746, a sum that would wrap to 154 in 32 bits and so must be formed in a wider type.
    std::string v = test::GsmVertices(kVertices), t = test::GsmTriangles(kTriangles);
    Chunks misSized = Geometry();
    // One byte short: 95 where three vertices need 96.
    misSized[1].second.pop_back();
    Chunks badIndex = Geometry();
    // With three vertices the highest valid index is 2, so 3 is the first one that must be
    // refused.
    badIndex[2].second = test::GsmTriangles({{0, 1, 3}});
    Chunks badCollision = AllChunks();
    badCollision[6].second = test::GsmTriangles({{0, 3, 2}});
    Chunks noCollisionVertices = AllChunks();
    // Takes out chunk 6 while the header in chunk 5 still announces three vertices.
    noCollisionVertices.erase(noCollisionVertices.begin() + 5);
    Chunks shortPrimitives = AllChunks();
    // Chunk 4 still begins with a count of 1, which needs 48 bytes, but now holds 40.
    shortPrimitives[3].second.resize(40);
    Chunks noHeader = Geometry();
    noHeader.erase(noHeader.begin());
    std::string truncated = test::ChunkContainer(Geometry(), "GSM", 1);
    truncated.resize(truncated.size() - 10);
    struct Case
    {
        const char* label;
        std::string bytes;
        std::vector<std::string> lines;  // "@" is the file
    } cases[] = {
        {"sick model", test::ChunkContainer({{1, test::GsmChunkHeader(0, 0, 0, "a.tga")}, {2, ""}, {3, ""}}, "GSM", 1),
         {"I ERROR GSModel: file @ contains sick model: numTris=0numVerts=0"}},
        {"container of another type", test::ChunkContainer(Geometry(), "GAM", 1), {"I @ is not tagged GSM"}},
        {"stream version 4", test::GsmStream(4, 3, 1, 0, "a.tga", v, t),
         {"I GSSM Load (@): unsupported version (4), wants (3)"}},
        {"stream shorter than its counts", test::GsmStream(3, 3, 1, 0, "a.tga", v, t.substr(0, 4)),
         {"I GSModel::Load -- @: the file holds 248 bytes, its counts want 250"}},
        {"stream longer than its counts", test::GsmStream(3, 3, 1, 0, "a.tga", v, t + "xx"),
         {"I GSModel::Load -- @: the file holds 252 bytes, its counts want 250"}},
        {"stream counts beyond the file", test::GsmStream(3, 0x10000000, 1, 0, "a.tga", v, t),
         {"I GSModel::Load -- @: the file holds 250 bytes, its counts want 8589934746"}},
        {"stream without a whole header", std::string(100, '\0'),
         {"I GSModel::Load -- @: 100 bytes cannot hold the header"}},
        {"stream triangle index past the vertices",
         test::GsmStream(3, 3, 1, 0, "a.tga", v, test::GsmTriangles({{3, 1, 0}})),
         {"I GSModel::Load -- @: triangle 0 uses vertex 3 of 3"}},
        {"truncated container", truncated,
         {"I ChunkFile::Open error - directory does not fit the file @", "I Cannot read file: @"}},
        {"mis-sized vertex chunk", test::ChunkContainer(misSized, "GSM", 1),
         {"I GSModel::Load -- @: chunk 2 holds 95 bytes, its counts want 96"}},
        {"header chunk missing", test::ChunkContainer(noHeader, "GSM", 1), {"I GSModel::Load -- @: chunk 1 is missing"}},
        {"triangle index past the vertices", test::ChunkContainer(badIndex, "GSM", 1),
         {"I GSModel::Load -- @: triangle 0 uses vertex 3 of 3"}},
        {"collision triangle past its vertices", test::ChunkContainer(badCollision, "GSM", 3),
         {"I Collision data for @: 1 faces, 3 vertices", "I GSModel::Load -- @: collision triangle 0 uses vertex 3 of 3"}},
        {"collision vertices missing", test::ChunkContainer(noCollisionVertices, "GSM", 3),
         {"I Collision data for @: 1 faces, 3 vertices", "I GSModel::Load -- @: chunk 6 is missing"}},
        {"primitive chunk shorter than its count", test::ChunkContainer(shortPrimitives, "GSM", 2),
         {"I GSModel::Load -- @: chunk 4 holds 40 bytes, its counts want 48"}},
    };
    for (const Case& c : cases)
    {
        std::string path = Write(c.bytes);
        // Created anew for each case, so the lines of the previous load are not counted again.
        test::KernelLog log;
        GSModel model(&m_device);
        EXPECT_FALSE(model.Load(path.c_str())) << c.label;
        std::vector<std::string> want;
        for (const std::string& line : c.lines)
        {
            std::string w = line;
            // The search starts from the front after each replacement, so the path itself must not
            // contain an @.
            for (size_t at; (at = w.find('@')) != std::string::npos;)
                w.replace(at, 1, path);
            want.push_back(w);
        }
        EXPECT_EQ(Messages(log), want) << c.label;
        // The sick model is left out because it keeps what was read, as ASickModelKeepsWhatWasRead
        // checks. The label is wrapped in a string to compare text, not pointers.
        if (std::string(c.label) != "sick model")
        {
            EXPECT_EQ(model.GetVertices(), nullptr) << c.label;
            EXPECT_EQ(model.GetVertexCount(), 0u) << c.label;
            EXPECT_FALSE(model.HasCollisionMesh()) << c.label;
        }
    }
    EXPECT_TRUE(m_device.Log().Errors().empty());
}

TEST_F(GSModelFile, AMissingFileIsNamed)
{
    test::KernelLog log;
    GSModel model(&m_device);
    std::string path = m_dir.file("none.gsm");
    EXPECT_FALSE(model.Load(path.c_str()));
    EXPECT_EQ(Messages(log), std::vector<std::string>{"I Cannot read file: " + path});
}

// Three vertices without a triangle make the load answer false, yet vertices and material stay,
// already converted. A caller must therefore go by the result of Load and not by the vertex count.
TEST_F(GSModelFile, ASickModelKeepsWhatWasRead)
{
    std::string path =
        Write(test::ChunkContainer({{1, test::GsmChunkHeader(3, 0, 0, "a.tga")}, {2, test::GsmVertices(kVertices)},
                                    {3, ""}},
                                   "GSM", 1));
    GSModel model(&m_device);
    EXPECT_FALSE(model.Load(path.c_str()));
    EXPECT_EQ(model.GetVertexCount(), 3u);
    ExpectVertex(model, 1, {4, 6, 5, 0.4f, 0.6f, 0.5f, 0.7f, 0.8f});
    EXPECT_EQ(model.GetMaterials().size(), 1u);
}

// The size is tested first: models without collision data may answer null for their arrays, and
// memcmp must not be given null even for zero bytes.
bool Same(const void* a, const void* b, size_t n)
{
    return n == 0 || (a && b && memcmp(a, b, n) == 0);
}

// The counts are asserted rather than expected because the comparisons behind them read that many
// elements from both models. A failed assert leaves only this function; the calling test goes on.
// Both models need at least one material.
void ExpectEqualModels(const GSModel& a, const GSModel& b)
{
    ASSERT_EQ(a.GetVertexCount(), b.GetVertexCount());
    ASSERT_EQ(a.GetTriangleCount(), b.GetTriangleCount());
    EXPECT_EQ(a.GetFlags(), b.GetFlags());
    EXPECT_TRUE(Same(a.GetVertices(), b.GetVertices(), a.GetVertexCount() * 32u));
    EXPECT_TRUE(Same(a.GetIndices(), b.GetIndices(), a.GetTriangleCount() * 6u));
    EXPECT_STREQ(a.GetMaterials()[0].textureName.c_str(), b.GetMaterials()[0].textureName.c_str());
    ASSERT_EQ(a.GetCollisionPrimitiveCount(), b.GetCollisionPrimitiveCount());
    EXPECT_TRUE(Same(a.GetCollisionPrimitives(), b.GetCollisionPrimitives(), a.GetCollisionPrimitiveCount() * 44u));
    ASSERT_EQ(a.GetCollisionVertexCount(), b.GetCollisionVertexCount());
    ASSERT_EQ(a.GetCollisionTriangleCount(), b.GetCollisionTriangleCount());
    EXPECT_TRUE(Same(a.GetCollisionVertices(), b.GetCollisionVertices(), a.GetCollisionVertexCount() * 12u));
    EXPECT_TRUE(Same(a.GetCollisionTriangles(), b.GetCollisionTriangles(), a.GetCollisionTriangleCount() * 6u));
}

// Loading exchanges y and z and reverses the winding, so saving has to undo both to give the
// original bytes. The versions in the table are those Save writes for such content: 2 without a
// collision mesh and 3 with one.
TEST_F(GSModelFile, SaveWritesTheFileItLoadedFrom)
{
    struct Case
    {
        const char* label;
        Chunks chunks;
        uint32_t version;
    } cases[] = {
        {"geometry only", Geometry(), 2},
        {"with primitives", [] { Chunks c = Geometry(); c.emplace_back(4, Primitives(2)); return c; }(), 2},
        {"with collision mesh", AllChunks(), 3},
    };
    for (const Case& c : cases)
    {
        std::string original = test::ChunkContainer(c.chunks, "GSM", c.version);
        GSModel first(&m_device), second(&m_device);
        ASSERT_TRUE(first.Load(Write(original).c_str())) << c.label;
        std::string saved = m_dir.file("saved.gsm");
        ASSERT_TRUE(first.Save(saved.c_str())) << c.label;
        EXPECT_EQ(test::ReadFile(saved), original) << c.label;
        ASSERT_TRUE(second.Load(saved.c_str())) << c.label;
        ExpectEqualModels(first, second);
        std::string again = m_dir.file("again.gsm");
        // The second round starts from the saved file, so a change that only shows after another
        // load and save is caught too.
        ASSERT_TRUE(second.Save(again.c_str()));
        EXPECT_EQ(test::ReadFile(again), test::ReadFile(saved)) << c.label;
    }
}

// Placing a model shifts its indices in memory by its first vertex in the shared buffer; the file
// must still count from 0. The first triangle is loaded as 2 1 0 and becomes 102 101 100 when
// placed at 100, and Save has to write 0 1 2.
TEST_F(GSModelFile, AModelPlacedInTheSharedBufferSavesItsOwnTriangles)
{
    const std::vector<GsmTriangle> triangles = {{0, 1, 2}, {2, 0, 1}};
    Chunks chunks = {{1, test::GsmChunkHeader(3, 2, 0x5A, "Rock.TGA")},
                     {2, test::GsmVertices(kVertices)},
                     {3, test::GsmTriangles(triangles)}};
    std::string original = test::ChunkContainer(chunks, "GSM", 2);
    GSModel placed(&m_device), fresh(&m_device);
    ASSERT_TRUE(placed.Load(Write(original).c_str()));
    // Needs its own name, as the default one would overwrite the file placed was loaded from. This
    // model is never placed and gives the unshifted indices to compare with.
    ASSERT_TRUE(fresh.Load(Write(original, "fresh.gsm").c_str()));
    ASSERT_TRUE(placed.CheckModelling("rock", 100, 0));
    // Makes sure the shift took place; without it the comparison of the saved bytes would prove
    // nothing about placed models.
    ASSERT_EQ(placed.GetIndices()[0], fresh.GetIndices()[0] + 100);

    std::string saved = m_dir.file("saved.gsm");
    ASSERT_TRUE(placed.Save(saved.c_str()));
    EXPECT_EQ(test::ReadFile(saved), original);
    GSModel loaded(&m_device);
    ASSERT_TRUE(loaded.Load(saved.c_str()));
    EXPECT_EQ(std::vector<uint16_t>(loaded.GetIndices(), loaded.GetIndices() + 6),
              std::vector<uint16_t>(fresh.GetIndices(), fresh.GetIndices() + 6));
    // The placed model keeps drawing from its place.
    EXPECT_EQ(placed.GetIndices()[0], fresh.GetIndices()[0] + 100);
    std::string again = m_dir.file("again.gsm");
    // A second save must give the same bytes, which fails if the first one left the indices in
    // memory shifted back or reversed.
    ASSERT_TRUE(placed.Save(again.c_str()));
    EXPECT_EQ(test::ReadFile(again), test::ReadFile(saved));
}

// The two forms differ in axis order, so the saved bytes are not the stream's: its vertex (1, 2,
// 3) is written as (1, 3, 2). Flags and texture name pass through, and the model needs no render
// device for any of it.
TEST_F(GSModelFile, AStreamModelSavesAsAContainer)
{
    GSModel model;
    ASSERT_TRUE(model.Load(Write(test::GsmStream(3, 3, 1, 9, "Rock.TGA", test::GsmVertices(kVertices),
                                                 test::GsmTriangles(kTriangles)))
                               .c_str()));
    std::string saved = m_dir.file("saved.gsm");
    ASSERT_TRUE(model.Save(saved.c_str()));
    // Memory holds (x y z) and (2 1 0); the container holds y and z
    // exchanged and the file's winding.
    std::vector<GsmVertex> exchanged;
    for (GsmVertex v : kVertices)
        exchanged.push_back({v.x, v.z, v.y, v.nx, v.nz, v.ny, v.u, v.v});
    Chunks want = {{1, test::GsmChunkHeader(3, 1, 9, "Rock.TGA")},
                   {2, test::GsmVertices(exchanged)},
                   {3, test::GsmTriangles(kTriangles)}};
    EXPECT_EQ(test::ReadFile(saved), test::ChunkContainer(want, "GSM", 2));
}

TEST_F(GSModelFile, SaveRefusesAModelNotLoadedAndKeepsTheOldFileOnAFailedWrite)
{
    GSModel empty;
    EXPECT_FALSE(empty.Save(m_dir.file("never.gsm").c_str()));
    // The refusal must come before the file is created, so not even an empty one may be left.
    EXPECT_FALSE(std::ifstream(m_dir.file("never.gsm")).good());

    GSModel model;
    ASSERT_TRUE(model.Load(Write(test::ChunkContainer(Geometry(), "GSM", 1)).c_str()));
    std::string target = Write("old bytes", "target.gsm");
    {
        // Writes fail with this error code only while the object lives, hence the inner block; the
        // later save into a missing folder meets a real error.
        test::FileFault fault(FILECALL_WRITE, "", 28 /* no space left */);
        test::KernelLog log;
        EXPECT_FALSE(model.Save(target.c_str()));
        EXPECT_TRUE(log.Contains("GSModel::Save -- could not write " + target));
    }
    // The earlier content is still there, so Save must not empty or overwrite the target before
    // its writing has succeeded.
    EXPECT_EQ(test::ReadFile(target), "old bytes");
    test::KernelLog log;
    // A failure to open has a line of its own, different from that of a failed write.
    EXPECT_FALSE(model.Save(m_dir.file("no/such/folder.gsm").c_str()));
    EXPECT_TRUE(log.Contains("GSModel::Save -- cannot open"));
}

// The first model has primitives and a collision mesh and the second has neither, so anything kept
// from the first load would show in the counts.
TEST_F(GSModelFile, ALoadReplacesThePreviousModel)
{
    GSModel model(&m_device);
    ASSERT_TRUE(model.Load(Write(test::ChunkContainer(AllChunks(), "GSM", 3), "a.gsm").c_str()));
    ASSERT_TRUE(model.Load(Write(test::ChunkContainer(Geometry(), "GSM", 1), "b.gsm").c_str()));
    EXPECT_EQ(model.GetMaterials().size(), 1u);
    EXPECT_FALSE(model.HasCollisionMesh());
    EXPECT_EQ(model.GetCollisionPrimitiveCount(), 0u);
    EXPECT_EQ(m_device.GetLiveTextureCount(), 1u);  // the first model's texture was given back
    model.Unload();
    // Unload gives back the second model's texture too, so none is left on the device.
    EXPECT_EQ(m_device.GetLiveTextureCount(), 0u);
}

}  // namespace
