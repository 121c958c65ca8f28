// Server: the process-wide game managers made and destroyed in their fixed
// orders, the level unload and the global-properties reader.
#include "Server/Server.h"

#include "Server/Affix.h"
#include "Server/Ai/AIManager.h"
#include "Server/DataFile.h"
#include "Server/DynamicScene.h"
#include "Server/ExternalPaths.h"
#include "Server/Map.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/CinematicMover.h"
#include "Server/Objects/Guns/Gun.h"
#include "Server/PlayerPassMap.h"
#include "Server/ParticleLineCheck.h"
#include "Server/PassageData.h"
#include "Server/ProcessManager.h"
#include "Server/Quest.h"
#include "Server/QuestStateManager.h"
#include "Server/Relationship.h"
#include "Server/Objects/VehicleGeneratorInfoCache.h"
#include "Server/ResourceManager.h"
#include "Server/Statistic/StatisticManager.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/XmlFile.h"
#include "scene/servers/ServerHost.h"

namespace {

const char kAIManagerName[] = "g_AIManager";

// The quest states' clock is the container's game clock; their messages go
// to the application through the server host.
class ServerQuestHost : public QuestHost
{
public:
    int64_t GetGameTimeMs() override { return theObjects ? theObjects->GetGameTimeMs() : 0; }
    void PostMessage(int type, int p1, int p2, int p3, int p4) override { ServerPostMessage(type, p1, p2, p3, p4); }
};

ServerQuestHost s_questHost;

// A kernel object made by class name, of the class or one derived from it;
// null (the object released) otherwise.
template <class T>
T* NewByClassName(const char* className)
{
    Object* object = g_Kernel->New(CStr(className));
    if (object && object->IsKindOf(T::GetStaticClass()))
        return static_cast<T*>(object);
    if (object)
        object->Release();
    return nullptr;
}

// Drops the server's reference. The object is destroyed when that was the
// last one; a holder left over keeps it, which is logged.
void DropReference(Object* object, const char* what)
{
    int left = object->Release();
    if (left > 0)
        KLOGF(LOG_LEVEL_ERROR, "Warning: %s still referenced %d time(s) at server shutdown; left to its holders", what,
              left);
}

}  // namespace

// ---- creation

void Server::CreateManagers()
{
    LoadGlobalProperties(GetGlobalPropertiesFile().c_str());

    g_ResourceManager = new ResourceManager;
    if (g_ResourceManager)
        g_ResourceManager->Load();

    m_affixManager = new AffixManager;
    AffixManager::SetInstance(m_affixManager);
    if (m_affixManager)
        m_affixManager->Load(g_GlobalProperties.m_affixesPath.c_str());

    InitPhysicsWorld();

    m_dynamicScene = NewByClassName<DynamicScene>("DynamicScene");
    if (m_dynamicScene)
        m_dynamicScene->AddRef();
    DynamicScene::SetInstance(m_dynamicScene);
    SetCollisionRayEnabled(true);
    DynamicScene::InitClashMaterial();

    g_QuestManager = new QuestManager;
    if (g_QuestManager)
        g_QuestManager->LoadFromXmlFile(g_GlobalProperties.m_questsPath);

    QuestStateManager::CreateGlobal();
    QuestStateManager::SetHost(&s_questHost);

    g_StatisticManager = new StatisticManager;

    // The newest manager wins the name.
    m_aiManager = NewByClassName<AIManager>("AIManager");
    g_Kernel->UnregisterObject(kAIManagerName);
    if (m_aiManager)
    {
        g_Kernel->RegisterObject(m_aiManager, kAIManagerName);
        m_aiManager->AddRef();
    }
    SetGlobalAIManager(m_aiManager);

    G_PROTOTYPE_MANAGER = new PrototypeManager;
    g_Relationship = new Relationship;
    VehicleGeneratorInfoCache::CreateInstance();
}

// ---- shut-down

void Server::Shutdown()
{
    // A passage never completed still holds its objects; they go before
    // their prototypes do.
    SetPassageData(nullptr);
    SetCollisionRayEnabled(false);
    ReleaseDynamicScene();
    ReleaseAIManager();
    // The guns' shared rays are geoms of the library, which the kernel
    // closes after the server.
    Gun::ShutdownRays();
    DestroyPhysicsWorld();
    if (G_PROTOTYPE_MANAGER)
        G_PROTOTYPE_MANAGER->Clear();
    delete G_PROTOTYPE_MANAGER;
    G_PROTOTYPE_MANAGER = nullptr;
    if (QuestStateManager::GetHost() == &s_questHost)
        QuestStateManager::SetHost(nullptr);
    QuestStateManager::DestroyGlobal();
    delete g_QuestManager;
    g_QuestManager = nullptr;
    DestroyOwnedManagers();
    delete g_Relationship;
    g_Relationship = nullptr;
    VehicleGeneratorInfoCache::DestroyInstance();
}

void Server::ReleaseDynamicScene()
{
    DynamicScene* scene = m_dynamicScene;
    m_dynamicScene = nullptr;
    if (DynamicScene::GetInstance() == scene)
        DynamicScene::SetInstance(nullptr);
    if (scene)
        DropReference(scene, "DynamicScene");
}

// The name goes before the object, so no lookup or script reaches a
// destroyed manager; a manager still held elsewhere is not freed under its
// holders.
void Server::ReleaseAIManager()
{
    AIManager* manager = m_aiManager;
    m_aiManager = nullptr;
    if (!manager)
        return;
    if (g_Kernel->FindObject(kAIManagerName) == manager)
        g_Kernel->UnregisterObject(kAIManagerName);
    if (g_AIManager == manager)
        SetGlobalAIManager(nullptr);
    DropReference(manager, "AIManager");
}

void Server::DestroyOwnedManagers()
{
    if (AffixManager::GetInstance() == m_affixManager)
        AffixManager::SetInstance(nullptr);
    delete m_affixManager;
    m_affixManager = nullptr;
    delete g_ResourceManager;
    g_ResourceManager = nullptr;
    delete g_StatisticManager;
    g_StatisticManager = nullptr;
}

// ---- level unload

void Server::UnloadLevel()
{
    EmptyContactGroup();
    if (m_objects)
        m_objects->RemoveAllObjects(false);
    SetGlobalPlayer(nullptr);
    ReleaseLevelData(true);
    m_levelInfo = nullptr;
    // The update must not run on the objects just dropped before the next
    // level has loaded.
    m_isLoaded = false;
}

void Server::ReleaseLevelData(bool anyEventQueue)
{
    delete m_externalPaths;
    m_externalPaths = nullptr;
    if (m_playerPassMap)
        m_playerPassMap->Clear();
    delete m_playerPassMap;
    m_playerPassMap = nullptr;
    if (g_ProcessManager && (anyEventQueue || g_ProcessManager == m_ownProcessManager))
    {
        g_ProcessManager->Clear();
        delete g_ProcessManager;
        g_ProcessManager = nullptr;
    }
    m_ownProcessManager = nullptr;
    delete m_map;
    m_map = nullptr;
    // The scene lives for the process and its loader appends: the next
    // level's ways of the same names would be shadowed by these.
    if (m_dynamicScene)
        m_dynamicScene->ClearWaypoints();
    // The next level's camera paths may hold names this one lacked.
    if (CinematicFlyPaths* paths = CinematicMover::GetFlyPaths())
        paths->ForgetUnknownPaths();
}

// ---- global properties

CStr Server::GetGlobalPropertiesFile()
{
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    return client ? client->pathToGlobProps.GetText() : CStr("data\\gamedata\\GlobalProperties.xml");
}

void Server::LoadGlobalProperties(const char* fileName)
{
    ref_ptr<XmlDocument> doc = ReadServerFileOrLog(CStr(fileName), " ( ", " ) ");
    if (!doc)
        return;
    // Without the element the reader gets an empty one, and every value
    // stays.
    ref_ptr<XmlNode> properties = FindRootElement(doc.get(), "Properties");
    if (!properties)
        properties = ref_ptr<XmlNode>(doc->CreateNode(XML_NODE_NONE, nullptr));
    g_GlobalProperties.LoadFromXml(doc.get(), properties.get());
}
