// The render passes, the outline pass, a node under a caller's matrix and
// the debug label: the calls the servers, the host and the device get.
#include "VisibleTestSupport.h"

#include "core/Client.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/SgDecalsNode.h"
#include "scene/SgGameUnitNode.h"
#include "scene/SgLinesNode.h"
#include "scene/SgParticlesNode.h"
#include "scene/SgPointLightSourceNode.h"
#include "scene/SgProjectorNode.h"
#include "scene/SgSoundSourceNode.h"
#include "scene/SgSpriteNode.h"
#include "scene/SgStaticModelNode.h"

#include <algorithm>
#include <memory>

namespace {

// Records what the scene graph asks of servers, nodes, host and device in the render passes, and
// compares it with literal lines. Servers and nodes write into one PassLog, which keeps the order
// between a server's brackets and a node's Render; device calls and host text go to logs of their
// own. Most cases fill the draw lists by hand through List and Near, while one runs the real
// gathering and then destroys nodes. Timer, switches and server host are reached through globals,
// so the fixture puts them back when it ends.
typedef std::vector<std::string> Lines;

// Every call of the servers and of the nodes' Render, in one order.
struct PassLog
{
    Lines lines;
};

// Stands in for a resource server and writes one line per call: the tag, the form of the call,
// then its details. A batch with kind 0 and flags 0, 1, 1 reads "part nodes po k0 011".
class PassServer : public test::FakeServer
{
public:
    PassServer(const char* t, PassLog* l) : tag(t), log(l) {}
    void RenderItem(int id, void*) override { log->lines.push_back(tag + " " + std::to_string(id)); }
    int RenderNodes(SgNode** nodes, int count, NodePassParams pass) override
    {
        std::string line = tag + " nodes";
        for (int i = 0; i < count; ++i)
            line += std::string(" ") + nodes[i]->GetName().c_str();
        line += " k" + std::to_string(pass.kind) + " " + std::to_string(pass.flags[0]) +
                std::to_string(pass.flags[1]) + std::to_string(pass.flags[2]);
        log->lines.push_back(line);
        // Reports the whole batch as drawn.
        return count;
    }
    void RenderNodeList(SgNode** nodes, int count) override
    {
        std::string line = tag + " list";
        for (int i = 0; i < count; ++i)
            line += std::string(" ") + nodes[i]->GetName().c_str();
        log->lines.push_back(line);
    }

    std::string tag;
    PassLog* log;
};

// A node that draws through the server it is given and records its Render.
class PassNode : public SgNode
{
public:
    // The server is borrowed and may be null; the tests use null for a node that cannot be drawn.
    PassNode(const char* name, ResourceServer* s, PassLog* l) : server(s), log(l) { SetName(name); }
    ResourceServer* GetServer() override { return server; }
    bool Render(int flags, const CMatrix&, float delta, float time) override
    {
        // Delta and time are cut to whole numbers to keep the lines exact. The matrix is left out
        // here; tests that care about it read the device's log.
        log->lines.push_back(std::string(GetName().c_str()) + " render " + std::to_string(flags) + " " +
                             std::to_string(static_cast<int>(delta)) + " " + std::to_string(static_cast<int>(time)));
        return true;
    }

    ResourceServer* server;
    PassLog* log;
};

class PassHost : public test::FakeHost
{
public:
    void SelectUIFont(const CStr& face, float height, int style, int codePage) override
    {
        calls.push_back(std::string("font ") + face.c_str() + " " + std::to_string(static_cast<int>(height)) + " " +
                        std::to_string(style) + " " + std::to_string(codePage));
    }
    int DrawDebugText(float x, float y, uint32_t colour, const CStr& text, int flags, int font) override
    {
        // The position is kept apart from the text line so that it can be compared as floats, with
        // a tolerance.
        textX = x;
        textY = y;
        calls.push_back(std::string("text ") + std::to_string(colour) + " " + text.c_str() + " " +
                        std::to_string(flags) + " " + std::to_string(font));
        return 1;
    }
    int GetCodePage() override { return 1252; }

    Lines calls;
    float textX = 0, textY = 0;
};

class PassesTest : public test::VisibleTest
{
protected:
    PassesTest()
        : animated("anim", &log), particles("part", &log), statics("static", &log), other("other", &log)
    {
        // This host replaces the one from the base fixture but shares its world, so the scene set
        // up there stays in use.
        passHost.world = &world;
        passHost.servers.animatedModels = &animated;
        passHost.servers.particles = &particles;
        passHost.servers.staticModels = &statics;
        SetServerHost(&passHost);
        Timer* timer = g_Kernel->GetTimer();
        // The timer belongs to the kernel and outlives the fixture, so its delta is saved for the
        // destructor. The 33 and the 5000 below turn up in each "render 0 33 5000" line.
        m_savedDelta = timer->m_frameDelta;
        timer->m_frameDelta = 33;
        SetTime(5000);
    }
    ~PassesTest() override
    {
        // Undone newest first. A variable switched twice has two entries, and only the older one
        // holds the value from before the test, so it must be applied last.
        for (auto it = m_switches.rbegin(); it != m_switches.rend(); ++it)
            (g_Kernel->GetClient()->*(it->first)).SetBool(it->second, true);
        g_Kernel->GetTimer()->m_frameDelta = m_savedDelta;
        nodes.clear();
        // passHost is a member and is gone by the time the base destructor runs, so the base's own
        // host has to be back in place before that.
        SetServerHost(&host);
    }

    void Switch(ConsoleVar Client::*var, bool on)
    {
        ConsoleVar& v = g_Kernel->GetClient()->*var;
        // Saves the value the variable has now, not its default, which is why the destructor's
        // order matters.
        m_switches.emplace_back(var, v.GetBool());
        v.SetBool(on, true);
    }
    // Puts a new node of the server into the draw list of the class.
    PassNode* List(const rtClass* record, const char* name, ResourceServer* server)
    {
        nodes.emplace_back(new PassNode(name, server, &log));
        int id = record->m_classId;
        // All draw lists share one flat array, with kDrawListCapacity slots for each class id. A
        // class with two nodes listed puts its next one at id × capacity + 2. Keep a class below
        // the capacity, or its nodes run into the next class's slots.
        const int slot = id * SceneGraph::kDrawListCapacity + scene->m_drawCounts[id]++;
        scene->m_drawLists[static_cast<size_t>(slot)] = nodes.back().get();
        return nodes.back().get();
    }
    void Near(const char* name)
    {
        nodes.emplace_back(new PassNode(name, &animated, &log));
        // Near nodes have a list and a count of their own, apart from the class lists, and here
        // they share the animated server.
        scene->m_nearNodes[static_cast<size_t>(scene->m_nearCount++)] = nodes.back().get();
    }
    // One node in every class list of pass 0, 1 and 3.
    void FillAllClasses()
    {
        List(SgStaticModelNode::GetStaticClass(), "st", &statics);
        List(SgSpriteNode::GetStaticClass(), "sp", &other);
        List(SgLinesNode::GetStaticClass(), "li", &other);
        List(SgParticlesOpaqueNode::GetStaticClass(), "po", &particles);
        List(SgGameUnitNode::GetStaticClass(), "gu", &animated);
        List(SgAnimatedModelNode::GetStaticClass(), "am", &animated);
        List(SgDecalsNode::GetStaticClass(), "de", &other);
        List(SgSoundSourceNode::GetStaticClass(), "so", &other);
        List(SgParticlesNode::GetStaticClass(), "pa", &particles);
        List(SgProjectorNode::GetStaticClass(), "pr", &other);
        List(SgPointLightSourceNode::GetStaticClass(), "pl", &other);
    }
    static Lines Bracketed(const std::string& tag, const std::string& node)
    {
        // The first -2 and -3 come once for the class, before its nodes. Each node then gets a
        // pair of its own around its Render, so this line set fits a class with exactly one node.
        return {tag + " -2", tag + " -3", tag + " -2", node + " render 0 33 5000", tag + " -3"};
    }
    static Lines Join(std::initializer_list<Lines> parts)
    {
        Lines all;
        for (const Lines& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    }

    PassLog log;
    PassServer animated, particles, statics, other;
    PassHost passHost;
    std::vector<std::unique_ptr<PassNode>> nodes;
    std::vector<std::pair<ConsoleVar Client::*, bool>> m_switches;
    uint32_t m_savedDelta = 0;
};

TEST_F(PassesTest, PassZeroDrawsItsClassesInOrderUnderEachSwitch)
{
    FillAllClasses();
    Lines statics0 = Bracketed("static", "st");
    // The effects switch covers sprites, lines and opaque particles. Only the particles go to
    // their server as a batch; the others are drawn node by node.
    Lines effects0 = Join({Bracketed("other", "sp"), Bracketed("other", "li"), {"part nodes po k0 011"}});
    Lines dynamics0 = Join({{"anim nodes gu k0 011", "anim nodes am k0 011"}, Bracketed("other", "de")});
    Lines sounds0 = Bracketed("other", "so");
    // Each case turns one switch off and drops that group alone, leaving the order of the rest
    // unchanged. A null pointer matches no variable, so all four stay on.
    struct Case
    {
        ConsoleVar Client::*off;
        Lines expected;
    } cases[] = {
        {nullptr, Join({statics0, effects0, dynamics0, sounds0})},
        {&Client::ssRender, Join({effects0, dynamics0, sounds0})},
        {&Client::esRender, Join({statics0, dynamics0, sounds0})},
        {&Client::dsRender, Join({statics0, effects0, sounds0})},
        {&Client::snd_Enable, Join({statics0, effects0, dynamics0})},
    };
    for (const Case& c : cases)
    {
        // All four switches are written in every round, which also undoes the one turned off in
        // the round before.
        for (ConsoleVar Client::*var : {&Client::ssRender, &Client::esRender, &Client::dsRender, &Client::snd_Enable})
            Switch(var, var != c.off);
        log.lines.clear();
        // Rendering leaves the draw lists as they are, so filling them once serves all the cases.
        scene->Render(0);
        EXPECT_EQ(c.expected, log.lines);
        EXPECT_TRUE(passHost.device.OpenStacks().empty());
    }
}

TEST_F(PassesTest, PassOneHandsTheNearListToTheAnimatedModelsEvenWithEffectsOff)
{
    FillAllClasses();
    // The near list is passed on in the order it was filled.
    Near("n1");
    Near("n2");
    Switch(&Client::esRender, true);
    scene->Render(1);
    EXPECT_EQ(Join({{"anim list n1 n2", "part nodes pa k0 011"}, Bracketed("other", "pr"), Bracketed("other", "pl")}),
              log.lines);

    // The effects switch removes the particles, projectors and point lights from this pass but has
    // no say over the near list.
    Switch(&Client::esRender, false);
    log.lines.clear();
    scene->Render(1);
    EXPECT_EQ(Lines{"anim list n1 n2"}, log.lines);
}

TEST_F(PassesTest, PassThreeDrawsTheReflectedModels)
{
    FillAllClasses();
    for (ConsoleVar Client::*var : {&Client::ssRender, &Client::dsRender})
        Switch(var, true);
    scene->Render(3);
    // Pass 3 takes animated models before game units, the reverse of pass 0, and its batches carry
    // the flags 101 instead of 011.
    EXPECT_EQ(Join({Bracketed("static", "st"), {"anim nodes am k0 101", "anim nodes gu k0 101"}}), log.lines);

    Switch(&Client::ssRender, false);
    log.lines.clear();
    scene->Render(3);
    EXPECT_EQ((Lines{"anim nodes am k0 101", "anim nodes gu k0 101"}), log.lines);
    Switch(&Client::ssRender, true);
    Switch(&Client::dsRender, false);
    log.lines.clear();
    scene->Render(3);
    EXPECT_EQ(Bracketed("static", "st"), log.lines);
}

TEST_F(PassesTest, EveryNodeOfAnUnbatchedClassIsDrawnBetweenBeginAndEnd)
{
    Switch(&Client::ssRender, true);
    List(SgStaticModelNode::GetStaticClass(), "a", &statics);
    List(SgStaticModelNode::GetStaticClass(), "b", &statics);
    scene->Render(0);
    // Two nodes give three pairs: an empty one for the class, then one around each Render.
    EXPECT_EQ((Lines{"static -2", "static -3", "static -2", "a render 0 33 5000", "static -3", "static -2",
                     "b render 0 33 5000", "static -3"}),
              log.lines);
}

TEST_F(PassesTest, ClassWhoseFirstNodeHasNoServerIsSkipped)
{
    Switch(&Client::ssRender, true);
    Switch(&Client::dsRender, true);
    // The class takes its server from the first node in its list. That node has none, so "b" is
    // skipped as well although it has a server, while the next class is still drawn.
    List(SgStaticModelNode::GetStaticClass(), "orphan", nullptr);
    List(SgStaticModelNode::GetStaticClass(), "b", &statics);
    List(SgAnimatedModelNode::GetStaticClass(), "am", &animated);
    scene->Render(0);
    EXPECT_EQ(Lines{"anim nodes am k0 011"}, log.lines);
}

// Accepts every node within 100 units.
class AcceptNear : public NearFilter
{
public:
    bool Accept(SgNode*, float) override { return true; }
    // Accept takes every node, so this radius is the only limit the filter sets.
    float Radius() override { return 100.0f; }
};

TEST_F(PassesTest, ANodeDestroyedBetweenTheGatherAndThePassesIsNotDrawn)
{
    // The camera stands within 100 units of all four nodes: the boxes are about 40 away, the
    // sounds about 50.
    SetCamera(CVector(650, 0, 650));
    passHost.servers.sounds = &other;
    Switch(&Client::snd_Enable, true);
    scene->SetNearFilter(new AcceptNear);
    SgNode* sounds[2];
    const char* soundNames[2] = {"kept", "gone"};
    for (int i = 0; i < 2; ++i)
    {
        sounds[i] = Add<::SgSoundSourceNode>(soundNames[i]);
        sounds[i]->SetPosition(CVector(650.0f + 10 * i, 0, 700));
    }
    SgNode* nearKept = Box<test::BoxNode>("near kept", CVector(650, 0, 690), 1);
    SgNode* nearGone = Box<test::BoxNode>("near gone", CVector(660, 0, 690), 1);
    // This mark is what sends the boxes to the near list when the visible nodes are gathered.
    nearKept->m_nearCulled = nearGone->m_nearCulled = true;
    scene->Update();
    for (SgNode* node : sounds)
        scene->LinkNodeToCells(node);
    MarkAllVisible();
    scene->GatherVisibleNodes(false, everything, true);
    // Both nodes must be in each list at this point, or their absence after the destruction would
    // prove nothing.
    ASSERT_EQ(ClassList(::SgSoundSourceNode::GetStaticClass()), (Lines{"kept", "gone"}));
    ASSERT_EQ(NearList(), (Lines{"near kept", "near gone"}));

    // The lists hold plain node pointers between the gathering and the passes. Destroying a node
    // therefore has to take it out of them at once, or the next pass would draw freed memory.
    scene->DestroyNode(sounds[1]);
    scene->DestroyNode(nearGone);
    EXPECT_EQ(ClassList(::SgSoundSourceNode::GetStaticClass()), Lines{"kept"});
    EXPECT_EQ(NearList(), Lines{"near kept"});
    log.lines.clear();
    scene->Render(0);
    // One bracket per node drawn.
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "other -2"), 2) << ::testing::PrintToString(log.lines);
    log.lines.clear();
    scene->Render(1);
    EXPECT_EQ(log.lines, Lines{"anim list near kept"});
}

TEST_F(PassesTest, OtherPassesDrawNothing)
{
    FillAllClasses();
    Near("n1");
    for (int pass : {4, -1, 5})
    {
        // The device's log is emptied for each pass number, because an unknown pass must not even
        // set a state.
        passHost.device.Log().Clear();
        scene->Render(pass);
        EXPECT_TRUE(log.lines.empty()) << pass;
        EXPECT_TRUE(passHost.device.Log().Calls().empty()) << pass;
    }
}

TEST_F(PassesTest, ContoursNeedAnOutlinedAnimatedModelGatheredThisFrame)
{
    // Each of the two nodes misses one condition: "old" has the animated server but was last drawn
    // a frame ago, "still" was drawn this frame but belongs to the static models. With nothing
    // left to outline, the device is not touched either.
    PassNode old("old", &animated, &log);
    old.m_drawnFrame = kFrame - 1;
    PassNode still("still", &statics, &log);
    still.m_drawnFrame = kFrame;
    scene->AddContouredNode(&old, 0xFF00FF00u, 2);
    scene->AddContouredNode(&still, 0xFF00FF00u, 2);
    passHost.device.Log().Clear();
    scene->RenderContours();
    EXPECT_TRUE(passHost.device.Log().Calls().empty());
    EXPECT_TRUE(log.lines.empty());
    // The nodes live on the stack, so they must leave the contour list before this scope ends.
    scene->RemoveContouredNode(&old);
    scene->RemoveContouredNode(&still);
}

TEST_F(PassesTest, ContoursDrawTheMaskThenTheOutline)
{
    PassNode a("a", &animated, &log), b("b", &animated, &log);
    a.m_drawnFrame = b.m_drawnFrame = kFrame;
    scene->AddContouredNode(&a, 0xFFFF0000u, 1.5f);
    scene->AddContouredNode(&b, 0xFF0000FFu, 3);
    passHost.device.Log().Clear();
    scene->RenderContours();
    // Both nodes go into each batch, in the order they were added, although their colours and
    // widths differ. Kind 1 is the mask and kind 4 the outline.
    EXPECT_EQ((Lines{"anim nodes a b k1 001", "anim nodes a b k4 001"}), log.lines);
    // Two halves of the same shape, one for the mask and one for the outline: set the states and
    // samplers, begin or end the projector ground, then restore. The states have restore calls;
    // the samplers of stage 0 are put back by writing the values 4 and 1.
    Lines expected = {
        "SetDeviceStateB(0)", "SetDeviceStateC(2)", "SetAlphaTestRef(0)", "SetDeviceStateD(0)",
        "SetDeviceStateA(4)", "SetDeviceStateE(0)", "SetSamplerState(0, 1, 0)", "SetSamplerState(0, 2, 0)",
        "SetSamplerState(1, 1, 0)", "SetSamplerState(1, 2, 0)", "BeginProjectorGround()",
        "RestoreDeviceStateB()", "RestoreDeviceStateC()", "RestoreDeviceStateD()", "RestoreDeviceStateA()",
        "RestoreDeviceStateE()", "SetSamplerState(0, 1, 4)", "SetSamplerState(0, 2, 1)",
        "SetDeviceStateB(1)", "SetDeviceStateC(0)", "SetAlphaTestRef(0)", "SetDeviceStateD(0)",
        "SetDeviceStateA(2)", "SetDeviceStateE(0)", "SetSamplerState(0, 1, 3)", "SetSamplerState(0, 2, 3)",
        "SetSamplerState(1, 1, 0)", "SetSamplerState(1, 2, 0)", "EndProjectorGround()",
        "RestoreDeviceStateB()", "RestoreDeviceStateC()", "RestoreDeviceStateD()", "RestoreDeviceStateA()",
        "RestoreDeviceStateE()", "SetSamplerState(0, 1, 4)", "SetSamplerState(0, 2, 1)",
    };
    EXPECT_EQ(expected, passHost.device.Log().Texts());
    EXPECT_TRUE(passHost.device.OpenStacks().empty());
    EXPECT_TRUE(passHost.device.Log().Errors().empty());
    scene->RemoveContouredNode(&a);
    scene->RemoveContouredNode(&b);
}

// Builds a matrix from rows as written, with the translation in the fourth row. Give it four rows
// of four values: a longer list would write past the array.
CMatrix Rows(std::initializer_list<std::initializer_list<float>> rows)
{
    CMatrix m;
    int i = 0;
    for (auto row : rows)
    {
        int j = 0;
        for (float v : row)
            m.m[i][j++] = v;
        ++i;
    }
    return m;
}

void ExpectMatrix(const CMatrix& expected, const CMatrix& actual)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(expected.m[i][j], actual.m[i][j], 1e-4f) << i << " " << j;
}

TEST_F(PassesTest, NodeWithMatrixUsesTheRigidInverse)
{
    PassNode node("n", &statics, &log);
    // A quarter turn about y, then moved to (10, 20, 30).
    node.m_worldMatrix = Rows({{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {10, 20, 30, 1}});
    CMatrix move = Rows({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}});
    passHost.device.Log().Clear();
    SetTime(5000);
    // Moves the timer on after SetTime so that the two can be told apart. The node gets the
    // timer's 6000 with a delta of 10, which is neither the fixture's 33 nor the step of 1000.
    g_Kernel->GetTimer()->m_time = 6000;
    scene->RenderNodeWithMatrix(&node, move, false);
    EXPECT_EQ((Lines{"static -2", "n render 0 10 6000", "static -3"}), log.lines);
    EXPECT_EQ((Lines{"SetWorldMatrix", "ResetWorldMatrix"}), passHost.device.Log().Names());
    // The device gets the inverse of the node's world matrix times the given one. The inverse
    // turns the rotation back by transposing it and has the translation (30, −20, −10); adding the
    // move (1, 2, 3) gives (31, −18, −7).
    ExpectMatrix(Rows({{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {31, -18, -7, 1}}),
                 passHost.device.Log().Find("SetWorldMatrix")->Matrix(0));
    EXPECT_EQ(0, passHost.device.Log().Find("ResetWorldMatrix")->Int(0));
}

TEST_F(PassesTest, NodeWithMatrixUsesTheGeneralInverseWhenAsked)
{
    PassNode node("n", &statics, &log);
    // Scaling by 2, 4 and 0.5 rules out the rigid inverse, since transposing would leave the
    // scales as they are. The general one gives 0.5, 0.25 and 2, and the translation becomes −8 ×
    // 0.5 = −4 and 2 × 2 = 4.
    node.m_worldMatrix = Rows({{2, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 0.5f, 0}, {8, 0, -2, 1}});
    scene->RenderNodeWithMatrix(&node, CMatrix::Identity(), true);
    ExpectMatrix(Rows({{0.5f, 0, 0, 0}, {0, 0.25f, 0, 0}, {0, 0, 2, 0}, {-4, 0, 4, 1}}),
                 passHost.device.Log().Find("SetWorldMatrix")->Matrix(0));
}

TEST_F(PassesTest, AnimatedNodeWithMatrixGoesThroughRenderNodes)
{
    auto* model = Add<SgAnimatedModelNode>("model");
    log.lines.clear();
    scene->RenderNodeWithMatrix(model, CMatrix::Identity(), false);
    // A single animated model still goes through the batch call, with no bracket lines around it.
    EXPECT_EQ(Lines{"anim nodes model k0 001"}, log.lines);

    PassNode orphan("orphan", nullptr, &log);
    log.lines.clear();
    passHost.device.Log().Clear();
    scene->RenderNodeWithMatrix(&orphan, CMatrix::Identity(), false);
    EXPECT_TRUE(log.lines.empty());
    // Without a server the call ends before the world matrix is set, so there is nothing to reset.
    EXPECT_TRUE(passHost.device.Log().Calls().empty());
}

TEST_F(PassesTest, LabelShowsTheClassNameAboveTheNode)
{
    // The third row copies depth into w, so a point is divided by its distance along the view.
    CMatrix projection = Rows({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 1}, {0, 0, -1, 0}});
    passHost.device.SetProjectionMatrix(projection);
    SetCamera(CVector(100, 0, -200));
    auto* node = Add<test::BoxNode>("box");
    node->m_worldPosition = CVector(110, 5, 100);
    // The box is longest along z, from −3 to 5, and half of those 8 units equals the 4 by which
    // the label is raised above the node's position.
    node->m_subtreeBox = NodeBox{{-1, -1, -3, 1, 1, 5}};
    passHost.device.Log().Clear();
    scene->DrawNodeLabel(node);

    // Anchor (110, 5 + 4, 100), less the camera (100, 0, -200).
    const RecordedCall* project = passHost.device.Log().Find("ProjectToScreen");
    ASSERT_TRUE(project);
    EXPECT_NEAR(10.0, project->Float(0), 1e-3);
    EXPECT_NEAR(9.0, project->Float(1), 1e-3);
    EXPECT_NEAR(300.0, project->Float(2), 1e-3);
    // Projects the anchor worked out by hand through the same device, so the expected screen
    // position needs no viewport numbers of its own.
    CVector screen = passHost.device.ProjectToScreen(CVector(10, 9, 300));
    // The text is the class name, not the node's name "box", and the colour is 0xFFFFFFFF written
    // in decimal.
    EXPECT_EQ((Lines{"font Tahoma 11 0 1252", "text 4294967295 BoxNode 0 -1"}), passHost.calls);
    EXPECT_FLOAT_EQ(screen.x, passHost.textX);
    EXPECT_FLOAT_EQ(screen.y, passHost.textY);
    Lines states;
    // Keeps only the setting and restoring of states, so other device calls may come between them
    // without breaking the comparison.
    for (const std::string& name : passHost.device.Log().Names())
        if (name.find("DeviceState") != std::string::npos)
            states.push_back(name);
    // Here the states are restored in the reverse order of setting them, unlike in the outline
    // pass.
    EXPECT_EQ((Lines{"SetDeviceStateE", "SetDeviceStateA", "SetDeviceStateB", "RestoreDeviceStateB",
                     "RestoreDeviceStateA", "RestoreDeviceStateE"}),
              states);
    EXPECT_EQ(0, passHost.device.Log().Find("SetDeviceStateE")->Int(0));
    EXPECT_EQ(0, passHost.device.Log().Find("SetDeviceStateA")->Int(0));
    EXPECT_EQ(0, passHost.device.Log().Find("SetDeviceStateB")->Int(0));
    EXPECT_TRUE(passHost.device.OpenStacks().empty());
}

}  // namespace
