// The AI record's saved form and its debugging texts.
#include "AITestSupport.h"

#include "core/XmlTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

class AIXmlTest : public ::testing::Test
{
protected:
    // AIWorld's constructor clears the scripted answers, so the fixed ones are set here, after the
    // member world exists. ParamOne then answers 1 and ParamTwo 2 in each test that runs the
    // matrix. A matrix that does not load stops the test before a bad index is used.
    void SetUp() override
    {
        fixture = world.LoadFixture();
        ASSERT_NE(AI_NONE, fixture);
        test::Natives().Fix("ParamOne", 1);
        test::Natives().Fix("ParamTwo", 2);
    }

    // The cursor starts on the document and FirstChild moves it down to the "AI" element. The
    // outcome of that move is not looked at here; LoadText checks the node with IsNull before
    // reading from it.
    static ref_ptr<XmlNode> Root(XmlDocument* doc)
    {
        ref_ptr<XmlNode> root = test::Cursor(doc);
        doc->FirstChild(root.get(), "AI");
        return root;
    }
    // The record saved into an "AI" element, as the text of its document.
    static std::string SaveText(const AI& ai)
    {
        ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_ELEMENT, "AI"));
        doc->AppendChild(root.get());
        EXPECT_TRUE(ai.SaveToXml(doc.get(), root.get()));
        return test::Save(doc.get());
    }
    // A failed ASSERT leaves this helper but not the test that called it, so the caller goes on
    // with whatever the record held before.
    static void LoadText(AI& ai, const std::string& text)
    {
        ref_ptr<XmlDocument> doc = test::Parse(text);
        ref_ptr<XmlNode> root = Root(doc.get());
        ASSERT_FALSE(root->IsNull());
        ASSERT_TRUE(ai.LoadFromXml(doc.get(), root.get()));
    }
    // The root's "StateStack2Changed", "CommandProcessed",
    // "CommandStackOpen" and "CurCommand" ("-" when missing).
    static Texts Flags(const std::string& text)
    {
        ref_ptr<XmlDocument> doc = test::Parse(text);
        ref_ptr<XmlNode> root = Root(doc.get());
        Texts out;
        for (const char* name : {"StateStack2Changed", "CommandProcessed", "CommandStackOpen", "CurCommand"})
        {
            // A missing attribute comes back as a null pointer, and "-" keeps it apart from a flag
            // that was written as "0".
            const char* value = root->GetAttribute(name);
            out.push_back(value ? value : "-");
        }
        return out;
    }
    static AIParam Id(int id)
    {
        AIParam value;
        value.SetId(id);
        return value;
    }
    // The sizes are asserted before the elements are indexed, since a shorter second stack would
    // otherwise be read past its end.
    static void ExpectSameStack(const AI::StateStack& a, const AI::StateStack& b)
    {
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
        {
            EXPECT_EQ(a[i].stateNum, b[i].stateNum);
            ASSERT_EQ(a[i].params.size(), b[i].params.size());
            for (size_t p = 0; p < a[i].params.size(); ++p)
                EXPECT_TRUE(a[i].params[p] == b[i].params[p]) << i << "/" << p;
        }
    }

    // Members are destroyed in reverse order, so standing first keeps the manager alive until the
    // owner's record, which was given one of its matrices, is gone.
    test::AIWorld world;
    test::AIOwner owner;
    int fixture = AI_NONE;
};

TEST_F(AIXmlTest, APopulatedRecordComesBackButForItsMessages)
{
    AI& ai = owner.ai;
    ai.SetDecisionMatrix(fixture);
    ai.AIAction(&owner);
    ai.OpenStack();
    AIParam where;
    where.SetVector(CVector(1.5f, 2, -3));
    ai.SetCommand(1, Id(12), where);
    ai.SetCommand(0);
    ai.AIAction(&owner);  // S1: the chain, with Attack's sublevel
    ai.AddCommand(2, Id(7));
    AIParam text;
    // Text outside ASCII, so the comparison also covers how a string parameter is encoded on its
    // way through the document.
    text.SetString(CStr("налево"));
    ai.SetState1Param(1, text);
    ai.SetState2Param(0, where);
    AICommand message;
    message.num = 3;
    // Both message lists are filled before saving. With empty lists the later check that no
    // "Message" element was written would prove nothing.
    ai.PushMessage1(message);
    ai.PushMessage2(message);
    // The counts behind the round trip: two SetCommand calls on the open stack and one AddCommand
    // give 3 commands, the chain Attack, Move, Idle gives 3 states on stack 2, and Attack's
    // sublevel gives 1 on stack 1.
    ASSERT_EQ(3u, ai.GetCommands().size());
    ASSERT_EQ(3u, ai.GetStateStack2().size());
    ASSERT_EQ(1u, ai.GetStateStack1().size());

    std::string saved = SaveText(ai);
    EXPECT_EQ((Texts{"0", "0", "1", "0"}), Flags(saved));
    EXPECT_EQ(std::string::npos, saved.find("Message"));
    AI back;
    LoadText(back, saved);
    EXPECT_EQ(ai.GetCurCommandIndex(), back.GetCurCommandIndex());
    EXPECT_EQ(ai.IsCommandProcessed(), back.IsCommandProcessed());
    EXPECT_TRUE(back.IsCommandStackOpen());
    ASSERT_EQ(3u, back.GetCommands().size());
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(ai.GetCommands()[i] == back.GetCommands()[i]) << i;
        EXPECT_EQ(ai.GetCommands()[i].remove, back.GetCommands()[i].remove) << i;
    }
    ExpectSameStack(ai.GetStateStack2(), back.GetStateStack2());
    ExpectSameStack(ai.GetStateStack1(), back.GetStateStack1());
    EXPECT_TRUE(back.GetMessages1().empty());
    EXPECT_TRUE(back.GetMessages2().empty());
    // The matrix is not part of the saved form, so a record that was loaded needs
    // SetDecisionMatrix before it can act on its states.
    EXPECT_EQ(nullptr, back.GetDecisionMatrix());
    // The saved text of what was read is the saved text of the original.
    EXPECT_EQ(saved, SaveText(back));
}

TEST_F(AIXmlTest, AnEmptyRecordWritesItsIndexAndNoChildren)
{
    AI ai;
    std::string saved = SaveText(ai);
    // The flags are written as "0" even for an empty record; an attribute left out would show here
    // as "-".
    EXPECT_EQ((Texts{"0", "0", "0", "0"}), Flags(saved));
    EXPECT_EQ(std::string::npos, saved.find("Command_")) << saved;
    AI back;
    LoadText(back, saved);
    EXPECT_EQ(0, back.GetCurCommandIndex());
    EXPECT_TRUE(back.GetCommands().empty());
    EXPECT_EQ(saved, SaveText(back));
}

TEST_F(AIXmlTest, ListsStopAtTheFirstMissingNumberAndTheIndexIsClamped)
{
    struct Case
    {
        const char* text;
        size_t commands;
        int current;
    };
    // An index equal to the number of commands is allowed: 2 stays with two commands, while 5 with
    // two commands and -4 become 0. An empty list still keeps 1 but turns 2 into 0. In the first
    // row the missing Command_2 ends the list, so Command_3 is not read and two commands remain.
    const Case cases[] = {
        {"<AI CurCommand=\"1\"><Command_0 Num=\"1\"/><Command_1 Num=\"2\"/><Command_3 Num=\"3\"/></AI>", 2, 1},
        {"<AI CurCommand=\"5\"><Command_0 Num=\"1\"/><Command_1 Num=\"2\"/></AI>", 2, 0},
        {"<AI CurCommand=\"-4\"><Command_0 Num=\"1\"/></AI>", 1, 0},
        {"<AI CurCommand=\"0\"/>", 0, 0},
        {"<AI><Command_1 Num=\"1\"/></AI>", 0, 0},
        // Where a record stands once it has run its commands, before and
        // after the next step empties the list: kept, so a loaded game
        // saves what it read.
        {"<AI CurCommand=\"2\"><Command_0 Num=\"1\"/><Command_1 Num=\"2\"/></AI>", 2, 2},
        {"<AI CurCommand=\"1\"/>", 0, 1},
        {"<AI CurCommand=\"2\"/>", 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        AI ai;
        LoadText(ai, c.text);
        EXPECT_EQ(c.commands, ai.GetCommands().size());
        EXPECT_EQ(c.current, ai.GetCurCommandIndex());
    }
}

TEST_F(AIXmlTest, FlagsAreTrueOnlyWhenPresentAndNotZero)
{
    AI ai;
    // Opened before the load, so the test shows that a missing attribute sets the flag to false
    // instead of leaving the old value.
    ai.OpenStack();
    LoadText(ai, "<AI/>");
    EXPECT_FALSE(ai.IsCommandStackOpen());
    EXPECT_FALSE(ai.IsCommandProcessed());
    EXPECT_FALSE(ai.IsStateStack2Changed());
    AI set;
    LoadText(set, "<AI StateStack2Changed=\"2\" CommandProcessed=\"1\" CommandStackOpen=\"0\"/>");
    EXPECT_TRUE(set.IsStateStack2Changed());
    EXPECT_TRUE(set.IsCommandProcessed());
    EXPECT_FALSE(set.IsCommandStackOpen());
}

TEST_F(AIXmlTest, ElementsWithoutNumbersAndMessagesAreRead)
{
    AI ai;
    // Param_1 is missing, so the list of parameters ends after Param_0 and Param_2 is ignored. A
    // missing "Num" or "StateNum" reads as AI_NONE. Message elements are accepted on loading
    // although saving a record does not write them.
    LoadText(ai, "<AI><Command_0><Param_0 GAIParam_Type=\"AIPARAM_ID\" GAIParam_Value=\"3\"/>"
                 "<Param_2 GAIParam_Type=\"AIPARAM_ID\" GAIParam_Value=\"4\"/></Command_0>"
                 "<Message1Element_0 Num=\"2\" Remove=\"1\"/><Message2Element_0 Num=\"5\"/>"
                 "<Stack2Element_0/></AI>");
    ASSERT_EQ(1u, ai.GetCommands().size());
    EXPECT_EQ(AI_NONE, ai.GetCommands()[0].num);
    EXPECT_FALSE(ai.GetCommands()[0].remove);
    EXPECT_EQ(1u, ai.GetCommands()[0].params.size());
    ASSERT_EQ(1u, ai.GetMessages1().size());
    EXPECT_TRUE(ai.GetMessages1()[0].remove);
    EXPECT_EQ(5, ai.GetMessages2()[0].num);
    EXPECT_EQ(AI_NONE, ai.GetTopState2());
}

TEST_F(AIXmlTest, TheStateTextNamesCommandsAndStates)
{
    AI ai;
    ai.SetDecisionMatrix(fixture);
    LoadText(ai, "<AI CurCommand=\"1\"><Command_0 Num=\"0\"><Param_0 GAIParam_Type=\"AIPARAM_ID\" "
                 "GAIParam_Value=\"42\"/><Param_1 GAIParam_Type=\"AIPARAM_FLOAT\" GAIParam_Value=\"0.5\"/>"
                 "</Command_0><Command_1 Num=\"1\"/><Command_2 Num=\"7\"/><Command_3 Num=\"17\"/>"
                 "<Command_4 Num=\"20\"/><Stack2Element_0 StateNum=\"0\"/><Stack2Element_1 StateNum=\"2\">"
                 "<Param_0 GAIParam_Type=\"AIPARAM_ID\" GAIParam_Value=\"5\"/></Stack2Element_1>"
                 "<Stack1Element_0 StateNum=\"1\"/><Stack1Element_1 StateNum=\"9\"/></AI>");
    // The current command, index 1, stands in brackets, and numbers without a signal get a text of
    // their own. Both stacks are written from the top down, so Attack comes before Idle. Stack 1
    // takes its names from the sublevel of Attack, the top of stack 2: 1 is SubWork, while 9 has
    // no state and gives the warning without a parameter list or separator.
    EXPECT_STREQ("NCP command = go( 42,0.500 ) | [fight] | S7 range out | loop | UNKNOWN S20 | "
                 "State2 = Attack( 5 ) | Idle(  ) |  State1 = Warning: bad index 9SubWork(  ) | ",
                 ai.GetStateText().c_str());
    test::KernelLog log;
    ai.Dump();
    // The dump writes the two state stacks but leaves out the command list that GetStateText puts
    // in front.
    EXPECT_EQ((Texts{"AIDump: State2 = Attack( 5 ) | Idle(  ) |  State1 = Warning: bad index 9SubWork(  ) | "}),
              test::LogMessages(log));

    // Without a sublevel stack 1 is shown by numbers.
    AI plain;
    plain.SetDecisionMatrix(fixture);
    LoadText(plain, "<AI CommandProcessed=\"1\"><Stack2Element_0 StateNum=\"1\"/>"
                    "<Stack1Element_0 StateNum=\"4\"/></AI>");
    // "NCP" is missing because CommandProcessed is 1 here; the empty record below has the flag at
    // 0 and shows the word alone.
    EXPECT_STREQ("State2 = Move(  ) | Warning: 4(  ) | ", plain.GetStateText().c_str());
    AI none;
    EXPECT_STREQ("NCP ", none.GetStateText().c_str());
}

}  // namespace
