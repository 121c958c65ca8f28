#include "scene/SceneClasses.h"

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

ServerHost* g_serverHost = nullptr;
rtClass* g_terrainClass = nullptr;

}  // namespace

ServerHost* SetServerHost(ServerHost* host)
{
    ServerHost* previous = g_serverHost;
    g_serverHost = host;
    // The models draw their debug overlays through the same host.
    SetModelDrawHost(host);
    return previous;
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
    if (!g_Kernel)
        return;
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
