// A compound vehicle part: its sub-parts made, ordered, saved, loaded and
// told what happens to the compound.
#include "VehiclePartTestSupport.h"

#include "Server/Objects/Base/ObjContainer.h"
#include "core/Kernel.h"
#include "core/Xml.h"
#include "core/ref_ptr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test::MessageHost;

// Builds compound parts in two ways, created from a prototype or loaded from an XML element, and
// checks what they do with their sub-parts. A test gets a compound from Compound() or
// LoadCompound(), changes or removes sub-parts through GetParts(), then reads the result back as
// sums, as recorded messages or as the XML that Save() returns. The container's runtime mode
// decides how loads and saves treat sub-parts: 0 is a level, where the prototype fills in what the
// XML leaves out, and 1 is a saved game, where the XML is the full list. Tests raise it to 1 just
// around the call concerned.
class CompoundPartTest : public test::PartLevelTest
{
protected:
    CompoundPartTest() : doc(g_Kernel->NewXmlDocument())
    {
        LoadParts("parts.xml");
        m_previousHost = messages.TakeOver(host);
    }
    ~CompoundPartTest() override
    {
        // The objects go first, while the recording host is still current. The previous host must
        // then be put back here, because messages is destroyed right after this body and the base
        // fixture's teardown would otherwise run with a dead host.
        level->world.container->RemoveAllObjects(true);
        SetServerHost(m_previousHost);
    }

    test::TestCompoundPart* Compound() { return CreatePart<test::TestCompoundPart>("compound"); }
    // A compound as a level load makes it: no creation hook, then its
    // element.
    test::TestCompoundPart* LoadCompound(XmlNode* element)
    {
        ObjContainer* container = level->world.container;
        const int id = container->CreateObject(level->prototypes.GetPrototypeId(CStr("compound")), CStr(), -1, -1);
        // Null when the object is missing or of another class, so callers assert the result before
        // using it.
        test::TestCompoundPart* part = dynamic_cast<test::TestCompoundPart*>(container->GetEntityByObjId(id));
        if (part)
            part->LoadFromXML(doc.get(), element);
        return part;
    }
    static std::string Names(const CompoundVehiclePart* part)
    {
        // Joins the keys in the map's own order, so the string checks both which sub-parts exist
        // and how they are sorted; a compound without sub-parts gives "".
        std::string names;
        for (const auto& entry : part->GetParts())
            names += std::string(names.empty() ? "" : " ") + entry.first.c_str();
        return names;
    }
    ref_ptr<XmlNode> Element(const char* name)
    {
        return ref_ptr<XmlNode>(doc->CreateNode(XML_NODE_ELEMENT, name));
    }
    ref_ptr<XmlNode> Child(XmlNode* element, const char* name)
    {
        // FirstChild works on a node handed to it, hence the empty cursor. A null result means
        // there is no such child, which tests use to check that an element was not written.
        ref_ptr<XmlNode> cursor(doc->CreateNode(XML_NODE_NONE, nullptr));
        return element->FirstChild(cursor.get(), name) ? cursor : ref_ptr<XmlNode>();
    }
    ref_ptr<XmlNode> Save(CompoundVehiclePart* part)
    {
        // One test saves the same compound twice, so each save starts with the flag cleared.
        part->ResetSavedFlag();
        ref_ptr<XmlNode> element = Element("Object");
        part->SaveToXML(doc.get(), element.get());
        return element;
    }
    static void SetDurability(VehiclePart* part, float value)
    {
        // Changes the current value and not the maximum: with A set to 10, the compound's maximum
        // durability is still 40.
        AIParam v;
        v.SetFloat(value);
        part->SetPropertyById(PropertyIds::Durability, v);
    }

    MessageHost messages;
    ref_ptr<XmlDocument> doc;

private:
    ServerHost* m_previousHost = nullptr;
};

TEST_F(CompoundPartTest, SubPartsAreMadeAndAnnouncedInByteOrder)
{
    test::TestCompoundPart* compound = Compound();
    ASSERT_TRUE(compound);
    // Byte order puts capitals before small letters (0x41, 0x61, 0x62), and names differing just
    // in case are separate sub-parts.
    EXPECT_EQ("A a b", Names(compound));
    std::vector<std::string> announced;
    for (const MessageHost::Message& m : messages.messages)
        if (m.type == APPMSG_COMPOUND_PART_CREATED)
        {
            EXPECT_EQ(compound->GetId(), m.p1);
            EXPECT_EQ(0, m.others);
            announced.push_back(m.text);
        }
    EXPECT_EQ((std::vector<std::string>{"A", "a", "b"}), announced);
    for (const auto& entry : compound->GetParts())
    {
        VehiclePart* part = entry.second.Part;
        EXPECT_EQ(compound, part->GetCompoundPart());
        EXPECT_EQ(compound->GetId(), part->GetParentId());
        EXPECT_EQ(std::string(entry.first.c_str()), std::string(part->GetName().c_str()));
    }
    // Index is independent of the sorted position: A comes first by name yet has index 1, while b
    // comes last and has index 0.
    EXPECT_EQ(1, compound->GetParts().at(CStr("A")).Index);
    EXPECT_EQ(0, compound->GetParts().at(CStr("b")).Index);
    EXPECT_TRUE(compound->GetChildren().empty()) << "sub-parts are children by id only";
    // 10 + 5 + 5, whatever the compound's own mass.
    EXPECT_FLOAT_EQ(20, compound->GetMass());
}

TEST_F(CompoundPartTest, TheCompoundForwardsToItsSubParts)
{
    test::TestCompoundPart* compound = Compound();
    ASSERT_TRUE(compound);
    compound->SetBelong(7);
    for (const auto& entry : compound->GetParts())
        EXPECT_EQ(7, entry.second.Part->GetBelong());
    // Value: 300 × (10 + 10 + 10) / (20 + 10 + 10).
    SetDurability(compound->GetParts().at(CStr("A")).Part, 10);
    // The compound has no durability of its own here; it answers the sum of its sub-parts. A drops
    // from 20 to 10, and a and b hold 10 each, which gives 30.
    EXPECT_FLOAT_EQ(30, compound->GetDurability());
    EXPECT_FLOAT_EQ(40, compound->GetMaxDurability());
    EXPECT_EQ(225, compound->GetSchwarzFor(nullptr));
    // The queues are not processed before the check, so the entries can still be asked whether
    // they are removed.
    compound->Remove();
    for (const auto& entry : compound->GetParts())
        EXPECT_TRUE(entry.second.Part->IsRemoved());
}

TEST_F(CompoundPartTest, ASubPartThatWentIsNoLongerReached)
{
    test::TestCompoundPart* compound = Compound();
    ASSERT_TRUE(compound);
    compound->GetParts().at(CStr("a")).Part->Remove();
    // Remove alone marks the sub-part; processing the queues takes it out of the container. From
    // here its Part pointer must not be followed, and the sums lose its share: mass 20 - 5 = 15,
    // maximum durability 40 - 10 = 30.
    level->world.container->ProcessQueues();
    EXPECT_FLOAT_EQ(15, compound->GetMass());
    EXPECT_FLOAT_EQ(30, compound->GetMaxDurability());
    compound->SetBelong(3);
    EXPECT_EQ(3, compound->GetParts().at(CStr("A")).Part->GetBelong());
    // Mode 1 makes the save list the lost sub-part too, as present "no". The mode returns to 0
    // before the first ASSERT, which could leave the test early.
    level->world.container->SetRuntimeMode(1);
    ref_ptr<XmlNode> saved = Save(compound);
    level->world.container->SetRuntimeMode(0);
    ref_ptr<XmlNode> parts = Child(saved.get(), "Parts");
    ASSERT_TRUE(parts);
    ASSERT_TRUE(Child(parts.get(), "a"));
    EXPECT_STREQ("no", Child(parts.get(), "a")->GetAttribute("present"));
}

TEST_F(CompoundPartTest, ALevelSaveWritesOnlySubPartsThatDifferFromTheirPrototype)
{
    // Made by a level load, the sub-parts are unnamed and in their
    // prototype's state.
    ref_ptr<XmlNode> bare = Element("Object");
    test::TestCompoundPart* compound = LoadCompound(bare.get());
    ASSERT_TRUE(compound);
    ref_ptr<XmlNode> untouched = Save(compound);
    ref_ptr<XmlNode> parts = Child(untouched.get(), "Parts");
    ASSERT_TRUE(parts) << "always written";
    EXPECT_FALSE(parts->HasContent());

    // 12 differs from the prototype's 20, so A alone earns an element in the next save; a and b
    // stay out because a level load can rebuild them.
    SetDurability(compound->GetParts().at(CStr("A")).Part, 12);
    ref_ptr<XmlNode> changed = Save(compound);
    parts = Child(changed.get(), "Parts");
    ASSERT_TRUE(parts);
    ref_ptr<XmlNode> a = Child(parts.get(), "A");
    ASSERT_TRUE(a);
    EXPECT_STREQ("yes", a->GetAttribute("present"));
    EXPECT_STREQ("1", a->GetAttribute("CompoundVehiclePartIndex"));
    EXPECT_FALSE(Child(parts.get(), "a"));
    EXPECT_FALSE(Child(parts.get(), "b"));

    // Loaded as a level: A from its element, the others from the prototype.
    test::TestCompoundPart* copy = LoadCompound(changed.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ("A a b", Names(copy));
    EXPECT_FLOAT_EQ(12, copy->GetParts().at(CStr("A")).Part->GetDurability().Value.value);
    EXPECT_FLOAT_EQ(10, copy->GetParts().at(CStr("a")).Part->GetDurability().Value.value);
    // A sub-part read from its own element is tied to the new compound, just like one made from
    // the prototype.
    EXPECT_EQ(copy, copy->GetParts().at(CStr("A")).Part->GetCompoundPart());
}

TEST_F(CompoundPartTest, AbsentAndMissingSubPartsOnLoad)
{
    // "present" "no" leaves that one out.
    ref_ptr<XmlNode> element = Element("Object");
    ref_ptr<XmlNode> parts = Element("Parts");
    ref_ptr<XmlNode> gone = Element("a");
    gone->SetAttribute("present", "no");
    parts->AppendChild(gone.get());
    element->AppendChild(parts.get());
    // Only a is mentioned in "Parts". A and b have no element, and in level mode that means "take
    // the prototype's", not "absent".
    test::TestCompoundPart* without = LoadCompound(element.get());
    ASSERT_TRUE(without);
    EXPECT_EQ("A b", Names(without));

    // No "Parts" at all: every sub-part from the prototype.
    ref_ptr<XmlNode> bare = Element("Object");
    test::TestCompoundPart* full = LoadCompound(bare.get());
    ASSERT_TRUE(full);
    EXPECT_EQ("A a b", Names(full));

    // A saved game holds every sub-part it had; one it lacks was not there.
    level->world.container->SetRuntimeMode(1);
    // The same bare element that gave three sub-parts in mode 0 gives none in mode 1. The compound
    // itself is still made.
    test::TestCompoundPart* saved = LoadCompound(bare.get());
    level->world.container->SetRuntimeMode(0);
    ASSERT_TRUE(saved);
    EXPECT_EQ("", Names(saved));
}

TEST_F(CompoundPartTest, AFullSaveWritesEverySubPartAndAnAbsentOneAsNo)
{
    test::TestCompoundPart* compound = Compound();
    ASSERT_TRUE(compound);
    ref_ptr<XmlNode> element = Element("Object");
    ref_ptr<XmlNode> parts = Element("Parts");
    ref_ptr<XmlNode> gone = Element("b");
    gone->SetAttribute("present", "no");
    parts->AppendChild(gone.get());
    element->AppendChild(parts.get());
    // Loaded in mode 0, so A and a come from the prototype and b is left out by its "no".
    test::TestCompoundPart* partial = LoadCompound(element.get());
    ASSERT_TRUE(partial);
    level->world.container->SetRuntimeMode(1);
    ref_ptr<XmlNode> saved = Save(partial);
    level->world.container->SetRuntimeMode(0);
    ref_ptr<XmlNode> written = Child(saved.get(), "Parts");
    ASSERT_TRUE(written);
    // A still equals its prototype, and a level save would skip it; the full save must write it,
    // since a load in mode 1 makes nothing that has no element.
    ASSERT_TRUE(Child(written.get(), "A"));
    EXPECT_STREQ("yes", Child(written.get(), "A")->GetAttribute("present"));
    // The compound was loaded without b, yet the save names it, so its absence is stated rather
    // than implied.
    ASSERT_TRUE(Child(written.get(), "b"));
    EXPECT_STREQ("no", Child(written.get(), "b")->GetAttribute("present"));
}

TEST_F(CompoundPartTest, InvalidNamesAndUnmadePartsAreRefused)
{
    const CompoundVehiclePartPrototypeInfo* misnamed =
        dynamic_cast<CompoundVehiclePartPrototypeInfo*>(level->prototypes.FindPrototypeInfo(CStr("misnamed")));
    ASSERT_TRUE(misnamed);
    // A sub-part with an invalid name is dropped from the description, and the valid one beside it
    // is kept.
    ASSERT_EQ(1u, misnamed->m_partsDescription.size());
    EXPECT_EQ(1u, misnamed->m_partsDescription.count(CStr("good")));
    // Names become element names in a save, so they follow similar limits: a letter, an underscore
    // or a byte above 0x7F may come first, while digits and hyphens may not. A hyphen or a dot is
    // fine further on.
    for (const char* name : {"good", "_x", "a-b.c", "\xCC\xE0\xF8"})
        EXPECT_TRUE(CompoundVehiclePartPrototypeInfo::IsValidPartName(CStr(name))) << name;
    for (const char* name : {"", "two words", "9lives", "a<b", "-x"})
        EXPECT_FALSE(CompoundVehiclePartPrototypeInfo::IsValidPartName(CStr(name))) << name;

    // Both recorders must exist before the part is created, as the assertion and the log line are
    // raised during creation.
    test::AssertRecorder asserts;
    test::KernelLog log;
    test::TestCompoundPart* broken = CreatePart<test::TestCompoundPart>("broken_compound");
    ASSERT_TRUE(broken);
    EXPECT_TRUE(asserts.Saw("0"));
    EXPECT_TRUE(log.Contains("part name = x, part prototype id = -1, part prototype is NULL"));
    EXPECT_EQ("y", Names(broken)) << "no entry is kept for the part that was not made";
}

}  // namespace
