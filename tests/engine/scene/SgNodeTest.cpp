// Scene nodes: properties, copies, the XML form and the script method.
#include "SceneTestSupport.h"

#include "NodeXmlSupport.h"
#include "../../core/XmlTestSupport.h"
#include "../../script/ScriptTestSupport.h"
#include "core/Serialization.h"

#include <cstring>
#include <set>

namespace {

using test::BoxNode;

// Uses the shared fixture unchanged. GoogleTest constructs a new fixture for each test, so nodes
// and server items do not carry over from one test to the next, while the classes registered in
// the kernel do.
class SgNodeTest : public test::SceneTest
{
};

TEST_F(SgNodeTest, PlainNodeListsItsFourPropertiesWithTheirStartValues)
{
    SgNode node;
    std::set<int> ids;
    EXPECT_TRUE(node.GetPropertyIds(ids));
    // The list is shorter than what a plain node accepts: the next test also sets and reads 4352
    // and 4356, among others, on such a node.
    EXPECT_EQ(ids, (std::set<int>{0, 1, 2, 4353}));
    int32_t belong = 0;
    EXPECT_TRUE(node.GetPropertyRaw(4353, &belong));
    EXPECT_EQ(belong, 1000);
    // The 77 shows that a refused read leaves the caller's variable alone.
    int32_t item = 77;
    EXPECT_FALSE(node.GetPropertyRaw(4360, &item));
    EXPECT_FALSE(node.SetPropertyRaw(4360, &item));
    EXPECT_EQ(item, 77);
    // 8721 belongs in this list because BoxNode answers it in its own override; a plain SgNode
    // must refuse it.
    for (int unknown : {3, 4095, 4097, 4351, 4362, -1, 8721})
    {
        int64_t value = 5;
        EXPECT_FALSE(node.GetPropertyRaw(unknown, &value)) << unknown;
        EXPECT_FALSE(node.SetPropertyRaw(unknown, &value)) << unknown;
        EXPECT_EQ(value, 5) << unknown;
    }
    // BoxNode handles 4360 itself from m_itemId, so the same read now succeeds and replaces the 77
    // with the start value -1.
    BoxNode kind;
    EXPECT_TRUE(kind.GetPropertyRaw(4360, &item));
    EXPECT_EQ(item, -1);
}

TEST_F(SgNodeTest, ObjectSlotsHoldWholePointersAndWordsStayThirtyTwoBits)
{
    SgNode node;
    int anchor = 0;
    // 4359 names a node: it has a test of its own below.
    for (int id : {1, 2, 4356, 4357, 4361})
    {
        // Adding the id to a real address gives each slot a value of its own. On a 64-bit build
        // such an address normally needs more than 32 bits, so a slot that cut it down would fail
        // the comparison. The test only compares these values and never follows them.
        intptr_t in = reinterpret_cast<intptr_t>(&anchor) + id, out = 0;
        ASSERT_TRUE(node.SetPropertyRaw(id, &in)) << id;
        ASSERT_TRUE(node.GetPropertyRaw(id, &out)) << id;
        EXPECT_EQ(out, in) << id;
    }
    // A 32-bit word is read and written as four bytes: the bytes after it
    // in the caller's buffer stay untouched.
    for (int id : {0, 4352, 4353, 4354, 4355, 4358})
    {
        int32_t in[2] = {-123456, 0x5A5A5A5A};
        ASSERT_TRUE(node.SetPropertyRaw(id, in)) << id;
        int32_t out[2] = {0, 0x11111111};
        ASSERT_TRUE(node.GetPropertyRaw(id, out)) << id;
        EXPECT_EQ(out[0], -123456) << id;
        EXPECT_EQ(out[1], 0x11111111) << id;
    }
}

// The parent a hidden node was taken out of (4359) is forgotten when that
// parent goes, by the node and by its copies, so showing the node again
// never reaches a node that is gone.
TEST_F(SgNodeTest, TheDetachedParentIsForgottenWhenItGoes)
{
    auto detachedParent = [](SgNode* node) {
        // Starting from -1 keeps an answer that was never written from passing as 0, the value for
        // a forgotten parent.
        intptr_t word = -1;
        EXPECT_TRUE(node->GetPropertyRaw(SGNODE_PROP_DETACHED_PARENT, &word));
        return word;
    };
    SgNode* parent = new SgNode;
    SgNode* other = new SgNode;
    SgNode hidden;
    intptr_t word = reinterpret_cast<intptr_t>(parent);
    ASSERT_TRUE(hidden.SetPropertyRaw(SGNODE_PROP_DETACHED_PARENT, &word));
    EXPECT_EQ(word, detachedParent(&hidden));
    // The copy carries the same parent word but is a separate object, so it has to be cleared on
    // its own when the parent goes.
    Object* copy = hidden.Clone();
    EXPECT_EQ(word, detachedParent(static_cast<SgNode*>(copy)));
    // Named again, the node no longer depends on its first parent.
    SgNode moved;
    moved.SetPropertyRaw(SGNODE_PROP_DETACHED_PARENT, &word);
    intptr_t otherWord = reinterpret_cast<intptr_t>(other);
    moved.SetPropertyRaw(SGNODE_PROP_DETACHED_PARENT, &otherWord);

    // Two nodes still name this parent and must read 0 afterwards. The third was pointed at the
    // other parent and must keep that word, which shows that setting the property again ended the
    // first dependency.
    delete parent;
    EXPECT_EQ(0, detachedParent(&hidden));
    EXPECT_EQ(0, detachedParent(static_cast<SgNode*>(copy)));
    EXPECT_EQ(otherWord, detachedParent(&moved));
    // A node that goes first leaves its parent's table.
    delete copy;
    // This node dies before the parent it names. If it stayed in the parent's table, deleting the
    // parent would write into freed memory.
    SgNode* brief = new SgNode;
    brief->SetPropertyRaw(SGNODE_PROP_DETACHED_PARENT, &otherWord);
    delete brief;
    delete other;
    EXPECT_EQ(0, detachedParent(&moved));
}

TEST_F(SgNodeTest, TextPropertyAnswersIntoAStringOfAnyLength)
{
    SgNode node;
    // The two directions take different types: a set reads a plain C string, while a get fills a
    // CStr. The old text "stale" shows that an unset property empties the target and does not just
    // leave it.
    CStr out("stale");
    EXPECT_TRUE(node.GetPropertyRaw(4096, &out));
    EXPECT_TRUE(out.empty());
    // A length of 5000 would show up a fixed buffer that cuts the text on the way in or out.
    std::string longText(5000, 'x');
    EXPECT_TRUE(node.SetPropertyRaw(4096, longText.c_str()));
    EXPECT_TRUE(node.GetPropertyRaw(4096, &out));
    EXPECT_EQ(std::string(out.c_str()), longText);
}

TEST_F(SgNodeTest, MovingANodeMarksItsAncestorsUpToTheFirstAlreadyMarked)
{
    BoxNode* top = Add<BoxNode>("top");
    BoxNode* middle = Add<BoxNode>("middle", top);
    BoxNode* low = Add<BoxNode>("low", middle);
    BoxNode* leaf = Add<BoxNode>("leaf", low);
    // Building the tree may leave marks behind, so the flags are set by hand to a known state: low
    // and top clear, middle marked. The move then marks low, finds middle marked and goes no
    // further, which is why top stays clear.
    for (SgNode* node : {static_cast<SgNode*>(top), static_cast<SgNode*>(middle), static_cast<SgNode*>(low)})
        node->SetChangedFlag(false);
    middle->SetChangedFlag(true);
    leaf->SetPosition(CVector(1, 0, 0));
    EXPECT_TRUE(low->GetChangedFlag());
    EXPECT_TRUE(middle->GetChangedFlag());
    EXPECT_FALSE(top->GetChangedFlag()) << "the walk stops at the marked parent";

    // The top flag is still clear from the first half. With low and middle cleared as well, the
    // rotation meets no marked ancestor and the walk runs up to top.
    low->SetChangedFlag(false);
    middle->SetChangedFlag(false);
    leaf->SetRotation(Quaternion(0, 1, 0, 0));
    EXPECT_TRUE(low->GetChangedFlag());
    EXPECT_TRUE(middle->GetChangedFlag());
    EXPECT_TRUE(top->GetChangedFlag());
}

TEST_F(SgNodeTest, CloneKeepsTransformItemBoxesAndWordsButNoSceneState)
{
    BoxNode* node = Add<BoxNode>("orig");
    node->SetPosition(CVector(1, 2, 3));
    node->SetScale(CVector(2, 2, 2));
    node->m_itemId = 4;
    int32_t word0 = 9, word4358 = 31;
    intptr_t slot1 = 1234;
    node->SetPropertyRaw(0, &word0);
    node->SetPropertyRaw(1, &slot1);
    node->SetPropertyRaw(4358, &word4358);
    node->SetPropertyRaw(4096, "text");
    // The update fills the world matrix, boxes and radius that the copy is compared on. The three
    // calls after it link, outline and register the original, so the checks for a copy without
    // scene state have something to tell apart.
    scene->Update();
    scene->LinkNodeToCells(node);
    scene->AddContouredNode(node, 0x11223344, 0.5f);
    scene->AddUpdatingNode(node);
    ExpectValid();

    // The copy is not attached to a parent, so the test owns it and has to delete it.
    std::unique_ptr<SgNode> copy(static_cast<SgNode*>(node->Clone()));
    EXPECT_EQ(copy->GetClass(), BoxNode::GetStaticClass());
    // Row 3 of the matrix holds the translation, so column 2 is the z of (1, 2, 3).
    EXPECT_EQ(copy->m_worldMatrix.m[3][2], 3.0f);
    EXPECT_EQ(copy->m_position.y, 2.0f);
    EXPECT_EQ(copy->m_scale.x, 2.0f);
    // A halfSize of 1 at scale 2 gives a box edge at 2.
    EXPECT_EQ(copy->m_box.v[3], 2.0f);
    EXPECT_EQ(copy->m_subtreeBox.v[3], 2.0f);
    EXPECT_EQ(copy->m_boundRadius, node->m_boundRadius);
    EXPECT_EQ(copy->m_itemId, 4);
    // The outline colour is copied although the outlined state is not, as the checks further down
    // show.
    EXPECT_EQ(copy->m_outlineColour, 0x11223344u);
    int32_t w = 0;
    intptr_t s = 0;
    copy->GetPropertyRaw(0, &w);
    EXPECT_EQ(w, 9);
    copy->GetPropertyRaw(4358, &w);
    EXPECT_EQ(w, 31);
    copy->GetPropertyRaw(1, &s);
    // The pointer slot and the text come back empty, whereas the 32-bit words 0 and 4358 keep
    // their values 9 and 31.
    EXPECT_EQ(s, 0);
    CStr text("x");
    copy->GetPropertyRaw(4096, &text);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(copy->m_cellRect, nullptr);
    EXPECT_FALSE(copy->m_outlined);
    EXPECT_EQ(copy->m_registrations, 0u);
    EXPECT_FALSE(scene->m_outlinedNodes.Contains(copy.get()));
    EXPECT_FALSE(scene->m_updatingNodes.Contains(copy.get()));
    // Deleting the copy must not disturb the cell, outline or update records, which belong to the
    // original alone.
    copy.reset();
    ExpectValid();
}

TEST_F(SgNodeTest, PlainNodeInTheUpdatingSetIsUpdatedOnce)
{
    SgNode* node = Add<SgNode>("once");
    // The fixture starts the clock at 1000. The pass at 2000 updates the node and sets
    // m_updateFrom to 0, so the pass at 3000 skips it and m_lastUpdate stays at 2000.
    scene->AddUpdatingNode(node);
    SetTime(2000);
    scene->UpdateNodes();
    EXPECT_EQ(node->m_updateFrom, 0);
    EXPECT_EQ(node->m_lastUpdate, 2000);
    SetTime(3000);
    scene->UpdateNodes();
    EXPECT_EQ(node->m_lastUpdate, 2000);
    ExpectValid();
}

TEST_F(SgNodeTest, GetOriginAnswersThePositionToScripts)
{
    SgNode node;
    node.SetPosition(CVector(1.5f, -2, 30));
    lua_State* L = ScriptServer::GetLuaState();
    ASSERT_NE(L, nullptr);
    PushScriptObject(L, &node);
    lua_setglobal(L, "node");
    // Only v is local to the chunk. The three numbers are globals so that they can be read after
    // it has run, and all three have exact binary forms, which allows the equality checks.
    test::RunOk("local v = node:GetOrigin() ox = v.x oy = v.y oz = v.z");
    EXPECT_EQ(test::Number("ox"), 1.5);
    EXPECT_EQ(test::Number("oy"), -2.0);
    EXPECT_EQ(test::Number("oz"), 30.0);
    // The node lives on this function's stack, so the script global is cleared before the node
    // goes out of scope.
    lua_pushnil(L);
    lua_setglobal(L, "node");
}

// ---------------------------------------------------------------------------
// XML

using test::ReadChild;
using test::SaveNode;

TEST_F(SgNodeTest, IdentityNodeWritesOnlyNameAndClass)
{
    SgNode node;
    node.SetName("plain");
    std::string attributes = test::NodeTag(SaveNode(&node));
    // Comparing the whole tag, and not searching in it, makes any additional attribute fail the
    // test.
    EXPECT_EQ(attributes, "<Node name=\"plain\" class=\"SgNode\"");
}

TEST_F(SgNodeTest, EachTransformAttributeIsWrittenExactlyWhenItDiffers)
{
    struct Case
    {
        CVector position;
        bool onGround;
        Quaternion rotation;
        CVector scale;
        std::vector<std::string> present;
    };
    // Each row gives position, ground flag, rotation as x y z w, scale and the attributes
    // expected. A position away from the origin yields two of them, because orgRel is written
    // along with org.
    const Case cases[] = {
        {{0, 0, 0}, false, {0, 0, 0, 1}, {1, 1, 1}, {}},
        {{0, 0, 0.5f}, false, {0, 0, 0, 1}, {1, 1, 1}, {"org=\"0.000 0.000 0.500\"", "orgRel=\"0\""}},
        {{-3, 0, 0}, true, {0, 0, 0, 1}, {1, 1, 1}, {"org=\"-3.000 0.000 0.000\"", "orgRel=\"1\""}},
        {{0, 0, 0}, false, {0, 0.6f, 0, 0.8f}, {1, 1, 1}, {"rot=\"0.0000 0.6000 0.0000 0.8000\""}},
        {{0, 0, 0}, false, {0, 0, 0, 1}, {1, 1, 2}, {"scale=\"1.000 1.000 2.000\""}},
    };
    for (const Case& c : cases)
    {
        SgNode node;
        node.SetName("n");
        // The fields are written directly because SetPosition would clear the ground flag.
        node.m_position = c.position;
        node.m_onGround = c.onGround;
        node.m_rotation = c.rotation;
        node.m_scale = c.scale;
        std::string attributes = test::NodeTag(SaveNode(&node));
        // The count catches an attribute that should have been left out, and the loop after it
        // catches one that is absent or has the wrong value. The leading space in the search ties
        // each match to the start of an attribute name.
        size_t count = 0;
        for (const char* name : {"org=", "orgRel=", "rot=", "scale=", "id="})
            count += attributes.find(std::string(" ") + name) != std::string::npos;
        EXPECT_EQ(count, c.present.size()) << attributes;
        for (const std::string& p : c.present)
            EXPECT_NE(attributes.find(p), std::string::npos) << attributes << " lacks " << p;
    }
}

TEST_F(SgNodeTest, MissingEmptyOrZeroXScaleReadsAsUnitScale)
{
    // The x value decides for all three axes: "0 5 5" has usable y and z values, yet it still
    // reads as 1 1 1.
    const char* scales[] = {"", " scale=\"\"", " scale=\"0 5 5\"", " scale=\"0\""};
    int n = 0;
    for (const char* scale : scales)
    {
        std::string name = "s" + std::to_string(n++);
        SgNode* node =
            ReadChild(scene->GetRoot(), "<Node name=\"" + name + "\" class=\"SgNode\"" + scale + "/>");
        ASSERT_NE(node, nullptr) << scale;
        EXPECT_EQ(node->m_scale.x, 1.0f) << scale;
        EXPECT_EQ(node->m_scale.y, 1.0f) << scale;
        EXPECT_EQ(node->m_scale.z, 1.0f) << scale;
        // Even without a usable transform attribute the node comes out marked as changed and with
        // a dirty box, ready for the next transform pass.
        EXPECT_EQ(node->m_changes, 1u);
        EXPECT_TRUE(node->m_boxDirty);
    }
    SgNode* scaled = ReadChild(scene->GetRoot(), "<Node name=\"t\" class=\"SgNode\" scale=\"2 3 4\" "
                                                 "org=\"1 2 3\" orgRel=\"1\" rot=\"0 1 0 0\"/>");
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->m_scale.z, 4.0f);
    EXPECT_EQ(scaled->m_position.y, 2.0f);
    EXPECT_TRUE(scaled->m_onGround);
    EXPECT_EQ(scaled->m_rotation.y, 1.0f);
    EXPECT_EQ(scaled->m_rotation.w, 0.0f);
    ExpectValid();
}

TEST_F(SgNodeTest, ItemIdGoesThroughTheServerAndAnUnknownNameTakesItemZero)
{
    server.AddItem("file:a", "Tank");
    server.AddItem("file:b", "Tree");
    test::KernelLog log;
    // The items got ids 0 and 1 in the order they were added. The lookup ignores case, so "tree"
    // finds item 1, and saving writes the server's own spelling, "Tree".
    SgNode* known = ReadChild(scene->GetRoot(), "<Node name=\"k\" class=\"BoxNode\" id=\"tree\"/>");
    ASSERT_NE(known, nullptr);
    EXPECT_EQ(known->m_itemId, 1);
    // An unknown name and an absent id end differently: "Boat" is logged and falls back to item 0,
    // while a node without the attribute keeps -1.
    SgNode* unknown = ReadChild(scene->GetRoot(), "<Node name=\"u\" class=\"BoxNode\" id=\"Boat\"/>");
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->m_itemId, 0);
    EXPECT_TRUE(log.Contains("ReadFromXmlNode: GetItemByName for name = Boat failed for node u. Taking a 0 model."));
    SgNode* none = ReadChild(scene->GetRoot(), "<Node name=\"n\" class=\"BoxNode\"/>");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->m_itemId, -1);
    EXPECT_NE(SaveNode(known).find("id=\"Tree\""), std::string::npos);
    ExpectValid();
}

TEST_F(SgNodeTest, WithoutAServerTheIdIsANumber)
{
    // SgNode has no server to look names up in, so the text 17 is taken as the item number itself
    // and is written back as a number.
    SgNode* node = ReadChild(scene->GetRoot(), "<Node name=\"g\" class=\"SgNode\" id=\"17\"/>");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->m_itemId, 17);
    EXPECT_NE(SaveNode(node).find("id=\"17\""), std::string::npos);
}

TEST_F(SgNodeTest, SaveReadSaveGivesTheSameBytes)
{
    // The item has to exist before the file is read, since the name is turned into an id during
    // the read and back into a name by the save.
    server.AddItem("file:a", "Tank");
    std::string text = test::ReadFile(std::string(PV_TEST_DATA) + "/scene/node_tree.xml");
    SgNode* first = ReadChild(scene->GetRoot(), text);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->GetChildCount(), 2);
    // The first save brings the file's text into the writer's own layout. The comparison is
    // therefore between two saves and not with the file.
    std::string saved = SaveNode(first);
    // The second tree is read under a separate holder, outside the scene, so it does not become a
    // sibling of the first.
    SgNode holder;
    SgNode* second = ReadChild(&holder, saved);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(SaveNode(second), saved);
    EXPECT_NE(saved.find("id=\"Tank\""), std::string::npos);
    ExpectValid();
}

}  // namespace
