/*
 * Checks the world's prefab table from XML to finished instance. Each test writes small prefab
 * files and a list file naming them, has the world load that list, then looks prefabs up by name
 * and creates instances by position. Positions follow the order of the top-level nodes across the
 * listed files, so many checks rest on exact indices. The log, the message boxes and a swapped
 * assertion handler show how faults in the input are reported.
 */
#include "WorldTestSupport.h"

#include "core/Random.h"

#include <set>

namespace test {
namespace {

class PrefabsTest : public WorldTest
{
protected:
    // This body runs before the base fixture is torn down, so the world is still there to be
    // cleared.
    ~PrefabsTest() override { world->ClearPrefabs(); }

    // A list file naming the given prefab files (written by Write).
    std::string List(const std::vector<std::string>& files)
    {
        // File names go in unescaped, so a path must not hold characters that XML reserves, such
        // as a quote or an ampersand.
        std::string text = "<PrefabFiles>";
        for (const std::string& f : files)
            text += "<Item file=\"" + f + "\"/>";
        return Write("list.xml", text + "</PrefabFiles>");
    }
    bool Load(const std::string& list) { return world->CreatePrefabsFromFile(list.c_str()); }
};

// Gives two table entries: Rock at position 0, a single prefab with a child, and Tree at position
// 1 with two variants. Several tests use these positions directly, so a new node here must go
// after Tree.
const char* kTrees =
    "<Prefabs>"
    "<Node name=\"Rock\" class=\"PrefabTestNode\"><Node name=\"Moss\" class=\"PrefabTestNode\"/></Node>"
    "<Node name=\"Tree\" multi=\"true\">"
    "<Node name=\"Tree_1\" class=\"PrefabTestNode\"/>"
    "<Node name=\"Tree_2\" class=\"PrefabTestNode\"/>"
    "</Node>"
    "</Prefabs>";

TEST_F(PrefabsTest, SingleAndMultiPrefabs)
{
    KernelLog log;
    ASSERT_TRUE(Load(List({Write("trees.xml", kTrees)})));
    EXPECT_FALSE(log.Contains("multieffect"));

    // Only top-level nodes count: Moss belongs to Rock, and Tree_1 and Tree_2 are variants inside
    // the one Tree entry.
    ASSERT_EQ(2, world->GetPrefabCount());
    EXPECT_EQ(0, world->FindPrefab("Rock"));
    EXPECT_EQ(1, world->FindPrefab("Tree"));
    EXPECT_EQ(-1, world->FindPrefab("rock"));  // exact case

    const PrefabEntry* rock = world->GetPrefabEntry(0);
    ASSERT_NE(nullptr, rock);
    EXPECT_TRUE(rock->single);
    const PrefabEntry* tree = world->GetPrefabEntry(1);
    ASSERT_NE(nullptr, tree);
    EXPECT_FALSE(tree->single);
    ASSERT_EQ(2u, tree->variants.size());
    EXPECT_STREQ("Tree_1", tree->variants[0]->GetName().c_str());
    EXPECT_STREQ("Tree_2", tree->variants[1]->GetName().c_str());

    // An instance is a full copy: the child comes along, the template stays.
    SgNode* instance = world->CreatePrefabInstance(0);
    ASSERT_NE(nullptr, instance);
    EXPECT_NE(rock->templateNode, instance);
    EXPECT_STREQ("Rock", instance->GetName().c_str());
    ASSERT_EQ(1, instance->GetChildCount());
    EXPECT_STREQ("Moss", instance->GetFirstChild()->GetName().c_str());
    // Templates stay out of the scene.
    EXPECT_EQ(nullptr, rock->templateNode->GetParent());
    EXPECT_EQ(0, world->GetSceneGraph()->GetRoot()->GetChildCount());
    // The instance was never attached to the scene, so the caller has to delete it.
    delete instance;
}

TEST_F(PrefabsTest, AVariantWithoutTheMultiNameWarnsAndStays)
{
    KernelLog log;
    // The multi attribute takes "yes" here, "true" in kTrees and "1" in the test for an empty
    // multi.
    ASSERT_TRUE(Load(List({Write("t.xml", "<Prefabs><Node name=\"Tree\" multi=\"yes\">"
                                          "<Node name=\"Tree_1\" class=\"PrefabTestNode\"/>"
                                          "<Node name=\"Bush\" class=\"PrefabTestNode\"/>"
                                          "</Node></Prefabs>")})));
    EXPECT_TRUE(log.Contains("Warning: multieffect child names doesn't match for parent name. For effect Tree"));
    ASSERT_NE(nullptr, world->GetPrefabEntry(0));
    // Bush does not contain the name Tree, which only brings the warning: it still counts as the
    // second variant.
    EXPECT_EQ(2u, world->GetPrefabEntry(0)->variants.size());
}

// The handler is a free function with no access to the fixture, so what it records is kept at
// namespace level.
std::vector<std::string> g_asserts;
void RecordAssert(const CStr&, const CStr& expression)
{
    g_asserts.push_back(expression.c_str());
}

TEST_F(PrefabsTest, AMultiWithoutVariantsAssertsAndGivesNoInstance)
{
    // The vector outlives a single run of the test, so entries from a repeated run must go first.
    g_asserts.clear();
    Kernel::AssertionHandler previous = g_Kernel->m_appAssertHandler;
    g_Kernel->m_appAssertHandler = RecordAssert;
    bool loaded = Load(List({Write("e.xml", "<Prefabs><Node name=\"Empty\" multi=\"1\"/></Prefabs>")}));
    // Put back before the first check, because a failing ASSERT returns at once and would leave
    // the recorder installed for later tests.
    g_Kernel->m_appAssertHandler = previous;

    EXPECT_TRUE(loaded);
    ASSERT_EQ(1u, g_asserts.size());
    EXPECT_EQ("!effData.effects.empty()", g_asserts[0]);
    // The entry keeps its name and position although it has no variants, so finding a prefab does
    // not promise an instance.
    EXPECT_EQ(0, world->FindPrefab("Empty"));
    EXPECT_EQ(nullptr, world->CreatePrefabInstance(0));
}

TEST_F(PrefabsTest, ANameInTwoFilesFindsTheLaterOne)
{
    std::string a = Write("a.xml", "<Prefabs><Node name=\"Rock\" class=\"PrefabTestNode\"/></Prefabs>");
    std::string b = Write("b.xml", "<Prefabs><Node name=\"Stone\" class=\"PrefabTestNode\"/>"
                                   "<Node name=\"Rock\" class=\"PrefabTestNode\"/></Prefabs>");
    ASSERT_TRUE(Load(List({a, b})));
    // Both Rocks stay in the table: Rock 0, Stone 1, Rock 2. Only the lookup by name prefers the
    // later one.
    EXPECT_EQ(3, world->GetPrefabCount());
    EXPECT_EQ(2, world->FindPrefab("Rock"));
    EXPECT_EQ(1, world->FindPrefab("Stone"));
}

TEST_F(PrefabsTest, AParseErrorInTheSecondFileKeepsTheFirstFilesPrefabs)
{
    std::string a = Write("a.xml", "<Prefabs><Node name=\"Rock\" class=\"PrefabTestNode\"/></Prefabs>");
    std::string bad = Write("bad.xml", "<Prefabs><Node name=\"Oops\"");
    std::string c = Write("c.xml", "<Prefabs><Node name=\"Late\" class=\"PrefabTestNode\"/></Prefabs>");
    EXPECT_FALSE(Load(List({a, bad, c})));
    EXPECT_EQ(0, world->FindPrefab("Rock"));
    // Loading stops at the broken file, so c.xml is not reached although it is well formed.
    EXPECT_EQ(-1, world->FindPrefab("Late"));
    ASSERT_EQ(1u, host.boxes.size());
    // A find result of 0 means the box text begins with this word.
    EXPECT_EQ(0u, host.boxes[0].find("error|"));
    EXPECT_NE(std::string::npos, host.boxes[0].find("|1|0"));
}

TEST_F(PrefabsTest, ListFileFailures)
{
    // Missing: false, silent.
    {
        KernelLog log;
        EXPECT_FALSE(Load(Write("dummy", "") + ".missing"));
        EXPECT_TRUE(log.Since().empty());
    }
    // Broken list: the parse line.
    {
        KernelLog log;
        EXPECT_FALSE(Load(Write("broken.xml", "<PrefabFiles><Item")));
        EXPECT_TRUE(log.Contains("CreatePrefabsFromFile(): Can't parse: "));
    }
    // Wrong root: true, nothing loaded.
    EXPECT_TRUE(Load(Write("other.xml", "<Items><Item file=\"x\"/></Items>")));
    EXPECT_EQ(0, world->GetPrefabCount());
    // A listed file that is missing is skipped.
    std::string a = Write("a.xml", "<Prefabs><Node name=\"Rock\" class=\"PrefabTestNode\"/></Prefabs>");
    // Unlike a parse error, a missing file does not end the load or turn the result false, and it
    // takes up no position: Rock still gets 0.
    EXPECT_TRUE(Load(List({m_temp.file("nowhere.xml"), a})));
    EXPECT_EQ(0, world->FindPrefab("Rock"));
}

TEST_F(PrefabsTest, AnUnregisteredClassIsLoggedAndSkipped)
{
    KernelLog log;
    ASSERT_TRUE(Load(List({Write("u.xml", "<Prefabs><Node name=\"Ghost\" class=\"NoSuchClass\"/>"
                                          "<Node name=\"Rock\" class=\"PrefabTestNode\"/></Prefabs>")})));
    EXPECT_TRUE(log.Contains(
        "Error: Couldn't load prefab 'Ghost. Check if you have child nodes with duplicate names."));
    EXPECT_EQ(-1, world->FindPrefab("Ghost"));
    // The skipped Ghost leaves no gap in the table, so Rock moves up to position 0.
    EXPECT_EQ(0, world->FindPrefab("Rock"));
}

TEST_F(PrefabsTest, InstancePositionsOutsideTheTable)
{
    EXPECT_EQ(nullptr, world->CreatePrefabInstance(0));  // empty table
    ASSERT_TRUE(Load(List({Write("trees.xml", kTrees)})));
    EXPECT_EQ(nullptr, world->CreatePrefabInstance(-1));
    // With two entries the valid positions are 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ(nullptr, world->CreatePrefabInstance(2));
}

TEST_F(PrefabsTest, ASeededGeneratorReachesEveryVariant)
{
    ASSERT_TRUE(Load(List({Write("trees.xml", kTrees)})));
    // A fixed seed makes the 50 picks the same on each run, so the test cannot fail by bad luck.
    EngineSrand(1);
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i)
    {
        SgNode* node = world->CreatePrefabInstance(1);
        ASSERT_NE(nullptr, node);
        seen.insert(node->GetName().c_str());
        delete node;
    }
    EXPECT_EQ((std::set<std::string>{"Tree_1", "Tree_2"}), seen);
}

TEST_F(PrefabsTest, TheVariantFollowsTheGenerator)
{
    ASSERT_TRUE(Load(List({Write("trees.xml", kTrees)})));
    // Seed 1: x = 1 * 214013 + 2531011 = 2745024, (x >> 16) & 0x7FFF = 41,
    // 41 * 2 / 32768 = 0: the first variant.
    EngineSrand(1);
    // This must be the first draw after seeding; any other use of the generator in between would
    // shift the sequence and spoil the worked number.
    SgNode* node = world->CreatePrefabInstance(1);
    ASSERT_NE(nullptr, node);
    EXPECT_STREQ("Tree_1", node->GetName().c_str());
    delete node;
}

TEST_F(PrefabsTest, AfterClearingNoNameIsFound)
{
    ASSERT_TRUE(Load(List({Write("trees.xml", kTrees)})));
    // The fixture's destructor clears once more, so clearing an already empty table has to work
    // too.
    world->ClearPrefabs();
    EXPECT_EQ(-1, world->FindPrefab("Rock"));
    EXPECT_EQ(-1, world->FindPrefab("Tree"));
    EXPECT_EQ(0, world->GetPrefabCount());
    EXPECT_EQ(nullptr, world->CreatePrefabInstance(0));
}

}  // namespace
}  // namespace test
