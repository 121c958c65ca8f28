/*
 * Checks how game objects are written to XML elements and built again from them, in a plain save
 * and in a saved game with run-time state. The round-trip tests set values on a test object, save
 * it under a new "Object" element, turn the document into text, remove the original and load the
 * text into a new object. Further tests feed handwritten elements to the loader and check both the
 * resulting fields and the warnings in the kernel log. The helpers share one current document,
 * which parsing replaces, so an element has to be used together with the document it came from.
 */
#include "ObjTestSupport.h"

#include "Server/DynamicScene.h"
#include "core/XmlTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test::TestThing;

// Each test gets its own instance, so object counts, ids and the run-time mode set in one test do
// not reach the next.
class ObjXmlTest : public ::testing::Test
{
protected:
    ObjXmlTest() : doc(g_Kernel->NewXmlDocument()) {}

    // A new "Object" element of the document holding the object's save.
    ref_ptr<XmlNode> Save(Obj* object)
    {
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
        doc->AppendChild(element.get());
        // An object whose saved flag is still set is skipped with an error, so the reset lets a
        // test save the same object twice, as the first test does.
        object->ResetSavedFlag();
        object->SaveToXML(doc.get(), element.get());
        return element;
    }
    // Names come back in the order the cursor meets them. The tests compare whole vectors, so the
    // order of the attributes is checked as well as their presence.
    static std::vector<std::string> AttributeNames(XmlNode* element)
    {
        std::vector<std::string> names;
        ref_ptr<XmlAttribute> a(element->NewAttributeCursor());
        for (bool more = element->FirstAttribute(a.get()); more; more = a->Next(a.get()))
            names.push_back(a->GetName());
        return names;
    }
    static std::string Attribute(XmlNode* element, const char* name)
    {
        // A null result becomes a marker text, so an absent attribute cannot be mistaken for one
        // that is present but empty, and no string is built from a null pointer.
        const char* value = element->GetAttribute(name);
        return value ? value : "<none>";
    }
    // The element's children of the name, each as a cursor of its own.
    std::vector<ref_ptr<XmlNode>> Children(XmlNode* element, const char* name)
    {
        std::vector<ref_ptr<XmlNode>> out;
        // Pass n starts at the first matching child and steps n siblings on: for n = 2 that is
        // FirstChild and then two NextSibling calls. The first n that runs past the last match
        // ends the search, so an element without matches gives an empty vector.
        for (size_t n = 0;; ++n)
        {
            // A new cursor is needed on each pass because NextSibling moves the cursor it is
            // given; one shared cursor would leave all entries pointing at the same place.
            ref_ptr<XmlNode> c(doc->CreateNode(XML_NODE_NONE, nullptr));
            bool found = element->FirstChild(c.get(), name);
            for (size_t i = 0; found && i < n; ++i)
                found = c->NextSibling(c.get(), name);
            if (!found)
                return out;
            out.push_back(c);
        }
    }
    // The first "Object" element of a parsed text.
    ref_ptr<XmlNode> Parsed(const std::string& body)
    {
        // Replaces the fixture's document. In Load(Parsed(text).get()) the argument is evaluated
        // before Load reads doc, so loader and element use the same document, and the temporary
        // reference keeps the element until the load is done.
        doc = test::Parse("<?xml version=\"1.0\" ?>\n" + body);
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_NONE, nullptr));
        doc->FirstChild(element.get(), "Object");
        return element;
    }
    // Gives null when the loader refuses the element, which the test of unknown prototypes relies
    // on.
    TestThing* Load(XmlNode* element)
    {
        return world.Thing(DynamicScene::LoadObjectFromXml(doc.get(), element, ObjectClassFilter()));
    }

    // The order of these members matters: objects is bound through world.container, so world has
    // to be constructed first.
    test::ObjectWorld world;
    ObjContainer& objects = *world.container;
    ref_ptr<XmlDocument> doc;
};

TEST_F(ObjXmlTest, AFreshObjectWritesOnlyItsPrototype)
{
    Obj* a = objects.GetEntityByObjId(world.Create("", -1, "bare"));
    ASSERT_NE(nullptr, a);
    ref_ptr<XmlNode> element = Save(a);
    EXPECT_EQ((std::vector<std::string>{"Prototype"}), AttributeNames(element.get()));
    EXPECT_EQ("bare", Attribute(element.get(), "Prototype"));
    EXPECT_TRUE(Children(element.get(), nullptr).empty());

    // A saved game adds the id and an empty run-time element.
    objects.SetRuntimeMode(1);
    // The second save goes into another element of the same document, so the attributes of the
    // first one cannot mix with it.
    element = Save(a);
    EXPECT_EQ((std::vector<std::string>{"ObjectId", "Prototype"}), AttributeNames(element.get()));
    EXPECT_EQ(std::to_string(a->GetId()), Attribute(element.get(), "ObjectId"));
    auto runtime = Children(element.get(), "Runtime");
    ASSERT_EQ(1u, runtime.size());
    EXPECT_FALSE(runtime[0]->HasContent());
}

// Each row sets one value, saves, and reads the save into a new object.
TEST_F(ObjXmlTest, ValuesAndSaveModesSurviveASaveAndALoad)
{
    // A null in "written" covers two cases. Default armor is left out because it was not changed,
    // while the secret is left out although it was set to 5, so the loaded object must show its
    // own starting value of -1.
    struct Row
    {
        const char* what;
        std::function<void(TestThing&)> set;
        const char* attribute;
        const char* written;  // null: not written
        std::function<bool(TestThing&)> loaded;
    } rows[] = {
        {"default armor", [](TestThing&) {}, "Armor", nullptr, [](TestThing& t) { return t.m_armor == 0.0f; }},
        {"armor", [](TestThing& t) { t.m_armor = 2.5f; }, "Armor", "2.500",
         [](TestThing& t) { return t.m_armor == 2.5f; }},
        {"empty label", [](TestThing&) {}, "Label", "", [](TestThing& t) { return t.m_label.empty(); }},
        {"label", [](TestThing& t) { t.m_label = "Сталь"; }, "Label", "Сталь",
         [](TestThing& t) { return t.m_label == "Сталь"; }},
        {"secret", [](TestThing& t) { t.m_secret = 5; }, "Secret", nullptr,
         [](TestThing& t) { return t.m_secret == -1; }},
        {"pos", [](TestThing& t) { t.m_pos = CVector(1, -2, 3.25f); }, "Pos", "1.000 -2.000 3.250",
         [](TestThing& t) { return t.m_pos.x == 1 && t.m_pos.y == -2 && t.m_pos.z == 3.25f; }},
        {"belong", [](TestThing& t) { t.SetBelong(1005); }, "Belong", "1005",
         [](TestThing& t) { return t.GetBelong() == 1005; }},
        {"flags", [](TestThing& t) { t.SetFlags(1); }, "Flags", "1", [](TestThing& t) { return t.GetFlags() == 1u; }},
        {"name", [](TestThing& t) { t.SetName(CStr("Имя")); }, "Name", "Имя",
         [](TestThing& t) { return t.GetName() == "Имя"; }},
    };
    for (const Row& row : rows)
    {
        TestThing* source = world.Thing(world.Create());
        row.set(*source);
        ref_ptr<XmlNode> element = Save(source);
        EXPECT_EQ(row.written ? row.written : "<none>", Attribute(element.get(), row.attribute)) << row.what;
        // Read back from the file's bytes, as a level load would.
        std::string text = test::Save(doc.get());
        // The source goes, and the queues are run, before its copy is loaded. Otherwise the "name"
        // row would load a second object under a name still in use.
        source->Remove();
        objects.ProcessQueues();
        TestThing* copy = Load(Parsed(text).get());
        ASSERT_NE(nullptr, copy) << row.what;
        EXPECT_TRUE(row.loaded(*copy)) << row.what;
        copy->Remove();
        objects.ProcessQueues();
        // After Parsed the document still holds this row's element. Without a new one the next
        // Save would append behind it, and Parsed would then find the old row's element first.
        doc = ref_ptr<XmlDocument>(g_Kernel->NewXmlDocument());
    }
    EXPECT_TRUE(objects.Validate());
}

// A time-out decides the frame in which it ends: a saved game gives back
// the very float, not one rounded to a millisecond.
TEST_F(ObjXmlTest, ATimeOutComesBackFromASavedGameAsTheSameFloat)
{
    objects.SetRuntimeMode(1);
    // Most of these values need more than three decimals. Written the way armor is, as "2.500",
    // 1.2345678 would come back as 1.235 and 0.0014999 as 0.001; only 2.5 would survive such
    // rounding.
    for (const float timeOut : {2.5f, 0.0195f, 1.2345678f, 0.0014999f, 61.00049f, -3.0001f})
    {
        const int id = world.Create("timed");
        TestThing* thing = world.Thing(id);
        ASSERT_NE(nullptr, thing);
        thing->SetTimeOut(timeOut);
        ref_ptr<XmlNode> element = Save(thing);
        const std::string text = test::Save(doc.get());
        thing->Remove();
        objects.ProcessQueues();
        TestThing* copy = Load(Parsed(text).get());
        ASSERT_NE(nullptr, copy) << timeOut;
        // Compared exactly on purpose: EXPECT_FLOAT_EQ would accept a neighbouring float and hide
        // a small loss in the text.
        EXPECT_EQ(timeOut, copy->GetTimeOut()) << text;
        copy->Remove();
        objects.ProcessQueues();
        doc = ref_ptr<XmlDocument>(g_Kernel->NewXmlDocument());
    }
}

TEST_F(ObjXmlTest, ChildrenAndRunTimeStateRoundTripInASavedGame)
{
    // Ids and the "Runtime" element are written in this mode, and the checks on ids, time-out,
    // recipients and modifiers below depend on both.
    objects.SetRuntimeMode(1);
    int parentId = world.Create("parent");
    TestThing* parent = world.Thing(parentId);
    const int childId = world.Create("child", parentId);
    TestThing* child = world.Thing(childId);
    TestThing* passing = world.Thing(world.Create("passing", parentId));
    // A passed object is left out of its parent's save, which is why one "Object" child is
    // expected below although the parent has two.
    passing->SetPassed();
    child->m_armor = 1.0f;
    parent->SetTimeOut(2.5f);
    parent->SetLastDamageSource(child->GetId());
    parent->Subscribe(GE_OBJECT_DIE, 3);
    parent->Subscribe(GE_OBJECT_DIE, 4);
    parent->Subscribe(GE_END_TTL, 5);
    // Taking away the sole recipient of this event must leave nothing of it in the save, so just
    // the GE_OBJECT_DIE entry is expected.
    parent->Unsubscribe(GE_END_TTL, 5);
    parent->AddModifier(CStr("belong"), CStr("+ 4"));

    ref_ptr<XmlNode> element = Save(parent);
    auto kids = Children(element.get(), "Object");
    ASSERT_EQ(1u, kids.size());
    EXPECT_EQ("child", Attribute(kids[0].get(), "Name"));
    auto runtime = Children(element.get(), "Runtime");
    ASSERT_EQ(1u, runtime.size());
    // The time-out is written in a different form from the armor: 2.5 gives "2.5" here, not
    // "2.500".
    EXPECT_EQ("2.5", Attribute(runtime[0].get(), "TimeOut"));
    EXPECT_EQ(std::to_string(childId), Attribute(runtime[0].get(), "LastDamageSource"));
    auto tables = Children(runtime[0].get(), "EventRecipients");
    ASSERT_EQ(1u, tables.size());
    auto events = Children(tables[0].get(), "Event");
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ("GE_OBJECT_DIE", Attribute(events[0].get(), "EventId"));
    EXPECT_EQ("3,4", Attribute(events[0].get(), "Objects"));
    EXPECT_EQ(1u, Children(runtime[0].get(), "Modifier").size());

    std::string text = test::Save(doc.get());
    // Empties the container so that the load can give out the saved ids again. The parent and
    // child pointers must not be used from here on; the ids were copied into integers beforehand
    // for the checks below.
    objects.RemoveAllObjects(true);
    TestThing* copy = Load(Parsed(text).get());
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(parentId, copy->GetId());
    EXPECT_FLOAT_EQ(2.5f, copy->GetTimeOut());
    ASSERT_EQ(1u, copy->GetChildren().size());
    TestThing* loadedChild = dynamic_cast<TestThing*>(copy->GetChildren().begin()->second);
    // A saved game keeps the ids.
    EXPECT_EQ(childId, loadedChild->GetId());
    // The damage source is stored as a bare id, so it still names the right object only because
    // the child got its old id back.
    EXPECT_EQ(childId, copy->GetLastDamageSource());
    EXPECT_EQ(parentId, loadedChild->GetParentId());
    EXPECT_FLOAT_EQ(1.0f, loadedChild->m_armor);
    ASSERT_EQ(1u, copy->GetEventRecipients().size());
    EXPECT_EQ(GE_OBJECT_DIE, copy->GetEventRecipients()[0].m_eventId);
    ASSERT_EQ(1u, copy->GetModifiers().size());
    EXPECT_STREQ("belong", copy->GetModifiers()[0].m_PropertyName.c_str());
    // Removing the loaded child leaves its parent's children.
    loadedChild->Remove();
    objects.ProcessQueues();
    EXPECT_TRUE(copy->GetChildren().empty());
    EXPECT_TRUE(objects.Validate());
}

// The base keys of the run-time state: a time that is no finite number or
// an id that is no object id is refused with its line, and the field stays.
TEST_F(ObjXmlTest, RunTimeKeysOutOfTheirRuleAreRefused)
{
    // 4294967296 is 2 to the power of 32. Cut down to 32 bits it would become 0, so the range has
    // to be checked before the value is narrowed.
    struct Row
    {
        const char* key;
        const char* value;
    } rows[] = {{"TimeOut", "nan"},           {"TimeOut", "inf"}, {"LastDamageSource", "4294967296"},
                {"LastDamageSource", ""},     {"LastDamageSource", "-3"}};
    for (const Row& row : rows)
    {
        TestThing* thing = world.Thing(world.Create("thing"));
        // The starting values 1.5 and 7 differ from what the rows try to set, so a key that was
        // wrongly accepted would show up in the checks below.
        thing->SetTimeOut(1.5f);
        thing->SetLastDamageSource(7);
        ref_ptr<XmlNode> element = Parsed(std::string("<Object ") + row.key + "=\"" + row.value + "\" />");
        test::KernelLog log;
        // A refused key does not fail the whole read: the call still returns true and only the log
        // tells of the bad value.
        ASSERT_TRUE(thing->LoadRuntimeFromXML(doc.get(), element.get()));
        EXPECT_TRUE(log.Contains(std::string("Warning: Obj: key '") + row.key + "' value '" + row.value + "'"))
            << row.key << "=" << row.value;
        EXPECT_FLOAT_EQ(1.5f, thing->GetTimeOut()) << row.key << "=" << row.value;
        EXPECT_EQ(7, thing->GetLastDamageSource()) << row.key << "=" << row.value;
    }
    // A recipient that is no object id is left out; flags that are no
    // whole number in range keep the flags.
    TestThing* thing = world.Thing(world.Create("listener"));
    ref_ptr<XmlNode> element = Parsed("<Object><EventRecipients><Event EventId=\"GE_OBJECT_DIE\" "
                                      "Objects=\"3,4294967296,x 5,-2\"/></EventRecipients></Object>");
    test::KernelLog log;
    ASSERT_TRUE(thing->LoadRuntimeFromXML(doc.get(), element.get()));
    ASSERT_EQ(1u, thing->GetEventRecipients().size());
    // The list splits at commas and spaces into 3, 4294967296, x, 5 and -2. Only 3 and 5 are
    // object ids, and a bad entry does not stop the ones after it from being read.
    EXPECT_EQ((std::vector<int>{3, 5}), std::vector<int>(thing->GetEventRecipients()[0].m_recipients.begin(),
                                                         thing->GetEventRecipients()[0].m_recipients.end()));
    EXPECT_TRUE(log.Contains("Warning: Obj: key 'Objects' value '4294967296'"));
    // The flags are remembered because 4294967297 is 2 to the power of 32 plus 1, which would turn
    // into 1 if it were simply cut to 32 bits.
    const uint32_t flags = thing->GetFlags();
    ref_ptr<XmlNode> flagged = Parsed("<Object Flags=\"4294967297\"/>");
    thing->LoadFromXML(doc.get(), flagged.get());
    EXPECT_EQ(flags, thing->GetFlags());
    EXPECT_TRUE(log.Contains("Warning: Obj: key 'Flags' value '4294967297'"));
}

TEST_F(ObjXmlTest, ReadingMatchesNamesWithoutCaseAndKeepsThePrototype)
{
    test::KernelLog log;
    // The flags appear twice: 3 on the object and 1 in its "Runtime" element. The result must be
    // 1, so the run-time value replaces the first one; combining the bits would give 3.
    TestThing* a = Load(Parsed("<Object Prototype=\"thing\" belong=\"7\" ARMOR=\"1.5\" Flags=\"3\" "
                               "Unknown=\"x\"><Runtime Flags=\"1\"/></Object>")
                            .get());
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(7, a->GetBelong());
    EXPECT_FLOAT_EQ(1.5f, a->m_armor);
    EXPECT_EQ(1u, a->GetFlags());
    // This has to come before the second read, which puts an error line into the same log.
    EXPECT_FALSE(log.Contains("Error"));

    // Read over an existing object: "Prototype" is skipped, "PrototypeId"
    // refused with its error line, a negative flags text ignored.
    ref_ptr<XmlNode> element = Parsed("<Object Prototype=\"priced\" PrototypeId=\"1\" Flags=\"-4\"/>");
    a->LoadFromXML(doc.get(), element.get());
    EXPECT_EQ(world.Prototype("thing"), a->GetPrototypeId());
    EXPECT_EQ(1u, a->GetFlags());
    EXPECT_TRUE(log.Contains("Error: setting invalid property 2 to TestThing id = "));
}

TEST_F(ObjXmlTest, RecipientListsReadAlikeWithCommasOrSpaces)
{
    TestThing* a = Load(Parsed("<Object Prototype=\"thing\"><Runtime><EventRecipients>"
                               "<Event EventId=\"GE_OBJECT_DIE\" Objects=\"3,4\"/>"
                               "<Event EventId=\"GE_END_TTL\" Objects=\"3 4\"/>"
                               "<Event EventId=\"GE_FREE\" Objects=\" 3 , 4 \"/>"
                               "<Event EventId=\"NO_SUCH_EVENT\" Objects=\"\"/>"
                               "</EventRecipients></Runtime></Object>")
                            .get());
    ASSERT_NE(nullptr, a);
    const auto& table = a->GetEventRecipients();
    // The unknown event name keeps its own entry, so there are four and not three, in the order of
    // the text.
    ASSERT_EQ(4u, table.size());
    int ids[] = {GE_OBJECT_DIE, GE_END_TTL, GE_FREE, GE_UNKNOWN};
    // Stops before the fourth entry, whose recipient list is empty and is checked on its own
    // below.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(ids[i], table[i].m_eventId);
        EXPECT_EQ((std::vector<int>{3, 4}), std::vector<int>(table[i].m_recipients.begin(), table[i].m_recipients.end()));
    }
    EXPECT_EQ(GE_UNKNOWN, table[3].m_eventId);
    EXPECT_TRUE(table[3].m_recipients.empty());
}

TEST_F(ObjXmlTest, TheDefaultStateLooksAtDifferenceSavedPropertiesOnly)
{
    // Armor is written only when it differs from its default, so changing it ends the default
    // state. The label is written in any case and the secret in none, so neither counts. The
    // belong value does not count either, though it is saved, while name and flags do.
    struct Row
    {
        const char* what;
        std::function<void(TestThing&)> change;
        bool isDefault;
    } rows[] = {
        {"fresh", [](TestThing&) {}, true},
        {"belong", [](TestThing& t) { t.SetBelong(1200); }, true},
        {"never saved", [](TestThing& t) { t.m_secret = 9; }, true},
        {"always saved", [](TestThing& t) { t.m_label = "x"; }, true},
        {"armor", [](TestThing& t) { t.m_armor = 1.0f; }, false},
        {"name", [](TestThing& t) { t.SetName(CStr("n")); }, false},
        {"flags", [](TestThing& t) { t.SetFlags(16); }, false},
    };
    for (const Row& row : rows)
    {
        // Each row needs a new object, because a change from an earlier row would otherwise still
        // count.
        TestThing* thing = world.Thing(world.Create());
        row.change(*thing);
        EXPECT_EQ(row.isDefault, thing->IsInDefaultState()) << row.what;
    }
}

TEST_F(ObjXmlTest, ObjectElementsNestAtMost64Deep)
{
    std::string text;
    // Must stay above the nesting limit, or nothing would be cut off and no message logged.
    const int depth = 70;
    for (int i = 0; i < depth; ++i)
        text += "<Object Prototype=\"thing\">";
    for (int i = 0; i < depth; ++i)
        text += "</Object>";
    test::KernelLog log;
    TestThing* top = Load(Parsed(text).get());
    ASSERT_NE(nullptr, top);
    // The outermost object does not count towards the limit: with 64 levels allowed below it, 65
    // objects exist and the innermost five of the 70 elements make none.
    EXPECT_EQ(1 + Obj::kMaxObjectNesting, objects.size());
    EXPECT_TRUE(log.Contains("nest deeper than 64 levels"));
    EXPECT_TRUE(objects.Validate());
}

// A plain object holds no children: a child element under it still makes
// its object (nothing read is lost), and the log names both.
TEST_F(ObjXmlTest, AChildThatCannotBeAttachedIsLoggedAndStaysFree)
{
    test::KernelLog log;
    const int bareId = DynamicScene::LoadObjectFromXml(
        doc.get(), Parsed("<Object Prototype=\"bare\"><Object Prototype=\"thing\" Name=\"stray\" /></Object>").get(),
        ObjectClassFilter());
    Obj* bare = objects.GetEntityByObjId(bareId);
    ASSERT_NE(nullptr, bare);
    // The loader returns just the id of the outer object, so the child has to be found by its
    // name.
    Obj* stray = objects.GetEntityByObjName(CStr("stray"));
    ASSERT_NE(nullptr, stray);
    EXPECT_EQ(INVALID_ID, stray->GetParentId());
    EXPECT_TRUE(log.Contains("Warning: " + std::string(bare->Describe().c_str()) + " cannot hold the child " +
                             stray->Describe().c_str() + " read with it; the child stays a free object"));
    EXPECT_TRUE(objects.Validate());
}

TEST_F(ObjXmlTest, AnObjectIsWrittenOnceUntilItsSavedFlagIsReset)
{
    int p = world.Create("p");
    int q = world.Create("q");
    int c = world.Create("c", p);
    // The child was created under p and is now added to q as well, so the saves of both parents
    // reach the same object.
    ASSERT_TRUE(world.Thing(q)->AddChild(world.Thing(c)));
    ref_ptr<XmlNode> first = Save(world.Thing(p));
    // No reset in between: the shared child is already written.
    ref_ptr<XmlNode> second(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
    doc->AppendChild(second.get());
    test::KernelLog log;
    // Skipping the shared child is not a failure of the parent's save, which still returns true;
    // the error line is the only sign.
    EXPECT_TRUE(world.Thing(q)->SaveToXML(doc.get(), second.get()));
    EXPECT_EQ(1u, Children(first.get(), "Object").size());
    EXPECT_TRUE(Children(second.get(), "Object").empty());
    EXPECT_TRUE(log.Contains("Error: TestThing id = " + std::to_string(c) + " prototype = 'thing' name = 'c' is already saved to XML"));
    // After a reset it is written again.
    world.Thing(q)->ResetSavedFlag();
    ref_ptr<XmlNode> third(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
    doc->AppendChild(third.get());
    EXPECT_TRUE(world.Thing(q)->SaveToXML(doc.get(), third.get()));
    EXPECT_EQ(1u, Children(third.get(), "Object").size());
}

TEST_F(ObjXmlTest, TheLoaderRefusesUnknownPrototypesAndFilteredClasses)
{
    test::KernelLog log;
    EXPECT_EQ(nullptr, Load(Parsed("<Object Prototype=\"nothing\"/>").get()));
    EXPECT_TRUE(log.Contains("Error: unknown prototype in DynamicScene.xml: 'nothing'"));
    EXPECT_EQ(-1, DynamicScene::LoadObjectFromXml(doc.get(), Parsed("<Object Prototype=\"broken\"/>").get(), ObjectClassFilter()));
    // A filter that names a class lets only fitting objects through, so "thing" is refused with -1
    // while the quest prototype loads. The empty filter used elsewhere in these tests does not
    // hold "thing" back.
    ObjectClassFilter quests{test::TestQuest::GetStaticClass()};
    EXPECT_EQ(-1, DynamicScene::LoadObjectFromXml(doc.get(), Parsed("<Object Prototype=\"thing\"/>").get(), quests));
    EXPECT_NE(-1, DynamicScene::LoadObjectFromXml(doc.get(), Parsed("<Object Prototype=\"dynamicQuestDestroy\"/>").get(), quests));
    // A taken name is only logged.
    world.Create("twin");
    EXPECT_NE(nullptr, Load(Parsed("<Object Prototype=\"thing\" Name=\"twin\"/>").get()));
    EXPECT_TRUE(log.Contains("Attempting to load object twin of prototype thing, but an object with this name already exists!"));
    // The three are the quest, the "twin" made directly and the "twin" loaded after it. The
    // refused loads must leave no object behind.
    EXPECT_EQ(3, objects.size());
}

}  // namespace
