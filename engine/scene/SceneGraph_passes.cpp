// SceneGraph: drawing what the gather collected. The numbered passes draw
// the class lists through the nodes' servers, the outline pass draws the
// outlined animated models, and two helpers draw a single node under a
// caller's matrix and a node's debug label.
//
//   passes . . . . . . . . Render, RenderClassList
//   outlines . . . . . . . RenderContours
//   single nodes . . . . . RenderNodeWithMatrix, DrawNodeLabel
#include "scene/SceneGraph.h"

#include "plugins/RenderDevice.h"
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
#include "scene/nodes/NodeSupport.h"
#include "scene/servers/ResourceServer.h"
#include "scene/servers/ServerHost.h"

namespace {

// Begin and end requests of a server's own pass around its nodes.
const int SERVER_PASS_BEGIN = -2;
const int SERVER_PASS_END = -3;
const uint32_t LABEL_COLOUR = 0xFFFFFFFFu;

using nodes::Device;
using nodes::FrameNumber;
using nodes::GetTimer;
using nodes::Servers;
using nodes::SwitchOn;

ResourceServer* AnimatedModelsServer()
{
    return nodes::ServerOf(&SceneServers::animatedModels);
}

// One row of the pass table: the pass number, the console switch as a pointer to a Client member,
// and up to three functions that return class records, null where unused. A class drawn in two
// passes has a row in each.
struct PassClasses
{
    int pass;
    ConsoleVar Client::*sw;
    rtClass* (*records[3])();
};

// The classes each pass draws, in drawing order, each under its switch.
const PassClasses kPassClasses[] = {
    {0, &Client::ssRender, {&SgStaticModelNode::GetStaticClass, nullptr, nullptr}},
    {0, &Client::esRender,
     {&SgSpriteNode::GetStaticClass, &SgLinesNode::GetStaticClass, &SgParticlesOpaqueNode::GetStaticClass}},
    {0, &Client::dsRender,
     {&SgGameUnitNode::GetStaticClass, &SgAnimatedModelNode::GetStaticClass, &SgDecalsNode::GetStaticClass}},
    {0, &Client::snd_Enable, {&SgSoundSourceNode::GetStaticClass, nullptr, nullptr}},
    {1, &Client::esRender,
     {&SgParticlesNode::GetStaticClass, &SgProjectorNode::GetStaticClass, &SgPointLightSourceNode::GetStaticClass}},
    {3, &Client::ssRender, {&SgStaticModelNode::GetStaticClass, nullptr, nullptr}},
    {3, &Client::dsRender, {&SgAnimatedModelNode::GetStaticClass, &SgGameUnitNode::GetStaticClass, nullptr}},
};

NodePassParams PassParams(int kind, bool reflection, bool mainView)
{
    NodePassParams params(kind);
    params.flags[0] = reflection;
    params.flags[1] = mainView;
    params.flags[2] = true;
    return params;
}

// The states the two outline draws set, in order, and undo in the order
// B, C, D, A, E.
void SetOutlineStates(RenderDevice& device, int b, int c, int a, int stage0)
{
    device.SetDeviceStateB(b);
    device.SetDeviceStateC(c);
    device.SetAlphaTestRef(0);
    device.SetDeviceStateD(0);
    device.SetDeviceStateA(a);
    device.SetDeviceStateE(0);
    device.SetSamplerState(0, 1, stage0);
    device.SetSamplerState(0, 2, stage0);
    device.SetSamplerState(1, 1, 0);
    device.SetSamplerState(1, 2, 0);
}

// Takes back states A to E through the device's restore calls and writes fixed values to sampler
// 0. Each SetOutlineStates is followed by one such call before the next set.
void RestoreOutlineStates(RenderDevice& device)
{
    device.RestoreDeviceStateB();
    device.RestoreDeviceStateC();
    device.RestoreDeviceStateD();
    device.RestoreDeviceStateA();
    device.RestoreDeviceStateE();
    device.SetSamplerState(0, 1, 4);
    device.SetSamplerState(0, 2, 1);
}

}  // namespace

// Draws one numbered pass. Pass 2 goes to RenderProjectedShadows; 0, 1 and 3 collect the classes
// whose switch is on and draw their lists; other numbers do nothing. m_drawLists and m_drawCounts
// must have been filled before.
void SceneGraph::Render(int pass)
{
    if (pass == 2)
    {
        RenderProjectedShadows();
        return;
    }
    if (pass != 0 && pass != 1 && pass != 3)
        return;

    // Room for the largest pass: with its switches on, pass 0 yields 1 + 3 + 3 + 1 = 8 classes.
    // The loop below does not check the size, so added rows must stay within it.
    rtClass* classes[16];
    int count = 0;
    for (const PassClasses& row : kPassClasses)
    {
        if (row.pass != pass || !SwitchOn(row.sw, false))
            continue;
        for (auto record : row.records)
            if (record)
                classes[count++] = record();
    }

    // The near list goes to the animated models whatever the switches say.
    if (pass == 1)
        if (ResourceServer* animated = AnimatedModelsServer())
            animated->RenderNodeList(m_nearNodes.data(), m_nearCount);

    SceneServers* servers = Servers();
    Timer* timer = GetTimer();
    float frameDelta = timer ? static_cast<float>(timer->m_frameDelta) : 0.0f;
    float frameTime = timer ? static_cast<float>(timer->m_frameTime) : 0.0f;
    for (int i = 0; i < count; ++i)
    {
        int id = classes[i]->m_classId;
        if (id < 0 || id >= SCENE_CELL_CLASS_LISTS || m_drawCounts[id] == 0)
            continue;
        // m_drawLists is one flat array with kDrawListCapacity places per class id. The first
        // node's server stands for the whole list, so a list must hold nodes of one server.
        SgNode** nodes = &m_drawLists[static_cast<size_t>(id * kDrawListCapacity)];
        int n = m_drawCounts[id];
        ResourceServer* server = nodes[0]->GetServer();
        if (!server)
            continue;
        if (servers && (server == servers->animatedModels || server == servers->particles))
        {
            // These two servers take the whole list in one call. Pass 3 sets the first flag,
            // reflection, and clears the second, main view.
            server->RenderNodes(nodes, n, PassParams(0, pass == 3, pass != 3));
            continue;
        }
        server->RenderItem(SERVER_PASS_BEGIN, nullptr);
        for (int k = 0; k < n; ++k)
        {
            // Closes the open server pass and starts a fresh one, so that each node is drawn in
            // its own. Two nodes give begin, end, begin, node, end, begin, node, end.
            server->RenderItem(SERVER_PASS_END, nullptr);
            server->RenderItem(SERVER_PASS_BEGIN, nullptr);
            nodes[k]->Render(0, CMatrix::Identity(), frameDelta, frameTime);
        }
        server->RenderItem(SERVER_PASS_END, nullptr);
    }
}

// Draws just the outlined nodes stamped with the current frame number, so it has to run after this
// frame's stamping. Nodes of another server are left out, because the list goes to the animated
// models' server.
void SceneGraph::RenderContours()
{
    if (m_outlinedNodes.Empty())
        return;
    ResourceServer* animated = AnimatedModelsServer();
    RenderDevice* device = Device();
    if (!animated || !device)
        return;
    const int32_t frame = FrameNumber();
    std::vector<SgNode*, KernelAllocator<SgNode*>> nodes;
    for (SgNode* node : m_outlinedNodes)
        if (node->m_drawnFrame == frame && node->GetServer() == animated)
            nodes.push_back(node);
    if (nodes.empty())
        return;
    int count = static_cast<int>(nodes.size());

    // First the mask of the models, then the outline drawn around it.
    SetOutlineStates(*device, 0, 2, 4, 0);
    device->BeginProjectorGround();
    animated->RenderNodes(nodes.data(), count, PassParams(1, false, false));
    RestoreOutlineStates(*device);

    // Second draw of the same nodes, with kind 4 in place of 1 and other states. Both draws lie
    // between BeginProjectorGround and EndProjectorGround.
    SetOutlineStates(*device, 1, 0, 2, 3);
    animated->RenderNodes(nodes.data(), count, PassParams(4, false, false));
    device->EndProjectorGround();
    RestoreOutlineStates(*device);
}

// Draws one node under the given matrix M instead of its own world matrix W. The device gets W⁻¹ ·
// M, so a node drawn through its own W ends up with W · W⁻¹ · M = M. Pass generalInverse when W
// holds scale, as the short way is right just for rotation and translation.
void SceneGraph::RenderNodeWithMatrix(SgNode* node, const CMatrix& matrix, bool generalInverse)
{
    ResourceServer* server = node ? node->GetServer() : nullptr;
    RenderDevice* device = Device();
    if (!server || !device)
        return;
    const CMatrix& w = node->m_worldMatrix;
    CMatrix inverse;
    if (generalInverse)
        inverse = w.Invert();
    else
    {
        // Rotation transposed, translation -t · Rᵀ.
        inverse = CMatrix::Identity();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                inverse.m[i][j] = w.m[j][i];
        // Without rotation, a translation of 5, 0, 2 gives -5, 0, -2.
        for (int j = 0; j < 3; ++j)
            inverse.m[3][j] = -(w.m[3][0] * w.m[j][0] + w.m[3][1] * w.m[j][1] + w.m[3][2] * w.m[j][2]);
    }
    device->SetWorldMatrix(inverse * matrix);

    // Animated models and particles go to their server as a list of one; other nodes draw
    // themselves between the begin and end requests.
    if (node->IsKindOf(SgAnimatedModelNode::GetStaticClass()) || node->IsKindOf(SgParticlesNode::GetStaticClass()))
    {
        SgNode* list[1] = {node};
        server->RenderNodes(list, 1, NodePassParams());
    }
    else
    {
        Timer* timer = GetTimer();
        server->RenderItem(SERVER_PASS_BEGIN, nullptr);
        node->Render(0, CMatrix::Identity(), 10.0f, timer ? static_cast<float>(timer->m_time) : 0.0f);
        server->RenderItem(SERVER_PASS_END, nullptr);
    }
    // Reset so that later draws do not inherit this node's matrix.
    device->ResetWorldMatrix(0);
}

void SceneGraph::DrawNodeLabel(SgNode* node)
{
    ServerHost* host = GetServerHost();
    RenderDevice* device = host ? host->GetRenderDevice() : nullptr;
    if (!node || !device)
        return;
    const NodeBox& box = node->m_subtreeBox;
    CVector anchor = node->m_worldPosition;
    anchor.y += 0.5f * (box.v[5] - box.v[2]);
    // The projection gets the point relative to the camera, not in world coordinates.
    CVector screen = device->ProjectToScreen(anchor - device->GetCameraPosition());
    host->SelectUIFont("Tahoma", 11.0f, 0, host->GetCodePage());
    device->SetDeviceStateE(0);
    device->SetDeviceStateA(0);
    device->SetDeviceStateB(0);
    // The label is the class name, not the node's own name.
    host->DrawDebugText(screen.x, screen.y, LABEL_COLOUR, CStr(node->GetClassName()), 0, -1);
    device->RestoreDeviceStateB();
    device->RestoreDeviceStateA();
    device->RestoreDeviceStateE();
}
