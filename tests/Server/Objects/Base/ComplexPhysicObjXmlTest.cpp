// A complex object's state XML, its prototype's part descriptions and the
// objects made with random parts.
#include "ComplexTestSupport.h"

#include "Server/DynamicScene.h"
#include "Server/ObjectLoader.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/PropertyIds.h"
#include "core/Random.h"
#include "core/XmlTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using test::TestComplex;

// Fixture for the XML tests. The helpers make, search and save elements through the one member
// `doc`, so a test that parses its own text assigns the result to `doc` first; otherwise LoadTank
// would pair the element with the wrong document.
class ComplexXmlTest : public test::ComplexLevelTest
{
protected:
    ComplexXmlTest() : doc(g_Kernel->NewXmlDocument()) {}

    ref_ptr<XmlNode> Element(const char* name) { return ref_ptr<XmlNode>(doc->CreateNode(XML_NODE_ELEMENT, name)); }
    // FirstChild moves the cursor node onto the first child of that name, and the cursor itself is
    // returned. With no such child the result is an empty pointer, which is what
    // EXPECT_FALSE(Child(...)) relies on to show that a part was not written.
    ref_ptr<XmlNode> Child(XmlNode* element, const char* name)
    {
        ref_ptr<XmlNode> cursor(doc->CreateNode(XML_NODE_NONE, nullptr));
        return element->FirstChild(cursor.get(), name) ? cursor : ref_ptr<XmlNode>();
    }
    int ChildCount(XmlNode* element)
    {
        int count = 0;
        // The null name sets no filter, so children are counted whatever part they are named
        // after.
        ForEachChildElement(doc.get(), element, nullptr, [&](XmlNode*) { ++count; });
        return count;
    }
    // Saves the object under a fresh "Object" element of `doc` and returns that element, ready to
    // be handed to LoadTank, which reads with the same document.
    ref_ptr<XmlNode> Saved(ComplexPhysicObj* object)
    {
        ref_ptr<XmlNode> element = Element("Object");
        doc->AppendChild(element.get());
        object->SaveToXML(doc.get(), element.get());
        return element;
    }
    // A tank as a level load makes it: no creation hook, then its element.
    TestComplex* LoadTank(XmlNode* element, const char* prototype = "tank")
    {
        ObjContainer* container = level->world.container;
        // The object comes from the prototype alone, named by its id; the element is read in a
        // separate step below. If the prototype makes no TestComplex the cast gives null, loading
        // is skipped and the caller's ASSERT_TRUE stops the test.
        const int id = container->CreateObject(level->prototypes.GetPrototypeId(CStr(prototype)), CStr(), -1, -1);
        TestComplex* tank = dynamic_cast<TestComplex*>(container->GetEntityByObjId(id));
        if (tank)
            tank->LoadFromXML(doc.get(), element);
        return tank;
    }
    // An empty position answers "-" instead of null, so a test can compare a missing part and a
    // present one with the same EXPECT_EQ, and no std::string is built from a null pointer.
    static std::string PrototypeOf(const ComplexPhysicObj* object, const char* name)
    {
        const VehiclePart* part = object->GetPart(CStr(name));
        return part ? part->GetPrototypeInfo()->m_name.c_str() : "-";
    }
    // Gives null for an unknown prototype name as well as for a prototype of another kind, so
    // callers check the result before using it.
    ComplexPhysicObjPrototypeInfo* Info(const char* name)
    {
        return dynamic_cast<ComplexPhysicObjPrototypeInfo*>(level->prototypes.FindPrototypeInfo(CStr(name)));
    }
    ref_ptr<XmlDocument> doc;
};

// The state holds only differences from the prototype. An untouched tank therefore writes a
// "Parts" element with no children, and reading that back has to produce the three default parts
// from the prototype's own list.
TEST_F(ComplexXmlTest, DefaultPartsSaveNothingAndLoadBackFromThePrototype)
{
    TestComplex* tank = Tank();
    ASSERT_TRUE(tank);
    ref_ptr<XmlNode> element = Saved(tank);
    ref_ptr<XmlNode> parts = Child(element.get(), "Parts");
    ASSERT_TRUE(parts);
    EXPECT_EQ(0, ChildCount(parts.get()));
    TestComplex* loaded = LoadTank(element.get());
    ASSERT_TRUE(loaded);
    EXPECT_EQ("gun_part", PrototypeOf(loaded, "GUN"));
    EXPECT_EQ("hull_part", PrototypeOf(loaded, "HULL"));
    EXPECT_EQ("turret_part", PrototypeOf(loaded, "TURRET"));
    // The turret's load point is 2 above the hull's origin. Finding it there shows that loading
    // also placed the parts and did not merely attach them.
    EXPECT_NEAR(2.0f, test::PlaceInObject(loaded, loaded->GetPart(CStr("TURRET"))).y, 1e-4);
}

// Covers the ways a part can differ from the default: GUN is gone, TURRET keeps its prototype but
// has another durability, and SIDE holds a part the prototype does not list. HULL is unchanged and
// so must not appear, which makes three children.
TEST_F(ComplexXmlTest, MissingChangedAndExtraPartsAreWrittenAndReadBack)
{
    TestComplex* tank = Tank();
    ASSERT_TRUE(tank);
    VehiclePart* gun = tank->TakeOffPart(CStr("GUN"));
    ASSERT_TRUE(gun);
    tank->SetPart(CStr("SIDE"), gun, false);
    AIParam durability;
    durability.SetFloat(12.5f);
    tank->GetPart(CStr("TURRET"))->SetPropertyById(PropertyIds::Durability, durability);
    ref_ptr<XmlNode> element = Saved(tank);
    ref_ptr<XmlNode> parts = Child(element.get(), "Parts");
    ASSERT_TRUE(parts);
    EXPECT_EQ(3, ChildCount(parts.get()));
    struct Case
    {
        const char* name;
        const char* present;
        bool hasPrototype;
    };
    // A default part that is gone is written as "0" without a prototype name, as there is nothing
    // to create. A changed default part is marked "1" and an extra one "yes"; both name the
    // prototype they are to be made from.
    const Case cases[] = {{"GUN", "0", false}, {"TURRET", "1", true}, {"SIDE", "yes", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ref_ptr<XmlNode> child = Child(parts.get(), c.name);
        ASSERT_TRUE(child);
        EXPECT_STREQ(c.present, child->GetAttribute("present"));
        EXPECT_EQ(c.hasPrototype, child->GetAttribute("Prototype") != nullptr);
    }
    EXPECT_FALSE(Child(parts.get(), "HULL"));

    TestComplex* loaded = LoadTank(element.get());
    ASSERT_TRUE(loaded);
    // The "0" entry matters on loading: a position with no entry gets its default part, as HULL
    // does below, so without it the gun would come back.
    EXPECT_EQ("-", PrototypeOf(loaded, "GUN"));
    EXPECT_EQ("gun_part", PrototypeOf(loaded, "SIDE"));
    EXPECT_EQ("hull_part", PrototypeOf(loaded, "HULL"));
    ASSERT_TRUE(loaded->GetPart(CStr("TURRET")));
    EXPECT_NEAR(12.5f, loaded->GetPart(CStr("TURRET"))->GetPropertyById(PropertyIds::Durability).GetFloat(), 1e-4);
}

// An entry that fails to load does not fall back to the default part. TURRET names an unknown
// prototype, GUN names one that is not a vehicle part, and HULL is marked absent, so the loaded
// tank ends with no parts.
TEST_F(ComplexXmlTest, UnreadablePartsAndNonPartsAreLoggedAndSkipped)
{
    ref_ptr<XmlDocument> text = test::Parse(
        "<Object Prototype=\"tank\"><Parts>"
        "<TURRET present=\"1\" Prototype=\"nosuch\" />"
        "<GUN present=\"1\" Prototype=\"crate\" />"
        "<HULL present=\"0\" />"
        "</Parts></Object>");
    // LoadTank reads with `doc`, so the parsed text has to take its place before the element is
    // looked up and loaded.
    doc = text;
    ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_NONE, nullptr));
    ASSERT_TRUE(doc->FirstChild(root.get(), "Object"));
    const int before = Count();
    test::KernelLog log;
    TestComplex* loaded = LoadTank(root.get());
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(log.Contains("Error: could not read object part from XML, part name = 'TURRET'"));
    EXPECT_TRUE(log.Contains("Error: the part 'GUN' isn't a VehiclePart"));
    EXPECT_TRUE(loaded->GetParts().empty());
    // A removed object stays in the container until the queues are processed, so the refused crate
    // would still be counted without this call.
    level->world.container->ProcessQueues();
    // Only the object itself is left: the refused crate went.
    EXPECT_EQ(before + 1, Count());
}

// Saves a changed tank, loads it and saves it again in run-time modes 0 and 1; the two texts must
// be identical. An extra part, a missing default part and an aim target give the save something
// beyond the prototype's defaults to carry.
TEST_F(ComplexXmlTest, SaveLoadSaveGivesTheSameTextInBothModes)
{
    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        ObjContainer* container = level->world.container;
        container->SetRuntimeMode(mode);
        TestComplex* tank = Tank();
        ASSERT_TRUE(tank);
        tank->SetPart(CStr("SIDE"), Part("gun_part"), false);
        tank->TakeOffPart(CStr("GUN"));
        tank->GetAimPoint(level->Create<PhysicObj>("crate"), 0.1f);
        // Each save gets a document of its own with a single root element, so the texts compared
        // hold this object's state and nothing left from the other save.
        ref_ptr<XmlDocument> first(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> element(first->CreateNode(XML_NODE_ELEMENT, "Object"));
        first->AppendChild(element.get());
        tank->SaveToXML(first.get(), element.get());
        // The text is taken now because the objects are about to be destroyed; from here on `tank`
        // must not be used, and only the document and this string carry its state.
        const std::string before = test::Save(first.get());
        // A full save names the objects by id: the ids must be free again.
        container->RemoveAllObjects(true);
        const int id = DynamicScene::LoadObjectFromXml(first.get(), element.get(), ObjectClassFilter());
        ComplexPhysicObj* loaded = dynamic_cast<ComplexPhysicObj*>(container->GetEntityByObjId(id));
        ASSERT_TRUE(loaded);
        ref_ptr<XmlDocument> second(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> again(second->CreateNode(XML_NODE_ELEMENT, "Object"));
        second->AppendChild(again.get());
        loaded->SaveToXML(second.get(), again.get());
        EXPECT_EQ(before, test::Save(second.get()));
        // Equal texts alone would also result if both saves dropped the parts, so the extra part
        // must be seen in the first one.
        EXPECT_NE(std::string::npos, before.find("SIDE"));
        // The next pass starts from an empty container, and the mode goes back to 0 so that it
        // does not leak out of the loop.
        container->RemoveAllObjects(true);
        container->SetRuntimeMode(0);
    }
}

TEST_F(ComplexXmlTest, AimStateIsPartOfTheRunTimeState)
{
    TestComplex* tank = Tank();
    ASSERT_TRUE(tank);
    tank->SetPosition(CVector(10, 0, 10));
    Obj* target = level->Create<Obj>("aim_vehicle");
    // Asking for the aim point is what sets the state under test: the target's id, the time left
    // until the next aiming and the cached point. The second tank never aims itself, so matching
    // values there can come only from the element it reads.
    const CVector aimed = tank->GetAimPoint(target, 0.1f);
    ref_ptr<XmlNode> element = Element("Runtime");
    ASSERT_TRUE(tank->SaveRuntimeToXML(doc.get(), element.get()));
    TestComplex* other = Tank();
    ASSERT_TRUE(other->LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_EQ(target->GetId(), other->GetAimTargetId());
    EXPECT_NEAR(tank->GetReAimTimeLeft(), other->GetReAimTimeLeft(), 1e-6);
    EXPECT_NEAR(aimed.x, other->GetCachedAimPoint().x, 1e-3);
    EXPECT_NEAR(aimed.y, other->GetCachedAimPoint().y, 1e-3);
    EXPECT_NEAR(aimed.z, other->GetCachedAimPoint().z, 1e-3);
}

// ---- descriptions

TEST_F(ComplexXmlTest, LoadPointNamesSplitAtTheDelimiters)
{
    // The texts mix comma, space, semicolon, tab and brackets. Neighbouring delimiters make no
    // empty names: "LP_1, LP_2" gives two names and "(x;y)z" gives x, y and z. C has delimiters
    // only and ends up like B, which has no attribute: both get the single name "NO_LP".
    doc = test::Parse(
        "<MainPartDescription id=\"R\">"
        "<PartDescription id=\"A\" lpName=\"LP_1, LP_2\" />"
        "<PartDescription id=\"B\" />"
        "<PartDescription id=\"C\" lpName=\" ;(\t)\" />"
        "<PartDescription id=\"D\" lpName=\"(x;y)z\" partResourceType=\"GUN_KIND\" />"
        "</MainPartDescription>");
    ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_NONE, nullptr));
    ASSERT_TRUE(doc->FirstChild(root.get(), "MainPartDescription"));
    ref_ptr<ComplexPhysicObjPartDescription> tree(new ComplexPhysicObjPartDescription);
    ASSERT_TRUE(tree->LoadFromXML(doc.get(), root.get()));
    struct Case
    {
        const char* name;
        std::string points;
    };
    const Case cases[] = {{"A", "LP_1|LP_2"}, {"B", "NO_LP"}, {"C", "NO_LP"}, {"D", "x|y|z"}, {"R", "NO_LP"}};
    for (const Case& c : cases)
    {
        const ComplexPhysicObjPartDescription* found = tree->FindDescription(CStr(c.name));
        ASSERT_TRUE(found) << c.name;
        std::string points;
        for (const CStr& name : found->GetLoadPointNames())
            points += std::string(points.empty() ? "" : "|") + name.c_str();
        EXPECT_EQ(c.points, points) << c.name;
    }
    EXPECT_EQ(tree.get(), tree->FindDescription(CStr("R")));
    // The kind is stored as a resource id, not as text; a description without the attribute holds
    // -1, as A shows.
    EXPECT_EQ(resources.GetResourceId(CStr("GUN_KIND")), tree->FindDescription(CStr("D"))->GetResourceType());
    EXPECT_EQ(-1, tree->FindDescription(CStr("A"))->GetResourceType());
    // Names are matched with case: "A" exists in the tree, "a" does not.
    EXPECT_EQ(nullptr, tree->FindDescription(CStr("a")));
}

TEST_F(ComplexXmlTest, ConflictingSiblingIsLoggedAndLeftOut)
{
    const ComplexPhysicObjPrototypeInfo* tank = Info("tank");
    ASSERT_TRUE(tank);
    const ComplexPhysicObjPartDescription* side = tank->FindDescription(CStr("SIDE"));
    ASSERT_TRUE(side);
    ASSERT_EQ(1u, side->GetLoadPointNames().size());
    EXPECT_STREQ("LP_SIDE", side->GetLoadPointNames()[0].c_str());
    std::string names;
    for (const CStr& name : tank->m_allPartNames)
        names += std::string(names.empty() ? "" : " ") + name.c_str();
    // The list follows the tree from the top down, a part's children before its next sibling: GUN
    // and GUN2 come straight after TURRET, ahead of SIDE.
    EXPECT_EQ("HULL TURRET GUN GUN2 SIDE REAR AERIAL", names);

    doc = test::Parse(
        "<MainPartDescription id=\"R\"><PartDescription id=\"A\" /><PartDescription id=\"A\" lpName=\"X\">"
        "<PartDescription id=\"B\" /></PartDescription></MainPartDescription>");
    ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_NONE, nullptr));
    ASSERT_TRUE(doc->FirstChild(root.get(), "MainPartDescription"));
    ref_ptr<ComplexPhysicObjPartDescription> tree(new ComplexPhysicObjPartDescription);
    test::KernelLog log;
    tree->LoadFromXML(doc.get(), root.get());
    EXPECT_TRUE(log.Contains("Warning: when loading PartDescription: name = A conflicts with another child"));
    // The first A stays and the second is dropped together with everything below it, which is why
    // B cannot be found either.
    EXPECT_EQ(1, tree->GetChildCount());
    EXPECT_EQ(nullptr, tree->FindDescription(CStr("B")));
}

TEST_F(ComplexXmlTest, NestingStopsAtSixtyFourLevels)
{
    std::string text;
    const int levels = 70;
    // Writes 71 opening tags, P0 to P70, each inside the one before, and then closes them in
    // reverse order. The number in a name is thus its depth below the root.
    for (int i = 0; i <= levels; ++i)
        text += std::string(i ? "<PartDescription" : "<MainPartDescription") + " id=\"P" + std::to_string(i) + "\">";
    for (int i = levels; i >= 0; --i)
        text += i ? "</PartDescription>" : "</MainPartDescription>";
    doc = test::Parse(text);
    ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_NONE, nullptr));
    ASSERT_TRUE(doc->FirstChild(root.get(), "MainPartDescription"));
    ref_ptr<ComplexPhysicObjPartDescription> tree(new ComplexPhysicObjPartDescription);
    test::KernelLog log;
    tree->LoadFromXML(doc.get(), root.get());
    EXPECT_TRUE(log.Contains("Warning: PartDescription nested deeper than 64 levels"));
    // The root is level 0, so P64 is the last one kept and P65, with all below it, is cut off.
    // What remains must still be a valid tree.
    EXPECT_TRUE(tree->FindDescription(CStr("P64")));
    EXPECT_EQ(nullptr, tree->FindDescription(CStr("P65")));
    EXPECT_TRUE(tree->Validate());
}

// FindDescription answers from an index of the tree's names: always the
// node the pre-order walk finds, also after the tree changed in every way
// it can (a child added or removed, a rename, nodes destroyed, a new read).
TEST_F(ComplexXmlTest, IndexedSearchAnswersAsTheTreeWalkThroughEveryChange)
{
    doc = test::Parse(
        "<MainPartDescription id=\"R\">"
        "<PartDescription id=\"A\"><PartDescription id=\"X\" lpName=\"first\" /></PartDescription>"
        "<PartDescription id=\"B\"><PartDescription id=\"X\" lpName=\"second\" />"
        "<PartDescription id=\"A2\" /></PartDescription>"
        "</MainPartDescription>");
    ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_NONE, nullptr));
    ASSERT_TRUE(doc->FirstChild(root.get(), "MainPartDescription"));
    ref_ptr<ComplexPhysicObjPartDescription> tree(new ComplexPhysicObjPartDescription);
    ASSERT_TRUE(tree->LoadFromXML(doc.get(), root.get()));
    // Besides the names in the first text, the list holds ones that come later (C, Z), the empty
    // name, a name in the wrong case and one that merely begins like A2. A wrong hit thus shows up
    // as well as a missed one.
    const char* const names[] = {"R", "A", "B", "X", "A2", "C", "Z", "", "x", "A22"};
    // SearchDescription walks the tree and serves as the reference; FindDescription must give the
    // same node, or null, for every name. Running this after each step also leaves the index
    // filled, so the next change meets an index that would be out of date if it were not
    // refreshed.
    auto expectAsTheWalk = [&](const char* step) {
        for (const char* name : names)
            EXPECT_EQ(tree->SearchDescription(CStr(name)), tree->FindDescription(CStr(name)))
                << step << ": " << name;
    };
    expectAsTheWalk("read");
    // Of two cousins of one name the first in pre-order answers.
    ComplexPhysicObjPartDescription* a = tree->FindDescription(CStr("A"));
    ComplexPhysicObjPartDescription* b = tree->FindDescription(CStr("B"));
    ASSERT_TRUE(a && b && tree->FindDescription(CStr("X")));
    EXPECT_STREQ("first", tree->FindDescription(CStr("X"))->GetLoadPointNames()[0].c_str());
    EXPECT_EQ(a, tree->FindDescription(CStr("X"))->GetParentDescription());
    // A subtree answers for itself only.
    EXPECT_EQ(nullptr, b->FindDescription(CStr("A")));
    EXPECT_EQ(b, b->FindDescription(CStr("X"))->GetParentDescription());

    ComplexPhysicObjPartDescription* added = new ComplexPhysicObjPartDescription;
    added->SetName(CStr("C"));
    a->AddChild(added);
    EXPECT_EQ(added, tree->FindDescription(CStr("C")));
    expectAsTheWalk("added");
    // The node is already in the tree when its name changes, so the rename itself has to reach the
    // root's index: the old name must stop answering and the new one start.
    added->SetName(CStr("Z"));
    EXPECT_EQ(nullptr, tree->FindDescription(CStr("C")));
    EXPECT_EQ(added, tree->FindDescription(CStr("Z")));
    expectAsTheWalk("renamed");
    ComplexPhysicObjPartDescription* firstX = a->FindDescription(CStr("X"));
    // A removed child belongs to the caller, who deletes it. The index must not keep the dead
    // node: the name X now has to lead to the cousin under B.
    a->RemoveChild(firstX);
    delete firstX;
    EXPECT_STREQ("second", tree->FindDescription(CStr("X"))->GetLoadPointNames()[0].c_str());
    expectAsTheWalk("removed");
    // B and its children are destroyed with it.
    b->GetParentDescription()->RemoveChild(b);
    delete b;
    EXPECT_EQ(nullptr, tree->FindDescription(CStr("X")));
    EXPECT_EQ(nullptr, tree->FindDescription(CStr("A2")));
    expectAsTheWalk("destroyed");

    doc = test::Parse("<MainPartDescription id=\"R2\"><PartDescription id=\"A2\" /></MainPartDescription>");
    ASSERT_TRUE(doc->FirstChild(root.get(), "MainPartDescription"));
    // The old children, A with the renamed node below it, are cleared before the same root object
    // is read again. Its own name changes from R to R2 with the read.
    tree->RemoveAllChildren();
    ASSERT_TRUE(tree->LoadFromXML(doc.get(), root.get()));
    EXPECT_EQ(nullptr, tree->FindDescription(CStr("R")));
    EXPECT_EQ(tree.get(), tree->FindDescription(CStr("R2")));
    EXPECT_EQ(nullptr, tree->FindDescription(CStr("A")));
    ASSERT_TRUE(tree->FindDescription(CStr("A2")));
    expectAsTheWalk("read again");
}

// A prototype read again answers from its new tree: the one it owns is read
// in place, a shared one is replaced and the other prototypes keep theirs.
TEST_F(ComplexXmlTest, APrototypeReadAgainIsNotAnsweredFromItsOldTree)
{
    test::LoadPrototypeText(level->prototypes,
                            "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Prototypes>\n"
                            "<Prototype Class=\"TestComplex\" Name=\"own_tree\" ParentPrototype=\"tank\">"
                            "<MainPartDescription id=\"BODY\"><PartDescription id=\"ARM\" /></MainPartDescription>"
                            "</Prototype>\n</Prototypes>\n");
    ComplexPhysicObjPrototypeInfo* own = Info("own_tree");
    ComplexPhysicObjPrototypeInfo* tank = Info("tank");
    ComplexPhysicObjPrototypeInfo* ball = Info("ball_tank");
    ASSERT_TRUE(own && tank && ball);
    ASSERT_TRUE(own->FindDescription(CStr("ARM")));
    ASSERT_TRUE(tank->FindDescription(CStr("SIDE")));
    // The rest of the test depends on this sharing: `tank` and `ball` start with one tree between
    // them, while `own` has a tree that it read itself.
    ASSERT_EQ(tank->GetMainDescription(), ball->GetMainDescription());
    ComplexPhysicObjPartDescription* ownRoot = own->GetMainDescription();

    // Builds a small prototype element around the given tree and reads it into an existing
    // prototype, as a repeated load would.
    auto readAgain = [&](ComplexPhysicObjPrototypeInfo* info, const char* tree) {
        doc = test::Parse(std::string("<Prototype>") + tree + "<Parts /></Prototype>");
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_NONE, nullptr));
        ASSERT_TRUE(doc->FirstChild(element.get(), "Prototype"));
        EXPECT_TRUE(info->LoadFromXML(doc.get(), element.get()));
    };
    readAgain(own, "<MainPartDescription id=\"BODY\"><PartDescription id=\"LEG\" /></MainPartDescription>");
    // The root object is the same one as before, with new contents: ARM is gone and LEG is found.
    EXPECT_EQ(ownRoot, own->GetMainDescription());
    EXPECT_EQ(nullptr, own->FindDescription(CStr("ARM")));
    EXPECT_TRUE(own->FindDescription(CStr("LEG")));

    readAgain(tank, "<MainPartDescription id=\"HULL\"><PartDescription id=\"FLANK\" /></MainPartDescription>");
    // Reading in place here would change the tree under `ball` too. `tank` gets a new root
    // instead, so SIDE disappears from `tank` but stays in `ball`, and FLANK is known to `tank`
    // alone.
    EXPECT_NE(tank->GetMainDescription(), ball->GetMainDescription());
    EXPECT_EQ(nullptr, tank->FindDescription(CStr("SIDE")));
    EXPECT_TRUE(tank->FindDescription(CStr("FLANK")));
    EXPECT_TRUE(ball->FindDescription(CStr("SIDE")));
    EXPECT_EQ(nullptr, ball->FindDescription(CStr("FLANK")));
}

TEST_F(ComplexXmlTest, InheritedPrototypeReplacesOnlyTheListedParts)
{
    const ComplexPhysicObjPrototypeInfo* tank = Info("tank");
    const ComplexPhysicObjPrototypeInfo* ball = Info("ball_tank");
    ASSERT_TRUE(tank && ball);
    ASSERT_EQ(3u, ball->m_partPrototypeNames.size());
    EXPECT_STREQ("big_gun", ball->m_partPrototypeNames.at(CStr("GUN")).c_str());
    EXPECT_STREQ("hull_part", ball->m_partPrototypeNames.at(CStr("HULL")).c_str());
    EXPECT_STREQ("turret_part", ball->m_partPrototypeNames.at(CStr("TURRET")).c_str());
    // The child starts from a copy of the parent's part list and puts its own gun over it; the
    // parent must still name its old gun.
    EXPECT_STREQ("gun_part", tank->m_partPrototypeNames.at(CStr("GUN")).c_str());
    // The description tree is shared, not copied.
    EXPECT_EQ(tank->GetMainDescription(), ball->GetMainDescription());
    EXPECT_EQ(ComplexPhysicObjPrototypeInfo::MASS_SHAPE_SPHERE, ball->m_massShape);
    EXPECT_NEAR(4.0f, ball->m_massSize.z, 1e-6);
}

TEST_F(ComplexXmlTest, BasePriceSumsTheDefaultPartsPrototypes)
{
    struct Case
    {
        const char* prototype;
        unsigned price;
    };
    // The object's own price is no part of it; a part prototype that is
    // missing adds nothing.
    const Case cases[] = {{"tank", 90}, {"ball_tank", 120}, {"random_tank", 50}, {"empty_tank", 0}};
    // The tank and the ball tank differ in the gun alone, so the step from 90 to 120 is the price
    // difference between big_gun and gun_part. With no default parts the sum is 0.
    for (const Case& c : cases)
        EXPECT_EQ(c.price, Info(c.prototype)->GetBasePrice()) << c.prototype;
}

TEST_F(ComplexXmlTest, MissingDescriptionsAreWarnedAbout)
{
    test::KernelLog log;
    test::LoadPrototypeText(level->prototypes,
                            "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Prototypes>\n"
                            "<Prototype Class=\"TestComplex\" Name=\"bare_complex\" />\n"
                            "<Prototype Class=\"TestComplex\" Name=\"child_complex\" ParentPrototype=\"tank\" />\n"
                            "<Prototype Class=\"TestComplex\" Name=\"own_tree\" ParentPrototype=\"tank\">"
                            "<MainPartDescription id=\"BODY\" /></Prototype>\n"
                            "</Prototypes>\n");
    // This prototype has neither a tree of its own nor a parent to take one from, and both
    // differently worded warnings are expected. The child without a tree shares its parent's, so
    // the first warning must not name it.
    EXPECT_TRUE(log.Contains("Warning: parts description missing for prototype 'bare_complex'"));
    EXPECT_TRUE(log.Contains("Warning: Parts description is missing for prototype 'bare_complex'"));
    EXPECT_FALSE(log.Contains("Warning: parts description missing for prototype 'child_complex'"));
    ASSERT_TRUE(Info("child_complex"));
    EXPECT_EQ(Info("tank")->GetMainDescription(), Info("child_complex")->GetMainDescription());
    // A child's own tree is its own: the parent's shared one stays as it was.
    ASSERT_TRUE(Info("own_tree"));
    EXPECT_TRUE(Info("own_tree")->FindDescription(CStr("BODY")));
    EXPECT_FALSE(Info("own_tree")->FindDescription(CStr("HULL")));
    EXPECT_TRUE(Info("tank")->FindDescription(CStr("HULL")));
    EXPECT_FALSE(Info("tank")->FindDescription(CStr("BODY")));
}

// ---- random parts

TEST_F(ComplexXmlTest, RandomObjectFillsOnlyFreeAttachablePositions)
{
    ComplexPhysicObjPrototypeInfo* info = Info("random_tank");
    ASSERT_TRUE(info);
    test::KernelLog log;
    test::AssertRecorder asserts;
    // The log and the assertion recorder are set up before this call because the object is built,
    // with its expected errors, inside it.
    TestComplex* tank = dynamic_cast<TestComplex*>(info->CreateRandomObject());
    ASSERT_TRUE(tank);
    EXPECT_EQ(1, tank->partsGenerated);
    EXPECT_EQ("hull_part", PrototypeOf(tank, "HULL"));
    // The default turret's prototype does not exist: the position stays
    // empty and is not filled at random.
    EXPECT_TRUE(asserts.Saw("Error occured, see log"));
    EXPECT_TRUE(log.Contains("part name = TURRET, part prototype id = -1, part prototype is NULL"));
    EXPECT_EQ("-", PrototypeOf(tank, "TURRET"));
    EXPECT_EQ("-", PrototypeOf(tank, "GUN"));
    // The generator is not seeded in this test, so either candidate of the kind is a correct
    // result.
    const std::string side = PrototypeOf(tank, "SIDE");
    EXPECT_TRUE(side == "gun_part" || side == "big_gun") << side;
    EXPECT_TRUE(log.Contains("Error: no candidates for resource 'EMPTY_KIND"));
    EXPECT_TRUE(log.Contains("Error: prototype 'crate' is not prototype of VehiclePart"));
    // A candidate of the right kind but the wrong class is refused, and the position is left
    // empty.
    EXPECT_EQ("-", PrototypeOf(tank, "CRATE"));
    EXPECT_EQ(tank->GetId(), tank->GetPart(CStr("SIDE"))->GetParentId());
}

TEST_F(ComplexXmlTest, RandomIndexFollowsTheEngineGenerator)
{
    test::TestComplexInfo* info = dynamic_cast<test::TestComplexInfo*>(Info("tank"));
    ASSERT_TRUE(info);
    TestComplex* tank = Tank();
    // The default gun has to go first, since the loop below needs the GUN position free to receive
    // the drawn part.
    tank->TakeOffPart(CStr("GUN"));
    const ComplexPhysicObjPartDescription* gun = info->FindDescription(CStr("GUN"));
    const ComplexPhysicObjPartDescription* side = info->FindDescription(CStr("SIDE"));
    ASSERT_TRUE(gun && side);
    // Two candidates of the gun kind (the gun and the big gun, in id order):
    // a draw up to 16383 picks the first. The big gun's kind alone has one.
    int low = 0, high = 0;
    // Runs 24 seeds, 1, 2750 and so on up to 63228, spread out so that draws fall on both sides of
    // the middle.
    for (unsigned seed = 1; seed <= 24 * 2749; seed += 2749)
    {
        SCOPED_TRACE(seed);
        EngineSrand(seed);
        const int draw = EngineRand();
        (draw <= 16383 ? low : high)++;
        // Seeding again with the same value makes AttachRandomPart meet the very draw that was
        // just read. The prediction therefore holds as long as it picks the candidate with its
        // first draw; an extra draw before that would break this test.
        EngineSrand(seed);
        info->AttachRandomPart(tank, *gun);
        EXPECT_EQ(draw <= 16383 ? "gun_part" : "big_gun", PrototypeOf(tank, "GUN"));
        // Empties the position for the next seed and discards the part, which taking off alone
        // would leave in the world.
        tank->TakeOffPart(CStr("GUN"))->Remove();
    }
    // Both results must have come up, otherwise one of the two choices was never checked.
    EXPECT_GT(low, 0);
    EXPECT_GT(high, 0);
    // A description made by hand, outside the prototype's tree, is enough here: the name gives the
    // position and the resource type gives the candidates. With a single candidate the seed makes
    // no difference.
    ComplexPhysicObjPartDescription bigOnly;
    bigOnly.SetName(CStr("SIDE"));
    bigOnly.m_partResourceType = resources.GetResourceId(CStr("BIG_GUN_KIND"));
    for (unsigned seed : {3u, 7u, 11u})
    {
        EngineSrand(seed);
        info->AttachRandomPart(tank, bigOnly);
        EXPECT_EQ("big_gun", PrototypeOf(tank, "SIDE"));
    }
}

}  // namespace
