#include "scene/SceneClasses.h"

#include "core/Kernel.h"
#include "landscape/Landscape.h"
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

}  // namespace

ServerHost* SetServerHost(ServerHost* host)
{
    ServerHost* previous = g_serverHost;
    g_serverHost = host;
    return previous;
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
                          Landscape::GetStaticClass(),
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
        if (!g_Kernel->FindClass(CStr(record->m_name)))
            g_Kernel->RegisterClass(record);
}
