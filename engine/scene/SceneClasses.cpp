/*
 * Holds the process-wide server host and terrain class, and passes the scene's messages on to the
 * host. With no host set, posts are dropped and sends answer 0. Registration gives the kernel the
 * scene's class records, and SetSceneTerrainClass has to come before it if the terrain class is to
 * be among them.
 */
#include "scene/SceneClasses.h"

#include "core/AIParam.h"
#include "core/Kernel.h"
#include "scene/SceneTerrain.h"
#include "scene/SgDecalsNode.h"
#include "scene/SgGameUnitNode.h"
#include "scene/SgLinesNode.h"
#include "scene/SgLoadpointNode.h"
#include "scene/SgParticlesNode.h"
#include "scene/SgPointLightSourceNode.h"
#include "scene/SgProjectorNode.h"
#include "scene/SgSoundSourceNode.h"
#include "scene/SgSpriteNode.h"
#include "scene/SgStaticModelNode.h"
#include "scene/servers/ServerHost.h"

namespace {

// Borrowed, not owned: replacing the host does not delete the old one.
ServerHost* g_serverHost = nullptr;
// Null until it is set, and registration skips it while it is null.
rtClass* g_terrainClass = nullptr;

}  // namespace

// Returns the host that was replaced, so a caller can install its own for a while and put the old
// one back.
ServerHost* SetServerHost(ServerHost* host)
{
    ServerHost* previous = g_serverHost;
    g_serverHost = host;
    // The models draw their debug overlays through the same host.
    SetModelDrawHost(host);
    return previous;
}

void ServerPostMessage(int type, int p1, int p2, int p3, int p4, const CStr& text, const AIParam& value)
{
    if (g_serverHost)
        g_serverHost->PostMessage(type, p1, p2, p3, p4, text, value);
}

// Short form for messages that carry only numbers; the host still receives an empty text and a
// default value.
void ServerPostMessage(int type, int p1, int p2, int p3, int p4)
{
    if (g_serverHost)
        g_serverHost->PostMessage(type, p1, p2, p3, p4, CStr(), AIParam());
}

// A result of 0 can also mean that no host is installed, so callers cannot tell that apart from a
// host that answered 0.
int ServerSendMessage(int type, int p1, int p2, int p3, int p4, const CStr& text, const AIParam& value)
{
    return g_serverHost ? g_serverHost->SendMessage(type, p1, p2, p3, p4, text, value) : 0;
}

int ServerSendMessage(int type, int p1, int p2, int p3, int p4)
{
    return g_serverHost ? g_serverHost->SendMessage(type, p1, p2, p3, p4, CStr(), AIParam()) : 0;
}

void SetSceneTerrainClass(rtClass* terrainClass)
{
    g_terrainClass = terrainClass;
}

rtClass* GetSceneTerrainClass()
{
    return g_terrainClass;
}

ServerHost* GetServerHost()
{
    return g_serverHost;
}

void RegisterSceneClasses()
{
    // Without a kernel nothing is remembered for later, so the call has to be made again once the
    // kernel exists.
    if (!g_Kernel)
        return;
    // Built anew on each call, so a terrain class set after one call is picked up by the next.
    rtClass* records[] = {SgNode::GetStaticClass(),
                          g_terrainClass,
                          SgStaticModelNode::GetStaticClass(),
                          SgAnimatedModelNode::GetStaticClass(),
                          SgGameUnitNode::GetStaticClass(),
                          SgParticlesNode::GetStaticClass(),
                          SgParticlesOpaqueNode::GetStaticClass(),
                          SgDecalsNode::GetStaticClass(),
                          SgProjectorNode::GetStaticClass(),
                          SgPointLightSourceNode::GetStaticClass(),
                          SgSoundSourceNode::GetStaticClass(),
                          SgLinesNode::GetStaticClass(),
                          SgSpriteNode::GetStaticClass(),
                          SgLoadpointNode::GetStaticClass()};
    for (rtClass* record : records)
        if (record && !g_Kernel->FindClass(CStr(record->m_name)))
            g_Kernel->RegisterClass(record);
}
