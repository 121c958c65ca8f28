// The npc: its properties and object XML, the dynamic-quest questions a
// barman answers for his town, the current npc's kernel name and the
// script methods.
#include "DynamicQuestTestSupport.h"

#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/PropertyIds.h"
#include "core/Xml.h"
#include "core/XmlFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Fixture that puts the quest level's object helpers together with the npc and XML set-up the
// tests share.
class NpcTest : public ::testing::Test, public test::QuestLevel
{
protected:
    // With the default parent of -1 the npc is given no owner. The kind is set after creation and
    // only if creation succeeded, so a caller may get null and has to check it where that matters.
    Npc* NewNpc(int parentId = -1, int type = NPC_CLIENT)
    {
        Npc* npc = Get<Npc>(Create("NPC", "", parentId));
        if (npc)
            npc->SetType(type);
        return npc;
    }
    // Uses EXPECT because ASSERT needs a function returning void. A failed read is reported and
    // the test goes on. The text is copied into a std::string, so it outlives the local AIParam.
    std::string Value(Npc* npc, int id)
    {
        AIParam value;
        EXPECT_TRUE(npc->GetPropertyValueById(id, value));
        return value.ToString().c_str();
    }
    // The element is attached to the document before it is returned, and the returned reference
    // keeps it held while a test reads its attributes.
    ref_ptr<XmlNode> Element(XmlDocument* doc)
    {
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
        doc->AppendChild(element.get());
        return element;
    }
};

TEST_F(NpcTest, PropertiesReadBackAsTheyWereSet)
{
    struct Case
    {
        int id;
        const char* set;
        const char* read;
    } cases[] = {
        {PropertyIds::ModelName, "mask7", "mask7"},
        {PropertyIds::skin, "3", "3"},
        {PropertyIds::cfg, "2", "2"},
        {PropertyIds::helloReplyNames, "hello_1 hello_2", "hello_1 hello_2"},
        {PropertyIds::NpcType, "BARMAN", "BARMAN"},
        {PropertyIds::NpcType, "barman", "CLIENT"},
        {PropertyIds::NpcType, "CLIENT", "CLIENT"},
    };
    for (const Case& c : cases)
    {
        // A fresh npc for each row keeps an earlier row's value from passing for this one's.
        Npc* npc = NewNpc();
        // Setting an unknown kind still succeeds: "barman" returns true here and then reads back
        // as CLIENT.
        ASSERT_TRUE(npc->SetPropertyById(c.id, test::QuestText(c.set))) << c.set;
        EXPECT_EQ(c.read, Value(npc, c.id)) << c.set;
    }
    Npc* npc = NewNpc();
    npc->SetPropertyById(PropertyIds::helloReplyNames, test::QuestText("hello_1 hello_2"));
    // The one string is split at the space, giving two reply names in the order written.
    ASSERT_EQ(2u, npc->GetHelloReplyNames().size());
    EXPECT_EQ(std::string("hello_2"), npc->GetHelloReplyNames()[1].c_str());
    npc->SetPropertyById(PropertyIds::NpcType, test::QuestText("BARMAN"));
    EXPECT_EQ(NPC_BARMAN, npc->GetType());
    // The npc is a BARMAN at this point, so this shows that an unknown name resets the kind to
    // CLIENT. The table row above starts from a CLIENT and could not tell a reset from a value
    // left alone.
    npc->SetPropertyById(PropertyIds::NpcType, test::QuestText("barman"));
    EXPECT_EQ(NPC_CLIENT, npc->GetType());
}

TEST_F(NpcTest, ObjectXmlWritesTheChangedPropertiesAndAlwaysTheSpokenCount)
{
    Npc* plain = NewNpc();
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element = Element(doc.get());
    ASSERT_TRUE(plain->SaveToXML(doc.get(), element.get()));
    // Values equal to their defaults leave no attribute. NewNpc has called SetType with
    // NPC_CLIENT, and that does not count as a change either. The spoken count is written even at
    // 0.
    for (const char* name : {"ModelName", "skin", "cfg", "helloReplyNames", "NpcType"})
        EXPECT_EQ(nullptr, element->GetAttribute(name)) << name;
    EXPECT_STREQ("0", element->GetAttribute("SpokenCount"));

    Npc* npc = NewNpc();
    npc->SetPropertyById(PropertyIds::skin, test::QuestText("4"));
    npc->SetPropertyById(PropertyIds::helloReplyNames, test::QuestText("hi there"));
    npc->SetPropertyById(PropertyIds::NpcType, test::QuestText("BARMAN"));
    npc->SetSpokenCount(5);
    ref_ptr<XmlDocument> saved(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> written = Element(saved.get());
    ASSERT_TRUE(npc->SaveToXML(saved.get(), written.get()));
    EXPECT_STREQ("4", written->GetAttribute("skin"));
    EXPECT_STREQ("hi there", written->GetAttribute("helloReplyNames"));
    EXPECT_STREQ("BARMAN", written->GetAttribute("NpcType"));
    EXPECT_STREQ("5", written->GetAttribute("SpokenCount"));
    // The copy starts as a CLIENT, so the BARMAN kind checked below can only have come from the
    // saved element.
    Npc* copy = NewNpc();
    ASSERT_TRUE(copy->LoadFromXML(saved.get(), written.get()));
    EXPECT_EQ(4, copy->GetSkin());
    EXPECT_EQ(2u, copy->GetHelloReplyNames().size());
    EXPECT_EQ(NPC_BARMAN, copy->GetType());
    EXPECT_EQ(5, copy->GetSpokenCount());
}

TEST_F(NpcTest, AModelNameFromTheGlobalPropertyIsWritten)
{
    const CStr previous = g_GlobalProperties.m_barmenModelName;
    g_GlobalProperties.m_barmenModelName = CStr("mask9");
    Npc* npc = NewNpc();
    // The global is shared with other tests, so it is put back at once. The npc still answers
    // "mask9" afterwards, which shows that the name is taken at creation and not looked up on each
    // call.
    g_GlobalProperties.m_barmenModelName = previous;
    EXPECT_EQ(std::string("mask9"), npc->GetModelName().c_str());
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element = Element(doc.get());
    // The name was never set on this npc through a property, yet it is saved.
    ASSERT_TRUE(npc->SaveToXML(doc.get(), element.get()));
    EXPECT_STREQ("mask9", element->GetAttribute("ModelName"));
}

TEST_F(NpcTest, ABarmanAnswersForTheQuestsOfTheNearestTown)
{
    MakeDriver(1000, 500);
    QuestCar* bandit = MakeCar("Bandit", kEnemyBelong, 300, CVector(0, 0, 0));
    struct Case
    {
        const char* what;
        int type;
        bool inTown;
        int questStatus;        // of the town's one destroy quest; -1 none
        bool onlyAHuntWhileTaken;  // the town hires only a hunt; the player runs another
        bool hasQuests, hasNotTaken;
    } cases[] = {
        {"client, open quest", NPC_CLIENT, true, DQ_NOT_TAKEN, false, false, false},
        {"barman, open quest", NPC_BARMAN, true, DQ_NOT_TAKEN, false, true, true},
        {"barman, running quest only", NPC_BARMAN, true, DQ_PROCESSING, false, true, false},
        {"barman, no quests", NPC_BARMAN, true, -1, false, false, false},
        {"barman, hunt hidden", NPC_BARMAN, true, -1, true, false, false},
        {"barman outside a town", NPC_BARMAN, false, DQ_NOT_TAKEN, false, false, false},
    };
    for (const Case& c : cases)
    {
        // Each case has its own two towns, so open quests left by earlier cases belong to other
        // towns and do not affect the answers.
        QuestTown* town = MakeTown("", kFriendBelong);
        QuestTown* other = MakeTown("", kFriendBelong);
        // A status of -1 creates no quest. Otherwise the code is turned into its name, since the
        // property is set from text: DQ_PROCESSING goes in as "PROCESSING".
        if (c.questStatus >= 0)
        {
            DynamicQuest* quest = NewQuest<DynamicQuest>(DYNAMIC_QUEST_DESTROY, bandit, town);
            quest->SetPropertyById(PropertyIds::status, test::QuestText(DynamicQuest::GetStatusName(c.questStatus).c_str()));
        }
        if (c.onlyAHuntWhileTaken)
        {
            // This town's own hunt is left as created while the hunt hired by the other town is
            // set running. Both answers are then expected to be false: an open hunt is not offered
            // while the player is on another.
            NewQuest<DynamicQuest>(DYNAMIC_QUEST_HUNT, bandit, town);
            NewQuest<DynamicQuest>(DYNAMIC_QUEST_HUNT, bandit, other)->SetStatus(DQ_PROCESSING);
            Frame();
            // Confirms the premise of the case; without a taken hunt the answers below would say
            // nothing about hiding.
            ASSERT_TRUE(ThePlayer()->IsHuntQuestTaken());
        }
        // The npc reaches its town through its parents, npc to bar to town. With -1 the bar has no
        // town above it, so the barman answers false although the town exists and has an open
        // quest.
        Bar* bar = Get<Bar>(Create("emptyBar", "", c.inTown ? town->GetId() : -1));
        ASSERT_NE(nullptr, bar) << c.what;
        Npc* npc = NewNpc(bar->GetId(), c.type);
        ASSERT_NE(nullptr, npc) << c.what;
        EXPECT_EQ(c.hasQuests, npc->HasDynamicQuests()) << c.what;
        EXPECT_EQ(c.hasNotTaken, npc->HasNotTakenDynamicQuests()) << c.what;
        // Each case starts with no hunt taken.
        for (int id : theObjects->GetAllObjectIds())
            if (DynamicQuestHunt* hunt = Get<DynamicQuestHunt>(id))
                hunt->SetStatus(DQ_FORGOTTEN);
        Frame();
    }
}

TEST_F(NpcTest, TheCurrentNpcIsTheKernelsNamedObjectWhileItLasts)
{
    Npc* npc = NewNpc();
    Npc::SetCurrentNpc(npc);
    EXPECT_EQ(npc, Npc::GetCurrentNpc());
    EXPECT_EQ(npc, g_Kernel->FindObject(CStr("g_CurrentNpc")));
    Npc::SetCurrentNpc(nullptr);
    EXPECT_EQ(nullptr, Npc::GetCurrentNpc());
    EXPECT_EQ(nullptr, g_Kernel->FindObject(CStr("g_CurrentNpc")));
    // An npc that goes while current takes the name with it.
    Npc* leaving = NewNpc();
    Npc::SetCurrentNpc(leaving);
    leaving->Remove();
    // The removal is carried through when the queues are processed, so the name is checked only
    // after that. The pointer must not be used from here on.
    theObjects->ProcessQueues();
    EXPECT_EQ(nullptr, Npc::GetCurrentNpc());
    EXPECT_EQ(nullptr, g_Kernel->FindObject(CStr("g_CurrentNpc")));
}

TEST_F(NpcTest, ScriptsReadAndSetTheSpokenCountAndAskForQuests)
{
    MakeDriver(1000, 500);
    QuestTown* town = MakeTown("Bree", kFriendBelong);
    NewQuest<DynamicQuest>(DYNAMIC_QUEST_REACH, MakeTown("Rivendell", kFriendBelong), town);
    Bar* bar = Get<Bar>(Create("emptyBar", "Pony", town->GetId()));
    Npc* npc = NewNpc(bar->GetId(), NPC_BARMAN);
    // The script has no other handle on this npc; it finds it by the global name, so this has to
    // come before the run.
    Npc::SetCurrentNpc(npc);
    // A result of 0 means that the chunk ran without error. The values come back as one string in
    // a script global, and tostring is needed because joining a nil with .. is an error in Lua. A
    // false answer would show up as "nil" in that string.
    ASSERT_EQ(0, test::LogicLevel::Run("local n = GET_GLOBAL_OBJECT('g_CurrentNpc')\n"
                                       "local before = n:GetSpokenCount()\n"
                                       "n:SetSpokenCount(3)\n"
                                       "npcResult = tostring(before) .. ' ' .. tostring(n:GetSpokenCount()) .. ' ' .. "
                                       "tostring(n:HasDynamicQuests()) .. ' ' .. "
                                       "tostring(n:HasNotTakenDynamicQuests())"));
    // Script booleans are 1 and nil.
    EXPECT_EQ("0 3 1 1", test::LogicLevel::Global("npcResult"));
    // Read from the C++ side to show that the script changed this very object.
    EXPECT_EQ(3, npc->GetSpokenCount());
}

}  // namespace
