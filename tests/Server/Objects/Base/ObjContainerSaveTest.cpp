// The container's saving (slot serials and top-level objects), restoring
// ids from a saved slot table, the object names file, the object dump, the
// physics dump file and the script's message box.
#include "ObjTestSupport.h"

#include "Server/DataFile.h"
#include "core/XmlFile.h"
#include "script/ScriptServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using test::ObjectWorld;
using test::TestThing;

// The null name filter takes child elements of every tag, so the result also shows elements a test
// did not expect.
std::vector<std::string> ElementNames(XmlDocument* doc, XmlNode* parent)
{
    std::vector<std::string> names;
    ForEachChildElement(doc, parent, nullptr, [&](XmlNode* child) { names.push_back(child->GetValue()); });
    return names;
}

// Every test starts with an empty world and a document whose root element receives what the
// container saves. The document and the root are declared after the world, so they are released
// before it.
class ObjContainerSaveTest : public ::testing::Test
{
protected:
    ObjContainerSaveTest() : doc(g_Kernel->NewXmlDocument())
    {
        root = ref_ptr<XmlNode>(doc->CreateNode(XML_NODE_ELEMENT, "DynamicScene"));
        doc->AppendChild(root.get());
    }
    // The "Node" entries of the saved slot table as "Id:TotalObjects";
    // "none" when no table was written.
    std::string SavedSlots()
    {
        std::string text = "none";
        ForEachChildElement(doc.get(), root.get(), "ObjContainerRuntime", [&](XmlNode* table) {
            // Clearing the text once a table is found keeps two cases apart: "none" means no table
            // element, an empty string a table without entries.
            text.clear();
            ForEachChildElement(doc.get(), table, "Node", [&](XmlNode* node) {
                // A slot 0 that has held one object gives "0:1 ", with the trailing space. Both
                // attributes have to be present, since a std::string cannot be built from null.
                text += std::string(node->GetAttribute("Id")) + ":" + node->GetAttribute("TotalObjects") + " ";
            });
        });
        return text;
    }
    std::vector<std::string> TopLevelNames()
    {
        std::vector<std::string> names;
        ForEachChildElement(doc.get(), root.get(), "Object", [&](XmlNode* object) {
            const char* name = object->GetAttribute("Name");
            // An object without a name still gets an entry, so the length of the list equals the
            // number of top-level objects.
            names.push_back(name ? name : "");
        });
        return names;
    }

    ObjectWorld world;
    ref_ptr<XmlDocument> doc;
    ref_ptr<XmlNode> root;
};

TEST_F(ObjContainerSaveTest, LevelDataCarriesNoSlotTable)
{
    world.Create("a");
    // The object occupies a slot, so the missing table comes from mode 0 and not from an empty
    // container.
    world.container->SetRuntimeMode(0);
    world.container->SaveToXML(doc.get(), root.get());
    EXPECT_EQ("none", SavedSlots());
    EXPECT_EQ((std::vector<std::string>{"Object"}), ElementNames(doc.get(), root.get()));
}

TEST_F(ObjContainerSaveTest, ASavedGameWritesTheSerialsOfUsedSlots)
{
    world.container->SetRuntimeMode(1);
    world.container->SaveToXML(doc.get(), root.get());
    // In mode 1 the table element is written even when no slot has been used.
    EXPECT_EQ("", SavedSlots());

    // The second save goes to a new document, so SavedSlots cannot pick up the empty table of the
    // first.
    ref_ptr<XmlDocument> second(g_Kernel->NewXmlDocument());
    doc = second;
    root = ref_ptr<XmlNode>(doc->CreateNode(XML_NODE_ELEMENT, "DynamicScene"));
    doc->AppendChild(root.get());
    int id = world.Create("gone");
    // The object is gone before the save, yet slot 0 is written with its count of 1. Without that
    // entry, a loaded game could give the slot's next object an id that was used before.
    world.container->GetEntityByObjId(id)->Remove();
    world.container->ProcessQueues();
    world.container->SaveToXML(doc.get(), root.get());
    EXPECT_EQ("0:1 ", SavedSlots());
    world.container->SetRuntimeMode(0);
}

TEST_F(ObjContainerSaveTest, ASavedSlotTableGivesObjectsBackTheirIds)
{
    ref_ptr<XmlNode> table(doc->CreateNode(XML_NODE_ELEMENT, "ObjContainerRuntime"));
    root->AppendChild(table.get());
    // An id is slot + serial * 16384, so slots run from 0 to 16383 and 16384 is one too many. The
    // highest serial is 131071: 131072 * 16384 is 2^31, which no longer fits a signed 32-bit int.
    // The good entries are slots 0, 5 and 10; the others have a missing, negative, too large or
    // non-numeric value.
    struct Entry
    {
        const char* id;
        const char* total;
    } entries[] = {{"0", "3"},     {"5", "2"},  {"16384", "9"}, {"-1", "9"},      {"7", nullptr},
                   {"8", "-4"},    {"9", "131072"}, {nullptr, "5"}, {"abc", "4"}, {"10", "131071"},
                   {"4294967299", "6"}, {"11", "9223372036854775808"}, {"12", ""}};
    for (const Entry& e : entries)
    {
        ref_ptr<XmlNode> node(doc->CreateNode(XML_NODE_ELEMENT, "Node"));
        // A null leaves the attribute out altogether, which is a different case from the empty
        // value given to slot 12.
        if (e.id)
            node->SetAttribute("Id", e.id);
        if (e.total)
            node->SetAttribute("TotalObjects", e.total);
        table->AppendChild(node.get());
    }
    test::KernelLog log;
    world.container->LoadSlotTable(doc.get(), table.get());
    EXPECT_TRUE(log.Contains("Error: slot 8 of the saved object table is skipped: serial -4"));
    EXPECT_TRUE(log.Contains("Error: slot 9 of the saved object table is skipped: serial 131072"));
    // An id that is no number, or one past 32 bits, names no slot: "abc"
    // is not slot 0, and 2^32 + 3 is not slot 3.
    EXPECT_TRUE(log.Contains("Warning: ObjContainer: key 'Id' value 'abc'"));
    EXPECT_TRUE(log.Contains("Warning: ObjContainer: key 'Id' value '4294967299'"));
    EXPECT_TRUE(log.Contains("Warning: ObjContainer: key 'TotalObjects' value '9223372036854775808'"));
    const ObjSlotTable& slots = world.container->GetAllObjects();
    // Accepted entries set the slot's count, and a skipped one leaves it at zero without stopping
    // the entries after it: slot 10 is still read after several bad ones.
    EXPECT_EQ(3, slots.GetRecord(0).m_totalObjects);
    EXPECT_EQ(0, slots.GetRecord(3).m_totalObjects);
    EXPECT_EQ(0, slots.GetRecord(11).m_totalObjects);
    EXPECT_EQ(0, slots.GetRecord(12).m_totalObjects);
    EXPECT_EQ(2, slots.GetRecord(5).m_totalObjects);
    EXPECT_EQ(0, slots.GetRecord(7).m_totalObjects);
    EXPECT_EQ(0, slots.GetRecord(8).m_totalObjects);
    EXPECT_EQ(0, slots.GetRecord(9).m_totalObjects);
    EXPECT_EQ(131071, slots.GetRecord(10).m_totalObjects);
    // The table restores counts alone; no slot holds an object until one is added.
    EXPECT_EQ(0, slots.GetCount());

    // Objects restored with their saved ids; new objects continue.
    PrototypeInfo* info = world.prototypes.GetPrototypeInfo(world.Prototype("thing"));
    TestThing* restored = new TestThing(info);
    // Slot 5 with serial 2, which makes the id 32773. The id has to be set before AddObjectWithId,
    // which files the object under it.
    restored->SetId(5 + 2 * 16384);
    ASSERT_TRUE(world.container->AddObjectWithId(restored));
    EXPECT_EQ(restored, world.container->GetEntityByObjId(5 + 2 * 16384));
    TestThing* last = new TestThing(info);
    // The highest serial gives 10 + 2147467264 = 2147467274, still below the int limit of
    // 2147483647, so the id stays positive.
    last->SetId(10 + 131071 * 16384);
    ASSERT_TRUE(world.container->AddObjectWithId(last));
    EXPECT_GT(last->GetId(), 0);
    int fresh = world.Create("new");
    // The new object takes the free slot 0 and continues from its saved count 3, giving id 49152.
    // The earlier ids of that slot, 0, 16384 and 32768, are not handed out again.
    EXPECT_EQ(0 + 3 * 16384, fresh);
    EXPECT_TRUE(world.container->Validate());
}

TEST_F(ObjContainerSaveTest, ChildrenAndPassingObjectsAreNotWrittenAtTopLevel)
{
    int parent = world.Create("parent");
    world.Create("child", parent);
    int passing = world.Create("passing");
    world.Create("plain");
    // This object is marked as travelling to another map, so the save leaves it out, although it
    // has no parent.
    world.container->GetEntityByObjId(passing)->SetPassed();
    world.container->SaveToXML(doc.get(), root.get());
    EXPECT_EQ((std::vector<std::string>{"parent", "plain"}), TopLevelNames());
    // The child is inside its parent's element.
    ref_ptr<XmlNode> first(doc->CreateNode(XML_NODE_NONE, nullptr));
    // The node was created blank; FirstChild makes it refer to the first "Object" element, which
    // is the parent's.
    ASSERT_TRUE(root->FirstChild(first.get(), "Object"));
    EXPECT_EQ((std::vector<std::string>{"Object"}), ElementNames(doc.get(), first.get()));
    // A second save writes them again: the guard against double saving is
    // cleared first.
    ref_ptr<XmlNode> again(doc->CreateNode(XML_NODE_ELEMENT, "Again"));
    doc->AppendChild(again.get());
    test::KernelLog log;
    world.container->SaveToXML(doc.get(), again.get());
    EXPECT_FALSE(log.Contains("is already saved to XML"));
    EXPECT_EQ(2u, ElementNames(doc.get(), again.get()).size());
}

TEST_F(ObjContainerSaveTest, TheObjectNamesFileFillsFullNamesAndErrorsKeepThem)
{
    test::TempDir dir;
    // Covers a plain entry, one without a full name, a repeated name, where the later entry wins,
    // and an entry without a name, which is found under the empty name.
    test::WriteFile(dir.file("names.xml"), "<ObjectNames><Object Name=\"a\" FullName=\"Alpha\"/>"
                                           "<Object Name=\"b\"/><Object Name=\"a\" FullName=\"Again\"/>"
                                           "<Object FullName=\"Nameless\"/></ObjectNames>");
    world.container->LoadObjectNames(dir.file("names.xml").c_str());
    EXPECT_STREQ("Again", world.container->GetFullName(CStr("a")).c_str());
    EXPECT_STREQ("", world.container->GetFullName(CStr("b")).c_str());
    EXPECT_STREQ("Nameless", world.container->GetFullName(CStr()).c_str());
    EXPECT_STREQ("", world.container->GetFullName(CStr("unknown")).c_str());

    test::WriteFile(dir.file("broken.xml"), "<ObjectNames><Object");
    test::WriteFile(dir.file("other.xml"), "<Names><Object Name=\"a\" FullName=\"X\"/></Names>");
    // Three stages can fail: opening the file, parsing it and finding the root tag. The parse
    // message is matched up to its opening bracket, because the parser's own details follow there.
    const std::pair<std::string, std::string> cases[] = {
        {dir.file("none.xml"), "Error: cannot open " + dir.file("none.xml")},
        {dir.file("broken.xml"), "Error: cannot parse " + dir.file("broken.xml") + " ( "},
        {dir.file("other.xml"), "Error: Tag <ObjectNames> not found in file: " + dir.file("other.xml")},
    };
    for (const auto& c : cases)
    {
        test::KernelLog log;
        world.container->LoadObjectNames(c.first.c_str());
        EXPECT_TRUE(log.Contains(c.second)) << c.second;
        // A failed load must not clear the names read earlier, so the value from the good file is
        // checked after every failure.
        EXPECT_STREQ("Again", world.container->GetFullName(CStr("a")).c_str());
    }
}

bool EndsWith(const std::string& line, const std::string& tail)
{
    // The size check comes first because the subtraction would wrap around for a line shorter than
    // the tail.
    return line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(ObjContainerSaveTest, TheDumpListsAllAndTheUpdatingObjects)
{
    world.Create("a");
    // No name, no parent and a prototype of its own. Its dump line leaves out the name part, and
    // the object is missing from the updating list, so the two lists differ.
    world.Create("", -1, "still");
    test::KernelLog log;
    world.container->Dump();
    const std::vector<std::string> expected = {
        "**************** Dumping all objects *************************************",
        "Total objects count: 2",
        "TestThing id = 0 prototype = 'thing' name = 'a'",
        "TestThing id = 1 prototype = 'still'",
        "**************** End dumping all objects *********************************",
        "**************** Dumping updating objects ********************************",
        "Updating objects count: 1",
        "TestThing id = 0 prototype = 'thing' name = 'a'",
        "**************** End dumping updating objects ****************************",
    };
    std::vector<std::string> lines = log.Since();
    // Has to stop the test on a mismatch, since the loop below uses the index of one list in the
    // other.
    ASSERT_EQ(expected.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(EndsWith(lines[i], expected[i])) << lines[i];
}

// Objects of the physics families as the dump tells them apart: by the
// class records "PhysicObj" and "PhysicBody" in their chains.
template <const char* Name, const char* Family, const char* Second>
class PhysicsThing : public TestThing, public IPhysicObjDump, public IPhysicBodyDump
{
public:
    using TestThing::TestThing;
    // The records form a chain through functions that return the parent: Name, Family, Second,
    // then TestThing. Every set of template arguments has its own static records, so each
    // instantiation is a class of its own to the dump.
    static rtClass* Record()
    {
        static rtClass record = {Name, sizeof(PhysicsThing), nullptr, &FamilyRecord, -1, nullptr, 0};
        return &record;
    }
    // Makes the dump see this chain instead of TestThing's own record.
    rtClass* GetClass() const override { return Record(); }
    // The two methods write different attributes, so the file shows which of them was called for
    // an element.
    void DumpPhysicInfo(XmlDocument*, XmlNode* element) override { element->SetAttribute("obj", Name); }
    void DumpBodyPhysicInfo(XmlDocument*, XmlNode* element) override { element->SetAttribute("body", Name); }

private:
    static rtClass* SecondRecord()
    {
        static rtClass second = {Second, 0, nullptr, &TestThing::GetStaticClass, -1, nullptr, 0};
        return &second;
    }
    static rtClass* FamilyRecord()
    {
        static rtClass family = {Family, 0, nullptr, &SecondRecord, -1, nullptr, 0};
        return &family;
    }
};

// Named arrays are needed because a string literal cannot be a template argument. kNone fills the
// second place in a chain with a name that belongs to neither family.
const char kCar[] = "Car", kWheel[] = "Wheel", kBoth[] = "Both";
const char kPhysicObj[] = "PhysicObj", kPhysicBody[] = "PhysicBody", kNone[] = "Nothing";

class ObjContainerPhysicDumpTest : public ObjContainerSaveTest
{
protected:
    ObjContainerPhysicDumpTest()
    {
        // The dump takes names relative to the working folder, so each test works inside its own
        // temporary one.
        getcwd(m_previous, sizeof m_previous);
        EXPECT_EQ(0, chdir(dir.path().c_str()));
    }
    // Runs before the member dir is destroyed, so the process has left the temporary folder by
    // then.
    ~ObjContainerPhysicDumpTest() override { EXPECT_EQ(0, chdir(m_previous)); }
    template <class T>
    void Add()
    {
        // The container takes the object over and deletes it later, so the test keeps no pointer.
        world.container->AddObject(new T(world.prototypes.GetPrototypeInfo(world.Prototype("thing"))));
    }

    test::TempDir dir;
    char m_previous[4096] = {};
};

TEST_F(ObjContainerPhysicDumpTest, PhysicalObjectsAndBodiesFillTheirElements)
{
    Add<PhysicsThing<kCar, kPhysicObj, kNone>>();
    world.Create("plain");
    Add<PhysicsThing<kWheel, kPhysicBody, kNone>>();
    // Both families are in this chain, the body first and the object behind it as Second, so the
    // search has to go past the nearest parent.
    Add<PhysicsThing<kBoth, kPhysicBody, kPhysicObj>>();
    world.container->DumpPhysicInfo("dump.xml");
    XmlDocument* read = nullptr;
    ASSERT_EQ(XML_FILE_READ, LoadXmlFile(dir.file("dump.xml").c_str(), read));
    ref_ptr<XmlDocument> dump(read);
    ref_ptr<XmlNode> top = FindRootElement(dump.get(), "Root");
    ASSERT_TRUE(top);
    std::vector<std::string> elements;
    ForEachChildElement(dump.get(), top.get(), nullptr, [&](XmlNode* e) {
        const char* obj = e->GetAttribute("obj");
        const char* body = e->GetAttribute("body");
        elements.push_back(std::string(e->GetValue()) + " " + (obj ? obj : "") + (body ? body : ""));
    });
    // The plain object gets no element, while the one of both families gets two. Its object
    // element comes before its body element, although the chain names them the other way round.
    EXPECT_EQ((std::vector<std::string>{"PhysicObj Car", "PhysicBody Wheel", "PhysicObj Both", "PhysicBody Both"}),
              elements);
}

TEST_F(ObjContainerPhysicDumpTest, NamesOutsideTheWorkingFolderAreRefused)
{
    // The names cover an absolute path, a leading backslash, a step up at the start or behind a
    // folder, the same with backslashes, a drive letter and an empty name. "sub/../../dump.xml"
    // shows that checking just the beginning would not do: it goes down one folder and up two.
    for (const char* name : {"/tmp/pv_dump.xml", "\\dump.xml", "../dump.xml", "sub/../../dump.xml", "a\\..\\dump.xml",
                             "C:dump.xml", ""})
    {
        test::KernelLog log;
        world.container->DumpPhysicInfo(name);
        EXPECT_TRUE(log.Contains("Error: physics dump refused: '" + std::string(name) + "'")) << name;
    }
    // Reads the places two of the refused names point to, to show that nothing was written there
    // as well as that an error was logged.
    EXPECT_TRUE(test::ReadFile("/tmp/pv_dump.xml").empty());
    EXPECT_TRUE(test::ReadFile(dir.file("../dump.xml")).empty());
    // A folder below the working one is fine.
    ASSERT_EQ(0, mkdir(dir.file("logs").c_str(), 0700));
    world.container->DumpPhysicInfo("logs/dump.xml");
    EXPECT_NE(std::string::npos, test::ReadFile(dir.file("logs/dump.xml")).find("<Root"));
}

TEST_F(ObjContainerPhysicDumpTest, AFailedWriteKeepsTheOldFile)
{
    test::WriteFile(dir.file("old.xml"), "keep");
    // Mode 0444 takes the write permission away, which makes the replacement of the file fail.
    ASSERT_EQ(0, chmod(dir.file("old.xml").c_str(), 0444));
    test::KernelLog log;
    world.container->DumpPhysicInfo("old.xml");
    EXPECT_TRUE(log.Contains("WriteXmlFile: Could not delete original file old.xml"));
    // The old content has to survive the failure, so the file must not be emptied before the new
    // one can take its place.
    EXPECT_EQ("keep", test::ReadFile(dir.file("old.xml")));
    chmod(dir.file("old.xml").c_str(), 0644);
}

class NodeThing : public TestThing
{
public:
    using TestThing::TestThing;
    // Counts the calls, so a test can tell one update from none or a repeated one.
    void UpdateNodeTransform() override { ++m_transforms; }
    int m_transforms = 0;
};

TEST_F(ObjContainerSaveTest, TheMessageBoxAndTheNodeTransformsReachTheirTargets)
{
    world.container->PostMessageBox(3, 1207);
    ASSERT_EQ(1, world.host.Count(66550));
    // The message has to be posted, not sent, and the first argument arrives as p1.
    EXPECT_FALSE(world.host.messages.back().sent);
    EXPECT_EQ(3, world.host.messages.back().p1);

    PrototypeInfo* info = world.prototypes.GetPrototypeInfo(world.Prototype("thing"));
    NodeThing* a = new NodeThing(info);
    NodeThing* b = new NodeThing(info);
    world.container->AddObject(a);
    world.container->AddObject(b);
    world.container->UpdateAllNodeTransforms();
    // One pass over the container reaches each object exactly once.
    EXPECT_EQ(1, a->m_transforms);
    EXPECT_EQ(1, b->m_transforms);
}

TEST_F(ObjContainerSaveTest, ScriptsDumpAndAskForMessageBoxes)
{
    world.Create("a");
    ScriptServer* scripts = g_Kernel->GetScriptServer();
    ASSERT_NE(nullptr, scripts);
    test::KernelLog log;
    // The return value 0 means the script ran without an error. The calls reach the same container
    // as the direct tests, so the path check holds for scripts too: the absolute name is refused.
    ASSERT_EQ(0, scripts->ExecuteString("local c = GET_GLOBAL_OBJECT('g_ObjContainer')\n"
                                        "c:MessageBox(4, 1300, c:GetEntityByObjName('a'))\n"
                                        "c:Dump()\n"
                                        "c:DumpPhysicInfo('/tmp/refused.xml')\n",
                                        "test"));
    ASSERT_EQ(1, world.host.Count(66550));
    EXPECT_EQ(4, world.host.messages.back().p1);
    EXPECT_TRUE(log.Contains("Total objects count: 1"));
    EXPECT_TRUE(log.Contains("Error: physics dump refused: '/tmp/refused.xml'"));
}

}  // namespace

namespace {

// Kept outside the objects, since it is read after they are gone.
int g_deleted = 0;

class CountedThing : public TestThing
{
public:
    using TestThing::TestThing;
    ~CountedThing() override { ++g_deleted; }
};

TEST(ObjContainerLifetimeTest, TheGlobalContainerDeletesItsObjectsWhenDestroyed)
{
    // The counter outlives a test run, so it is reset in case the test is repeated in one process.
    g_deleted = 0;
    {
        // The inner block ends the world's life before the count is checked. Neither object is
        // removed by hand, so both deletions come from the container's own destruction.
        ObjectWorld world;
        PrototypeInfo* info = world.prototypes.GetPrototypeInfo(world.Prototype("thing"));
        world.container->AddObject(new CountedThing(info));
        world.container->AddObject(new CountedThing(info));
    }
    EXPECT_EQ(2, g_deleted);
}

}  // namespace
