// The static models server's items: StaticModels files, the six flags,
// snapshots, the queries and the save.
#include "StaticModelsTestSupport.h"

#include "GsmBuilder.h"
#include "core/Kernel.h"
#include "gsmodel/GSModel.h"
#include "support/FileFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

namespace {

using test::KernelLog;

// A container model with one collision primitive at (1.5, -2, 40) and a
// collision mesh of three vertices and one triangle.
std::string HouseBytes()
{
    // Only the first three numbers matter to the tests: they are the position, and the box query
    // later expects them with y and z exchanged. The other five fill the vertex record.
    std::vector<test::GsmVertex> v = {{0, 0, 0, 0, 1, 0, 0, 0}, {1, 0, 0, 0, 1, 0, 1, 0}, {0, 4, 9, 0, 1, 0, 0, 1}};
    std::string primitives;
    // The chunk opens with the number of primitives, here 1. The part query test relies on this
    // count, since part 0 must answer while 1 and -1 must not.
    test::PutU32LE(primitives, 1);
    test::PutU32LE(primitives, 7);  // the primitive's kind
    for (float f : {1.5f, -2.0f, 40.0f})
        test::PutF32(primitives, f);
    // Kind (4 bytes) and position (12 bytes) take the first 16 bytes, so this filler brings the
    // record up to its full fixed size. A change to the record's size follows through the
    // constant, but a new leading field needs the 16 changed too.
    primitives += std::string(GSModel::kCollisionPrimitiveSize - 16, '\x11');
    std::string header, cv, ct;
    test::PutU32LE(header, 3);
    test::PutU32LE(header, 1);
    // Nine different non-zero values, three for each of the 3 vertices announced in the header. A
    // buffer that the mesh query leaves at zero therefore cannot pass the comparison.
    for (float f : {1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f, 8.f, 9.f})
        test::PutF32(cv, f);
    for (uint16_t i : {0, 1, 2})
        test::PutU16(ct, i);
    // Chunks 4 to 7 carry the collision data. Chunk 5 holds the counts for 6 and 7, so its 3 and 1
    // have to change together with the vertices and indices above.
    test::Chunks chunks = {{1, test::GsmChunkHeader(3, 1, 0, "house.tga")},
                           {2, test::GsmVertices(v)},
                           {3, test::GsmTriangles({{0, 1, 2}})},
                           {4, primitives},
                           {5, header},
                           {6, cv},
                           {7, ct}};
    return test::ChunkContainer(chunks, "GSM", 3);
}

// Gives each test a temporary directory holding the models, the snapshots and two StaticModels
// files that point at them. Tests build their own server, so item ids start from 0 in each one.
class StaticModelsItems : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The models differ in vertex count (rock 4, small 3, other 5, tree 6), so a test can tell
        // from GetVertexCount which file an item was really loaded from. No missing.gsm is
        // written, and that is what makes the "Broken" element fail.
        test::WriteFile(m_dir.file("house.gsm"), HouseBytes());
        test::WriteFile(m_dir.file("rock.gsm"), test::StaticModelBytes(4, 2));
        test::WriteFile(m_dir.file("small.gsm"), test::StaticModelBytes(3, 1));
        test::WriteFile(m_dir.file("other.gsm"), test::StaticModelBytes(5, 1));
        test::WriteFile(m_dir.file("tree.gsm"), test::StaticModelBytes(6, 2));
        test::WriteFile(m_dir.file("house.raw"), test::ReadFile(std::string(PV_TEST_DATA) + "/staticmodels/side4.raw"));
        // 65536 bytes is a square of side 256, one more than the 255 that 8 bits can hold. It is
        // the smallest square snapshot that has to be refused.
        test::WriteFile(m_dir.file("tree.raw"), std::string(65536, '\x7f'));
        m_models = test::InstallFixture("models.xml", m_dir.path());
        m_other = test::InstallFixture("other.xml", m_dir.path());
    }

    std::string Ref(const std::string& path) const { return "file:" + path; }

    // The lines a load logs of its models and references.
    static std::vector<std::string> LoadMessages(const KernelLog& log)
    {
        // A match at position 0 means the line starts with the prefix. The double colon matters:
        // the notice about the oversized tree.raw starts with "StaticModelsServer: " and is left
        // out, so tests that load "Tree" need not expect it.
        std::vector<std::string> lines;
        for (const std::string& m : test::Messages(log))
            if (m.rfind("StaticModelsServer::", 0) == 0 || m.rfind("DataServer:", 0) == 0)
                lines.push_back(m);
        return lines;
    }

    // Builds a reference list in the order given, with one file for all ids. The flag is not set
    // here; a load sets it to 1 on the references it served. A list that spans two files has to be
    // joined from two calls.
    ResourceServer::ItemRefs Refs(const std::vector<std::string>& ids, const std::string& path)
    {
        ResourceServer::ItemRefs refs;
        for (const std::string& id : ids)
        {
            ResourceItemRef ref;
            ref.id = id.c_str();
            ref.fileRef = Ref(path).c_str();
            refs.push_back(ref);
        }
        return refs;
    }

    // Query codes 0 to 5 answer the six flags in a fixed order. The start value -99 is none of the
    // expected flags, so a query that answers true without writing its result shows up in the
    // comparison.
    std::vector<int32_t> Flags(StaticModelsServer& server, int id)
    {
        std::vector<int32_t> out;
        for (int k = 0; k < 6; ++k)
        {
            int32_t value = -99;
            EXPECT_TRUE(server.QueryItem(id, k, &value));
            out.push_back(value);
        }
        return out;
    }

    test::StaticHost m_host;
    // Declared after m_host, so it is constructed after the host and destroyed before it, and
    // never holds a pointer to a dead host. Keep this order.
    test::ScopedHost m_scoped{&m_host};
    test::TempDir m_dir;
    std::string m_models, m_other;
};

TEST_F(StaticModelsItems, FlagsReadWithTheirDefaults)
{
    StaticModelsServer server;
    int house = server.AddItem(Ref(m_models).c_str(), "House");
    int rock = server.AddItem(Ref(m_models).c_str(), "Rock");
    int tree = server.AddItem(Ref(m_models).c_str(), "Tree");
    ASSERT_EQ(0, house);
    ASSERT_EQ(1, rock);
    ASSERT_EQ(2, tree);
    // shadow, windwavy, trans, twosided, tessellate, trackland
    EXPECT_EQ((std::vector<int32_t>{0, 1, 1, 3, 1, 2}), Flags(server, house));  // "true" reads 0
    // Absent attributes are not all zero: the first and third flags default to 1, the others to 0.
    EXPECT_EQ((std::vector<int32_t>{1, 0, 1, 0, 0, 0}), Flags(server, rock));   // all absent
    EXPECT_EQ((std::vector<int32_t>{7, 0, 0, 0, 0, 0}), Flags(server, tree));   // " 7x" reads 7
    EXPECT_EQ(std::string(m_dir.file("house.gsm")), server.GetItemSource(house).c_str());
    // A directly constructed server answers false here, while one from CreateStaticModelsServer
    // answers true, as the last test checks.
    EXPECT_FALSE(server.IsSceneBuilt());
}

TEST_F(StaticModelsItems, AddItemFindsTheFirstElementOfTheIdWithCaseCounting)
{
    StaticModelsServer server;
    int small = server.AddItem(Ref(m_models).c_str(), "house");
    ASSERT_EQ(0, small);
    EXPECT_EQ(3u, server.GetModel(small)->GetVertexCount());  // small.gsm, not house.gsm
    // A negative flag comes back with its sign, neither clamped nor turned into 0 or 1.
    EXPECT_EQ(-2, Flags(server, small)[1]);
    int rock = server.AddItem(Ref(m_models).c_str(), "Rock");
    EXPECT_EQ(4u, server.GetModel(rock)->GetVertexCount());  // the first "Rock", not other.gsm

    KernelLog log;
    EXPECT_EQ(-1, server.AddItem(Ref(m_models).c_str(), "Nobody"));
    // An id that the file lacks is refused silently with -1, unlike an unreadable file or model,
    // which logs a message.
    EXPECT_TRUE(test::Messages(log).empty());
    // Two different rules meet here. Existing items are matched without regard to case, so "HOUSE"
    // finds the item "house", but elements in the file are matched exactly, which is why "house"
    // loaded small.gsm above.
    EXPECT_EQ(small, server.AddItem(Ref(m_models).c_str(), "HOUSE"));  // an existing item answers its id
    EXPECT_EQ(2, server.GetItemCount());
}

TEST_F(StaticModelsItems, AddItemRefusals)
{
    StaticModelsServer server;
    struct Case
    {
        std::string ref, name, message;
    } cases[] = {
        {"new:" + m_models, "House", "protocol is not supported 2"},
        {"http:" + m_models, "House", "protocol is not supported 0"},
        {"file:" + m_dir.file("absent.xml"), "House",
         "StaticModelsServer: ReadXmlFile: Cannot open file " + m_dir.file("absent.xml")},
        {"file:" + m_models, "Broken", "StaticModelsServer::AddItem: cannot load model " + m_dir.file("missing.gsm")},
    };
    for (const Case& c : cases)
    {
        // A new log for each case, so a message from an earlier refusal cannot satisfy a later
        // one.
        KernelLog log;
        EXPECT_EQ(-1, server.AddItem(c.ref.c_str(), c.name.c_str())) << c.ref;
        EXPECT_TRUE(test::HasMessage(log, c.message)) << c.message;
    }
    // A model that fails to load must not leave an item behind, even though its element was found
    // in the file.
    EXPECT_EQ(0, server.GetItemCount());
}

TEST_F(StaticModelsItems, LoadItemRefsReadsTheFileOnceAndReportsWhatItMissed)
{
    StaticModelsServer server;
    std::vector<int> percents;
    server.SetProgress([](int percent, void* user) { static_cast<std::vector<int>*>(user)->push_back(percent); },
                       &percents);
    // Five references make each loaded element worth 20 percent.
    ResourceServer::ItemRefs refs = Refs({"House", "Rock", "Tree", "Broken", "Nope"}, m_models);
    KernelLog log;
    server.LoadItemRefs(refs);
    ASSERT_EQ(3, server.GetItemCount());
    EXPECT_STREQ("House", server.GetItemName(0).c_str());
    EXPECT_STREQ("Rock", server.GetItemName(1).c_str());
    EXPECT_STREQ("Tree", server.GetItemName(2).c_str());
    EXPECT_EQ(4u, server.GetModel(1)->GetVertexCount());  // the repeated "Rock" only counts
    // The server puts "file:" in front of the reference, which already starts with "file:", so the
    // expected lines hold the prefix twice.
    std::string file = "file:" + m_models;
    std::vector<std::string> lines = LoadMessages(log);
    EXPECT_EQ((std::vector<std::string>{"StaticModelsServer::AddItem: cannot load model " + m_dir.file("missing.gsm"),
                                        "DataServer: cannot read file:" + file + " id = Broken",
                                        "DataServer: cannot read file:" + file + " id = Nope"}),
              lines);
    // House, Rock, then "house" and the second "Rock" count as loaded (the
    // item lookup ignores ASCII case), Broken fails, Tree.
    EXPECT_EQ((std::vector<int>{0, 20, 40, 60, 80, 80}), percents);
}

// References are matched by look-ups: a reference whose element fails is
// served by a later element of its id, repeated references take elements in
// order, an id an item has without regard to ASCII case is not read again,
// and a reference matches an element's id only exactly.
TEST_F(StaticModelsItems, LoadItemRefsMatchesEachReferenceToTheRightElement)
{
    std::string xml = "<StaticModels>\n"
                      "<model id=\"Gone\" file=\"" + m_dir.file("missing.gsm") + "\" />\n"
                      "<model id=\"Gone\" file=\"" + m_dir.file("rock.gsm") + "\" />\n"
                      "<model id=\"Tree\" file=\"" + m_dir.file("tree.gsm") + "\" />\n"
                      "<model id=\"TREE\" file=\"" + m_dir.file("small.gsm") + "\" />\n"
                      "<model id=\"Small\" file=\"" + m_dir.file("small.gsm") + "\" />\n"
                      "</StaticModels>\n";
    test::WriteFile(m_dir.file("refs.xml"), xml);
    StaticModelsServer server;
    std::vector<int> percents;
    server.SetProgress([](int percent, void* user) { static_cast<std::vector<int>*>(user)->push_back(percent); },
                       &percents);
    ResourceServer::ItemRefs refs = Refs({"Tree", "Gone", "Tree", "small", "TREE"}, m_dir.file("refs.xml"));
    KernelLog log;
    server.LoadItemRefs(refs);
    // Items are numbered in the file's order, not the list's: "Gone" becomes 0 although "Tree" is
    // the first reference.
    ASSERT_EQ(2, server.GetItemCount());
    EXPECT_STREQ("Gone", server.GetItemName(0).c_str());
    EXPECT_EQ(4u, server.GetModel(0)->GetVertexCount());  // rock.gsm, the second "Gone"
    EXPECT_STREQ("Tree", server.GetItemName(1).c_str());
    EXPECT_EQ(6u, server.GetModel(1)->GetVertexCount());
    std::vector<int32_t> flags;
    for (const ResourceItemRef& ref : refs)
        flags.push_back(ref.flag);
    // One flag per reference, in list order. The first "Tree" and "Gone" are served. The second
    // "Tree" has no further element with that exact id, "small" differs from "Small", and "TREE"
    // stays 0 because the item "Tree" already exists.
    EXPECT_EQ((std::vector<int32_t>{1, 1, 0, 0, 0}), flags);
    std::string file = "file:" + m_dir.file("refs.xml");
    std::vector<std::string> lines = LoadMessages(log);
    EXPECT_EQ((std::vector<std::string>{"StaticModelsServer::AddItem: cannot load model " + m_dir.file("missing.gsm"),
                                        "DataServer: cannot read file:" + file + " id = Tree",
                                        "DataServer: cannot read file:" + file + " id = small",
                                        "DataServer: cannot read file:" + file + " id = TREE"}),
              lines);
    // Both "Gone" elements start at 0 because the first one failed. "TREE" counts towards progress
    // without being read, which takes the value from 40 to 60 before "Small".
    EXPECT_EQ((std::vector<int>{0, 0, 20, 40, 60}), percents);
}

TEST_F(StaticModelsItems, ASecondLoadReplacesTheFirst)
{
    StaticModelsServer server;
    ResourceServer::ItemRefs first = Refs({"House", "Tree"}, m_models);
    server.LoadItemRefs(first);
    ASSERT_EQ(2, server.GetItemCount());
    ResourceServer::ItemRefs second = Refs({"Rock"}, m_models);
    server.LoadItemRefs(second);
    ASSERT_EQ(1, server.GetItemCount());
    EXPECT_STREQ("Rock", server.GetItemName(0).c_str());
    // Starts as a non-null pointer, so the null checked below must have been written by the query.
    void* snapshot = &snapshot;
    EXPECT_TRUE(server.QueryItem(0, STATIC_QUERY_SNAPSHOT, &snapshot));
    // Item 0 was the house, which has a snapshot, in the first load. A snapshot kept by index
    // across loads would surface here.
    EXPECT_EQ(nullptr, snapshot);  // not the house's
    ResourceServer::ItemRefs none;
    server.LoadItemRefs(none);  // an empty list changes nothing
    EXPECT_EQ(1, server.GetItemCount());
}

TEST_F(StaticModelsItems, ReferencesToAnotherFileAreSearchedInTheFirstOnly)
{
    StaticModelsServer server;
    ResourceServer::ItemRefs refs = Refs({"Rock"}, m_models);
    ResourceServer::ItemRefs extra = Refs({"Extra"}, m_other);
    // The list now names two files. Only the first reference's file is searched, so "Extra" is
    // reported missing, under its own file name, though other.xml was installed.
    refs.push_back(extra[0]);
    KernelLog log;
    server.LoadItemRefs(refs);
    ASSERT_EQ(1, server.GetItemCount());
    EXPECT_TRUE(test::HasMessage(log, "DataServer: cannot read file:file:" + m_other + " id = Extra"));
}

TEST_F(StaticModelsItems, SnapshotsKeepTheirSideAndRefuseOneThatDoesNotFit8Bits)
{
    StaticModelsServer server;
    int house = server.AddItem(Ref(m_models).c_str(), "House");
    // Opened after the house is added, so the exact comparison below covers only the tree and the
    // rock. The rock has no snapshot, and that must log nothing.
    KernelLog log;
    int tree = server.AddItem(Ref(m_models).c_str(), "Tree");
    int rock = server.AddItem(Ref(m_models).c_str(), "Rock");
    EXPECT_EQ((std::vector<std::string>{"StaticModelsServer: snapshot " + m_dir.file("tree.raw") +
                                        " is too large (65536 bytes): its side does not fit 8 bits"}),
              test::Messages(log));
    const unsigned char* snapshot = nullptr;
    ASSERT_TRUE(server.QueryItem(house, STATIC_QUERY_SNAPSHOT, &snapshot));
    ASSERT_NE(nullptr, snapshot);
    // The answer starts with the side twice, as one byte each, followed by the 4 x 4 = 16 bytes of
    // side4.raw. This is why a side must fit 8 bits.
    std::vector<unsigned char> expected = {4, 4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(expected, std::vector<unsigned char>(snapshot, snapshot + 18));
    for (int id : {tree, rock})
    {
        // A non-null start again. A refused snapshot and an absent one look alike to the caller:
        // the query succeeds and answers null.
        snapshot = reinterpret_cast<const unsigned char*>(&log);
        EXPECT_TRUE(server.QueryItem(id, STATIC_QUERY_SNAPSHOT, &snapshot));
        EXPECT_EQ(nullptr, snapshot);
    }
}

TEST_F(StaticModelsItems, QueriesAnswerTheModelsData)
{
    StaticModelsServer server;
    int house = server.AddItem(Ref(m_models).c_str(), "House");
    ASSERT_EQ(0, house);
    float box[6] = {};
    StaticModelBoxQuery boxQuery;
    boxQuery.box = box;
    ASSERT_TRUE(server.QueryItem(house, STATIC_QUERY_BOX, &boxQuery));
    // The container exchanges y and z: (0 4 9) is held as (0 9 4).
    EXPECT_EQ((std::vector<float>{0, 0, 0, 1, 9, 4}), std::vector<float>(box, box + 6));

    uint32_t counts[2] = {};
    ASSERT_TRUE(server.QueryItem(house, STATIC_QUERY_COLLISION_COUNTS, counts));
    EXPECT_EQ(3u, counts[0]);
    EXPECT_EQ(1u, counts[1]);
    float vertices[9] = {};
    uint16_t triangles[3] = {9, 9, 9};
    // The caller owns both buffers and sizes them from the counts query: 3 vertices of 3 floats
    // and 1 triangle of 3 indices. The 9s are not valid indices here, so an unwritten entry would
    // differ.
    StaticModelCollisionQuery mesh{vertices, triangles};
    ASSERT_TRUE(server.QueryItem(house, STATIC_QUERY_COLLISION_MESH, &mesh));
    const GSModel* model = server.GetModel(house);
    EXPECT_EQ(0, std::memcmp(vertices, model->GetCollisionVertices(), sizeof vertices));
    EXPECT_EQ(0, std::memcmp(triangles, model->GetCollisionTriangles(), sizeof triangles));

    StaticModelPartQuery part;
    part.part = 0;
    ASSERT_TRUE(server.QueryItem(house, STATIC_QUERY_PART, &part));
    EXPECT_EQ((std::vector<float>{1.5f, -2.0f, 40.0f}), std::vector<float>(part.position, part.position + 3));
    EXPECT_EQ(1.0f, part.rotation[3]);
    for (int32_t k : {1, -1})
    {
        StaticModelPartQuery outside;
        outside.part = k;
        EXPECT_FALSE(server.QueryItem(house, STATIC_QUERY_PART, &outside));
        EXPECT_EQ(0.0f, outside.position[0]);
    }

    GSModel* answered = nullptr;
    ASSERT_TRUE(server.QueryItem(house, STATIC_QUERY_MODEL, &answered));
    // The query hands out the very model the server holds, not a copy.
    EXPECT_EQ(model, answered);
    int32_t word = 0;
    // An unknown code and a null argument are both answered with false.
    EXPECT_FALSE(server.QueryItem(house, 0x3001, &word));
    EXPECT_FALSE(server.QueryItem(house, STATIC_QUERY_BOX, nullptr));
}

TEST_F(StaticModelsItems, EveryQueryRangeChecksTheId)
{
    StaticModelsServer server;
    ASSERT_EQ(0, server.AddItem(Ref(m_models).c_str(), "Rock"));
    for (int code : std::vector<int>{0, 5, STATIC_QUERY_BOX, STATIC_QUERY_COLLISION_COUNTS, STATIC_QUERY_COLLISION_MESH,
                     STATIC_QUERY_PART, STATIC_QUERY_MODEL})
        for (int id : {1, -1})
        {
            float box[6] = {};
            StaticModelBoxQuery any;
            any.box = box;
            // The same box argument can go with each code because the id must be refused before
            // the argument is used.
            EXPECT_FALSE(server.QueryItem(id, code, &any)) << code << " " << id;
        }
    for (int id : {1, -1, 1000})
    {
        KernelLog log;
        void* out = &log;
        EXPECT_FALSE(server.QueryItem(id, STATIC_QUERY_SNAPSHOT, &out));
        // Unlike the snapshot query on a valid item, which writes null, a bad id leaves the
        // caller's pointer untouched and logs one error. The message is compared whole, so
        // rewording it in the server breaks this test.
        EXPECT_EQ(&log, out);
        EXPECT_EQ((std::vector<std::string>{"Error: could't read snapshot for empty model"}), test::Messages(log));
    }
}

TEST_F(StaticModelsItems, SaveWritesTheGoldenAndReadsBack)
{
    StaticModelsServer server;
    ResourceServer::ItemRefs refs = Refs({"House", "Rock", "Tree"}, m_models);
    server.LoadItemRefs(refs);
    ASSERT_EQ(3, server.GetItemCount());
    std::string saved = m_dir.file("saved.xml");
    ASSERT_TRUE(server.SaveServerFile(saved.c_str()));
    // Compared byte for byte, so attribute order, spacing and number format in the saved file all
    // count.
    EXPECT_EQ(test::FixtureText("saved.xml", m_dir.path()), test::ReadFile(saved));

    // A second server has no items yet, so "House" has to come from the saved file.
    StaticModelsServer back;
    int house = back.AddItem(Ref(saved).c_str(), "House");
    ASSERT_EQ(0, house);
    // "tessellate" and "trackland" are not saved and come back 0.
    EXPECT_EQ((std::vector<int32_t>{0, 1, 1, 3, 0, 0}), Flags(back, house));
}

TEST_F(StaticModelsItems, ASaveThatCannotWriteAnswersFalseAndKeepsTheFile)
{
    StaticModelsServer server;
    ASSERT_EQ(0, server.AddItem(Ref(m_models).c_str(), "Rock"));
    std::string target = m_dir.file("locked.xml");
    test::WriteFile(target, "old content");
    chmod(target.c_str(), 0444);
    KernelLog log;
    EXPECT_FALSE(server.SaveServerFile(target.c_str()));
    // A refused save must leave the old content whole and log exactly one message.
    EXPECT_EQ("old content", test::ReadFile(target));
    EXPECT_EQ(1u, test::Messages(log).size());
    chmod(target.c_str(), 0644);

    std::string other = m_dir.file("faulty.xml");
    test::WriteFile(other, "kept");
    {
        // Here it is the write itself that fails, as on a full disk, and the previous file must
        // still survive. The inner scope ends the fault before the file is read back.
        test::FileFault fault(FILECALL_WRITE, "", ERROR_DISK_FULL);
        EXPECT_FALSE(server.SaveServerFile(other.c_str()));
    }
    EXPECT_EQ("kept", test::ReadFile(other));
}

TEST_F(StaticModelsItems, CreatedWithAStatisticsGroupAndReleasedEmpty)
{
    ResourceServer* created = CreateStaticModelsServer();
    ASSERT_NE(nullptr, created);
    StaticModelsServer* server = static_cast<StaticModelsServer*>(created);
    ASSERT_NE(nullptr, server->GetStats());
    EXPECT_EQ("static", std::string(server->GetStats()->GetName().c_str()));
    EXPECT_EQ(30, server->GetStats()->GetDepth());
    EXPECT_TRUE(server->IsSceneBuilt());
    EXPECT_TRUE(server->Init());
    EXPECT_TRUE(server->IsInitialised());
    ASSERT_EQ(0, server->AddItem(Ref(m_models).c_str(), "House"));
    // Release drops the items as well as the initialised state, yet the object itself stays valid
    // until it is deleted.
    EXPECT_TRUE(server->Release());
    EXPECT_FALSE(server->IsInitialised());
    EXPECT_EQ(0, server->GetItemCount());
    delete created;
    {
        // When an allocation fails, the factory must answer null instead of letting an exception
        // out. The scope keeps the failure away from the fixture's teardown.
        test::FailAllocation fail(1);
        EXPECT_EQ(nullptr, CreateStaticModelsServer());
    }
}

}  // namespace
