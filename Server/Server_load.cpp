// Server: the level start (Init), the level load in its fixed, logged order
// (LoadServer, LoadDynamicSceneFile) and the triggers and model names
// readers.
#include "Server/Server.h"

#include "Server/Ai/AIManager.h"
#include "Server/DataFile.h"
#include "Server/DynamicScene.h"
#include "Server/ExternalPaths.h"
#include "Server/Map.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/Base/SimplePhysicObj.h"
#include "Server/Objects/Barricade.h"
#include "Server/Objects/Guns/Gun.h"
#include "Server/Objects/Guns/BulletLauncher.h"
#include "Server/Objects/LightObj.h"
#include "Server/Objects/Location.h"
#include "Server/Objects/SgNodeObj.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "Server/Objects/Player.h"
#include "Server/Objects/RadioManager.h"
#include "Server/Objects/Trigger.h"
#include "Server/Objects/Chassis.h"
#include "Server/Objects/Vehicle.h"
#include "Server/Objects/Cabin.h"
#include "Server/Objects/Ware.h"
#include "Server/Objects/Team.h"
#include "Server/Objects/StaticAutoGun.h"
#include "Server/Objects/DummyObject.h"
#include "Server/Objects/PhysicUnit.h"
#include "Server/Objects/Gadget.h"
#include "Server/Objects/VehicleGeneratorInfoCache.h"
// Settlements, lairs and infection zones.
#include "Server/Objects/InfectionZone.h"
#include "Server/Objects/Lair.h"
#include "Server/Objects/Town.h"
#include "Server/Objects/DynamicQuest.h"
#include "Server/Objects/Monsters/Boss03.h"
#include "Server/Objects/Monsters/Submarine.h"
#include "Server/Objects/Npc.h"
#include "Server/PlayerPassMap.h"
#include "Server/ProcessManager.h"
#include "Server/QuestStateManager.h"
#include "Server/Relationship.h"
#include "console/IConsole.h"
#include "core/AIParam.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/Timer.h"
#include "core/XmlFile.h"
#include "landscape/WorldHost.h"
#include "script/ScriptServer.h"
#include "script/funcStack.h"
#include "world/World.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char kServerScriptLine[] = "/conScript data\\scripts\\server.lua";
const float kDefaultPassCellSize = 16.0f;

// The level start's registrations in their fixed order, repeats included
// (a repeat stores the same values again). A class is bound by naming its
// function; an entry of a class that registers no names of its own (the
// physic body, the fourth boss's classes) holds null and is skipped.
PropertyRegistrationEntry s_propertyRegistrations[] = {
    {"Obj", &Obj::RegisterPropertyNames},
    {"Trigger", &Trigger::RegisterPropertyNames},
    {"DynamicQuest", &DynamicQuest::RegisterPropertyNames},
    {"PhysicObj", &PhysicObj::RegisterPropertyNames},
    {"SimplePhysicObj", &SimplePhysicObj::RegisterPropertyNames},
    {"PhysicBody", nullptr},
    {"Player", &Player::RegisterPropertyNames},
    {"PhysicUnit", &PhysicUnit::RegisterPropertyNames},
    {"Vehicle", &Vehicle::RegisterPropertyNames},
    {"Chassis", &Chassis::RegisterPropertyNames},
    {"Team", &Team::RegisterPropertyNames},
    {"Team", &Team::RegisterPropertyNames},
    {"Team", &Team::RegisterPropertyNames},
    {"Npc", &Npc::RegisterPropertyNames},
    {"Location", &Location::RegisterPropertyNames},
    {"SgNodeObj", &SgNodeObj::RegisterPropertyNames},
    {"LightObj", &LightObj::RegisterPropertyNames},
    {"Gadget", &Gadget::RegisterPropertyNames},
    {"VehiclePart", &VehiclePart::RegisterPropertyNames},
    {"Cabin", &Cabin::RegisterPropertyNames},
    {"VehiclePart", &VehiclePart::RegisterPropertyNames},
    {"Gun", &Gun::RegisterPropertyNames},
    {"BulletLauncher", &BulletLauncher::RegisterPropertyNames},
    {"VehiclePart", &VehiclePart::RegisterPropertyNames},
    {"Ware", &Ware::RegisterPropertyNames},
    {"SimplePhysicObj", &SimplePhysicObj::RegisterPropertyNames},
    {"Barricade", &Barricade::RegisterPropertyNames},
    {"Settlement", &SimplePhysicObj::RegisterPropertyNames},
    {"Town", &Town::RegisterPropertyNames},
    {"Lair", &Lair::RegisterPropertyNames},
    {"InfectionZone", &InfectionZone::RegisterPropertyNames},
    {"Team", &Team::RegisterPropertyNames},
    {"Settlement", &SimplePhysicObj::RegisterPropertyNames},
    {"SimplePhysicObj", &SimplePhysicObj::RegisterPropertyNames},
    {"DummyObject", &DummyObject::RegisterPropertyNames},
    {"Gun", &Gun::RegisterPropertyNames},
    {"Obj", &Obj::RegisterPropertyNames},
    {"Obj", &Obj::RegisterPropertyNames},
    {"Obj", &Obj::RegisterPropertyNames},
    {"Obj", &Obj::RegisterPropertyNames},
    {"Obj", &Obj::RegisterPropertyNames},
    {"Obj", &Obj::RegisterPropertyNames},
    {"Obj", &Obj::RegisterPropertyNames},
    {"Boss03", &Boss03::RegisterProperties},
    {"Boss04", nullptr},
    {"VehiclePart", &VehiclePart::RegisterPropertyNames},
    {"Boss04Station", nullptr},
    {"Boss04StationPart", nullptr},
    {"Boss04Drone", nullptr},
    {"Submarine", &Submarine::RegisterPropertyNames},
    {"Obj", &Obj::RegisterPropertyNames},
};
// Counts table entries, not distinct classes, so the repeats and the entries holding null are
// included.
const int kPropertyRegistrationCount = int(sizeof(s_propertyRegistrations) / sizeof(s_propertyRegistrations[0]));

void Progress(const char* line)
{
    KLOG(LOG_LEVEL_INFO, line);
}

// Seconds of the kernel's game clock; 0 without a timer.
float GameClockSeconds()
{
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    // The timer's value is scaled by a thousandth, so a reading of 2500 becomes 2.5 seconds.
    return timer ? float(timer->GetTime()) * 0.001f : 0.0f;
}

bool EndsWithSeparator(const CStr& path)
{
    // An empty path has no last character, and length() - 1 would index outside the text. It is
    // given '\0' instead, which is no separator, so the answer is false.
    const char last = path.empty() ? '\0' : path.c_str()[path.length() - 1];
    return last == '\\' || last == '/';
}

// The trigger of the element's name: the object already holding the name
// (refreshed, logged in level data), or a new one of the "trigger"
// prototype. Null, logged, when the name belongs to an object that is no
// trigger or none can be made.
ITrigger* FindOrCreateTrigger(const CStr& name)
{
    Obj* object = theObjects->GetEntityByObjName(name);
    if (object)
    {
        // The cast checks the object's real class. A name may be held by an object of another
        // kind, which must not be treated as a trigger and is left untouched.
        ITrigger* trigger = dynamic_cast<ITrigger*>(object);
        if (!trigger)
        {
            KLOG(LOG_LEVEL_ERROR, "Error: object " + name + " is not a trigger");
            return nullptr;
        }
        // Only runtime mode 0 reports the clash; in other modes an existing trigger is picked up
        // silently. Either way the same object is returned, and LoadTriggers then loads the
        // element's definition into it.
        if (theObjects->GetRuntimeMode() == 0)
            KLOG(LOG_LEVEL_ERROR,
                 "Attempting to load trigger " + name + ", but a trigger with this name already exists!");
        return trigger;
    }
    const int prototype = GetPrototypeIdByName(CStr("trigger"));
    // Without the prototype no creation is attempted, and id stays at -1, the same sign of failure
    // that the test of id below looks for.
    const int id = prototype >= 0 ? theObjects->CreateNewObject(prototype, name, -1, -1) : -1;
    ITrigger* trigger = dynamic_cast<ITrigger*>(theObjects->GetEntityByObjId(id));
    // A negative id means nothing was created and there is nothing to clear away. With a valid id
    // but no trigger, an object now exists under the wanted name, and it has to go or it would
    // keep holding that name.
    if (!trigger && id >= 0)
    {
        // A "trigger" prototype of another class: the object is no use.
        KLOG(LOG_LEVEL_ERROR, "Error: object " + name + " is not a trigger");
        theObjects->GetEntityByObjId(id)->Remove();
    }
    return trigger;
}

CStr LevelSceneFile()
{
    // Both the full scene load and the barricade reload take the path from here, so they read the
    // same file.
    return Server::GetLevelFilePath("SERVERDYN", "DynamicScene.xml");
}

// The scene's objects from the scene element, or from the level's own
// scene file without one; every class.
void LoadLevelScene(XmlDocument* doc, XmlNode* sceneElement)
{
    DynamicScene* scene = DynamicScene::GetInstance();
    if (!scene)
        return;
    // A filter with no class in it lets everything through, so the default-constructed one loads
    // the whole scene.
    const ObjectClassFilter everyClass;
    if (sceneElement)
        scene->LoadFromXml(doc, sceneElement, everyClass);
    else
        scene->LoadFromFile(LevelSceneFile().c_str(), everyClass);
}

void LoadLevelWaypoints(const CStr& fileName)
{
    if (DynamicScene* scene = DynamicScene::GetInstance())
        scene->LoadWaypoints(fileName.c_str());
}

// Barricades always come from the level's own scene file. Without the
// class nothing is reloaded: an empty class filter would load the whole
// scene a second time.
void ReloadLevelBarricades()
{
    // The runtime class is looked up by name and serves twice: to pick out the barricades already
    // loaded and to limit what is read back from the file.
    rtClass* barricade = g_Kernel ? g_Kernel->FindClass(CStr("Barricade")) : nullptr;
    DynamicScene* scene = DynamicScene::GetInstance();
    if (!barricade || !scene || !theObjects)
        return;
    // The barricades are gathered first and removed in a second loop. Removing them during the
    // walk would make it depend on links of a table that is being changed.
    std::vector<Obj*> barricades;
    const ObjSlotTable& table = theObjects->GetAllObjects();
    // The slots form a linked list: GetHead gives the first index, m_next the following one, and a
    // negative index ends the walk. A slot's object may be null and is passed over.
    for (int slot = table.GetHead(); slot >= 0; slot = table.GetRecord(slot).m_next)
        if (Obj* object = table.GetRecord(slot).m_object)
            if (object->IsKindOf(barricade))
                barricades.push_back(object);
    for (Obj* object : barricades)
        object->Remove();
    // The queues are processed between the removals and the reload. Moved behind the load, this
    // would run with the new barricades already among the objects.
    theObjects->ProcessQueues();
    const ObjectClassFilter onlyBarricades(1, barricade);
    scene->LoadFromFile(LevelSceneFile().c_str(), onlyBarricades);
}

}  // namespace

// ---- tables

const PropertyRegistrationEntry* GetPropertyRegistrationTable(int& count)
{
    count = kPropertyRegistrationCount;
    return s_propertyRegistrations;
}

// Rebinds each entry that carries the name, because a class may stand in the table several times:
// "Team" has four entries, and changing just one would leave the old function running for the
// other three. The answer is what the first of them held. The name must not be null. Since
// CreateLevelObjects reads the table at level start, a binding counts from the next start on.
PropertyRegistration BindPropertyRegistration(const char* name, PropertyRegistration registerNames)
{
    PropertyRegistration previous = nullptr;
    // A separate flag is needed because null is a legal value of an entry, as with "PhysicBody".
    // Testing previous for null instead could take the value of a later entry for that of the
    // first.
    bool first = true;
    for (PropertyRegistrationEntry& entry : s_propertyRegistrations)
        if (std::strcmp(entry.name, name) == 0)
        {
            if (first)
                previous = entry.registerNames;
            first = false;
            entry.registerNames = registerNames;
        }
    // Null means either that no entry has the name or that the first one held no function.
    return previous;
}

// The steps are built once, on the first call, and later calls return the same object. The
// reference can be written through, so a step may be replaced or set to null; the load tests each
// step before calling it.
LevelLoadSteps& GetLevelLoadSteps()
{
    // The lights are switched once the level's game state is loaded.
    static LevelLoadSteps steps = [] {
        LevelLoadSteps bound;
        bound.switchLightsByDayTime = &LightObj::SwitchAllByDayTime;
        bound.fillVehicleGeneratorCache = &VehicleGeneratorInfoCache::FillInstance;
        return bound;
    }();
    return steps;
}

// Asks the world host for the path stored under the key and falls back to the default name inside
// the level folder. With no path for "PASSMAP" and the folder levels\one, the result is
// levels\one\passmap.raw. Without a host or a folder only the bare passmap.raw is left. The file's
// existence is not checked here; that is up to whoever opens it.
CStr Server::GetLevelFilePath(const char* key, const char* defaultName)
{
    WorldHost* host = GetWorldHost();
    CStr path = host ? host->MakeLevelFilePath(key) : CStr();
    if (!path.empty())
        return path;
    CStr folder = host ? host->GetLevelFolder() : CStr();
    // The separator is added only to a folder that lacks one. An empty folder gets none, as a
    // leading backslash would turn the bare file name into a path from the drive's root.
    if (!folder.empty() && !EndsWithSeparator(folder))
        folder += "\\";
    return folder + defaultName;
}

// ---- level start

void Server::Init(World* world)
{
    m_cinematicUpdate = false;
    // The clock is read afresh so that the time base starts with this level and not with the
    // previous one.
    m_lastTime = GameClockSeconds();
    m_world = world;
    // The world and its level information are stored before the world size is asked for and before
    // CreateLevelObjects looks up level files.
    SetLevelInfo(world ? world->GetLevel() : nullptr);
    if (m_dynamicScene)
        m_dynamicScene->SetWorld(world);
    if (m_objects)
        m_objects->AllowSave(true);
    const float worldSize = GetWorldSize();
    SetGlobalPlayer(nullptr);
    CreateLevelObjects(worldSize);
}

// Replaces the per-level objects and fills the registrations that the load relies on. It belongs
// before LoadServer, which reads files into the external paths and the player pass map made here
// and skips either one if it is null.
void Server::CreateLevelObjects(float worldSize)
{
    // A level left loaded would leak its per-level objects here.
    delete m_externalPaths;
    m_externalPaths = new ExternalPaths;
    delete m_playerPassMap;
    m_playerPassMap = new PlayerPassMap;

    // Kernel, client and console are each allowed to be absent; the script line is then left out
    // and the level start goes on.
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    if (IConsole* console = client ? client->GetConsole() : nullptr)
        console->executeCommand(CStr(kServerScriptLine));

    delete g_ProcessManager;
    g_ProcessManager = new ProcessManager;
    // The pointer is held twice, in the global and in this member, but there is one object, so it
    // must be deleted only once.
    m_ownProcessManager = g_ProcessManager;
    g_ProcessManager->Init();
    g_ProcessManager->SetReceivers(m_objects);

    if (g_AIManager)
        g_AIManager->SetMatrix(CStr("void"), nullptr);
    // The table is read at this moment, in its written order. Functions bound after this loop have
    // no effect on the level being started.
    for (const PropertyRegistrationEntry& entry : s_propertyRegistrations)
        if (entry.registerNames)
            entry.registerNames();
    // The static gun's health name has no place in the fixed order.
    StaticAutoGun::RegisterPropertyNames();
    RegisterServerScriptFunctions();

    WorldHost* host = GetWorldHost();
    float cellSize = host ? host->GetLevelValue("PASSMAPCELLSIZE") : 0.0f;
    // Zero stands for a value that is not set, which is also what a missing host gives. A level
    // value of 8 is kept, while 0 becomes 16; the result is used for both directions of the map.
    if (cellSize == 0.0f)
        cellSize = kDefaultPassCellSize;
    delete m_map;
    m_map = new Map;
    // The order matters: the map gets its dimensions, is cleared, becomes the current instance and
    // only then takes its content from the file. A Clear after LoadFromFile would undo the
    // reading.
    m_map->Create(cellSize, cellSize, worldSize, worldSize);
    m_map->Clear();
    m_map->SetInstance();
    m_map->LoadFromFile(GetLevelFilePath("PASSMAP", "passmap.raw").c_str());
}

// ---- level load

void Server::LoadServer(XmlDocument* doc, XmlNode* sceneElement, bool keepManagers, int runtimeMode)
{
    Progress("AI: Loading Server...");
    // The mode is changed only for the length of the load and put back at the end. It has to be
    // set before the triggers are read, since FindOrCreateTrigger decides by it whether a repeated
    // name is logged. A return added between here and the last lines would leave the load's mode
    // in force.
    const int savedMode = m_objects ? m_objects->GetRuntimeMode() : 0;
    if (m_objects)
        m_objects->SetRuntimeMode(runtimeMode);
    // Files come before the scene because the prototypes are loaded there, and objects such as the
    // triggers are created from prototypes.
    LoadLevelFiles(keepManagers);
    LoadSceneAndTriggers(doc, sceneElement);
    InitPlayer();
    // A very small step of 0.0001 runs after the player's script and before the start event. The
    // process manager gets a larger step of 0.05 afterwards, so these two direct calls add up to
    // 0.0501.
    if (g_ProcessManager)
        g_ProcessManager->Update(0.0001f, 1);
    // The start event needs a player, and mode 1 leaves it out even when there is one.
    if (g_Player && runtimeMode != 1)
        g_Player->SendEvent(GE_GAME_START, 0.0f, AIParam(), AIParam());
    Progress("\t\tBefore first Update");
    if (g_ProcessManager)
        g_ProcessManager->Update(0.05f, 1);
    // Only mode 0 runs full server updates here: three steps of 0.01, 0.03 in total. They come
    // before the saved mode is restored, so they still run under the load's mode.
    if (runtimeMode == 0)
        for (int i = 0; i < 3; ++i)
            Update(0.01f);
    Progress("\t\tAfter first Update");
    Progress("AI: Finished Loading Server");
    if (m_objects)
        m_objects->SetRuntimeMode(savedMode);
}

// With keepManagers set, the relationships, the prototypes and the vehicle generator cache stay as
// they are. The remaining files are read either way, and the prototypes are refreshed in both
// cases.
void Server::LoadLevelFiles(bool keepManagers)
{
    // This is a borrowed pointer into the global properties' string. It is used again further
    // down, so that path must not be changed while this function runs.
    const char* gameObjects = g_GlobalProperties.m_gameObjectsPath.c_str();
    if (!keepManagers)
    {
        Progress("\tAI: Loading Relationship");
        if (g_Relationship)
        {
            g_Relationship->Load(g_GlobalProperties.m_relationshipPath.c_str());
            g_Relationship->Reload(g_GlobalProperties.m_relationshipPath.c_str());
        }
    }
    Progress("\tAI: Loading SoilProps");
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    const CStr soilProps = client ? client->pathToSoilProps.GetText() : CStr("data\\tiles\\TilesProps.xml");
    if (m_dynamicScene)
        m_dynamicScene->ReadSoilProps(soilProps.c_str());
    Progress("\tAI: Loading ExternalPaths");
    if (m_externalPaths)
        m_externalPaths->LoadFromFile(GetLevelFilePath("SERVEREXTERNALPATHS", "external_paths.xml").c_str());
    Progress("\tAI: Loading PlayerPassMap");
    if (m_playerPassMap)
        m_playerPassMap->LoadFromFile(GetLevelFilePath("PLAYERPASSMAP", "player_passmap.bin").c_str());
    if (!keepManagers)
    {
        Progress("\tAI: Loading GameObjects");
        if (G_PROTOTYPE_MANAGER)
            G_PROTOTYPE_MANAGER->LoadPrototypes(gameObjects);
        Progress("\tAI: Initializing VehicleGeneratorInfoCache");
        // The cache is filled right after the prototypes have been loaded, and only when they
        // were.
        if (GetLevelLoadSteps().fillVehicleGeneratorCache)
            GetLevelLoadSteps().fillVehicleGeneratorCache();
    }
    Progress("\tAI: Refreshing GameObjects");
    if (G_PROTOTYPE_MANAGER)
        G_PROTOTYPE_MANAGER->RefreshPrototypes(gameObjects);
    Progress("\tAI: Loading QuestStates");
    if (g_QuestStateManager)
        g_QuestStateManager->LoadFromXml(GetLevelFilePath("SERVERQUESTSTATES", "QuestStates.xml"));
    Progress("\tAI: QuestStates loaded");
}

// Scene, lights, triggers and names follow one another here. Triggers come after the scene because
// an object of the scene may already hold a trigger's name, which FindOrCreateTrigger has to find
// instead of making a second one.
void Server::LoadSceneAndTriggers(XmlDocument* doc, XmlNode* sceneElement)
{
    Progress("\tAI: Loading DynamicScene");
    LoadLevelScene(doc, sceneElement);
    Progress("\tAI: DynamicScene loaded");
    Progress("\tAI: Loading Waypoints");
    LoadLevelWaypoints(GetLevelFilePath("WAYPOINTS", "ways.xml"));
    Progress("\tAI: Waypoints loaded");
    if (GetLevelLoadSteps().switchLightsByDayTime)
        GetLevelLoadSteps().switchLightsByDayTime();
    // Set before the triggers are read: LoadTriggers may activate one at once, and what it starts
    // already finds the level marked as loaded.
    m_isLoaded = true;

    Progress("\tAI: Loading Triggers");
    LoadTriggers(GetLevelFilePath("TRIGGERSNAME", "triggers.xml").c_str());
    // The second file goes through the same reader, so a trigger named in both files is one object
    // that takes the later definition as well.
    LoadTriggers(GetLevelFilePath("CINEMATRIGGERSNAME", "cinemaTriggers.xml").c_str());
    Progress("\tAI: Triggers loaded");
    Progress("\tAI: Loading Object Names");
    if (m_objects)
        m_objects->LoadObjectNames(GetLevelFilePath("OBJECTNAMES", "object_names.xml").c_str());
    WorldHost* host = GetWorldHost();
    // This path does not go through GetLevelFilePath: a level that names no file gets the common
    // one under data, not a default inside its own folder.
    CStr modelNames = host ? host->GetLevelText("MODELNAMES") : CStr();
    LoadModelNames(modelNames.empty() ? "data\\if\\diz\\model_names.xml" : modelNames.c_str());
}

void Server::InitPlayer()
{
    Progress("\tAI: Initing Player");
    ScriptServer* scripts = g_Kernel ? g_Kernel->GetScriptServer() : nullptr;
    if (!scripts)
        return;
    FuncStack stack;
    // A status other than 0 is a script error. It is logged as text and the load continues, so a
    // failing InitPlayer does not stop the level.
    const int status = scripts->CallFunction("InitPlayer", stack, 0);
    if (status != 0)
        KLOG(LOG_LEVEL_ERROR, scripts->FormatError(status));
}

// ---- readers

void Server::LoadTriggers(const char* fileName)
{
    const CStr file(fileName);
    ref_ptr<XmlDocument> doc = ReadServerFileOrLog(file, " (", ")");
    if (!doc || !theObjects)
        return;
    ref_ptr<XmlNode> root = FindRootElement(doc.get(), "triggers");
    // Keeps the missing prototype to one message per file: ten new triggers without a prototype
    // give one line in the log, not ten.
    bool prototypeMissing = false;
    ForEachChildElement(doc.get(), root.get(), "trigger", [&](XmlNode* element) {
        const CStr name(XmlAttributeText(element, "Name"));
        // An element without a usable name is logged and left out. The return ends only this call
        // of the lambda, so the elements after it are still read.
        if (name.empty())
        {
            KLOG(LOG_LEVEL_ERROR, "Error: empty trigger name");
            return;
        }
        // The prototype is needed only for making a new trigger. A name that an object already
        // holds goes on, because refreshing it creates nothing.
        if (!theObjects->GetEntityByObjName(name) && GetPrototypeIdByName(CStr("trigger")) < 0)
        {
            if (!prototypeMissing)
                KLOG(LOG_LEVEL_ERROR, "Error: no \"trigger\" prototype; the triggers of " + file + " are skipped");
            prototypeMissing = true;
            return;
        }
        ITrigger* trigger = FindOrCreateTrigger(name);
        if (!trigger)
            return;
        // The definition is loaded before the questions below, which depend on it: whether there
        // is a script and in what state the trigger starts. A trigger without a script, or one
        // that is switched off, is not activated.
        trigger->LoadDefinition(doc.get(), element);
        if (trigger->HasScript() && trigger->GetTriggerState() != ITrigger::kStateOff)
            trigger->Activate();
    });
}

void Server::LoadModelNames(const char* fileName)
{
    const CStr file(fileName);
    ref_ptr<XmlDocument> doc = ReadServerFileOrLog(file, " ( ", " ) ");
    if (!doc)
        return;
    ref_ptr<XmlNode> root = FindRootElement(doc.get(), "ModelNames");
    if (!root)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: Tag <models> not found in file: " + file);
        return;
    }
    // Tested only after the file has been read and its root found, so a bad file is still logged
    // when there is no prototype manager.
    if (!G_PROTOTYPE_MANAGER)
        return;
    ForEachChildElement(doc.get(), root.get(), "Item", [](XmlNode* item) {
        const CStr id(XmlAttributeText(item, "id"));
        // A missing locForm counts as "0", and atoi also gives 0 for text that does not start with
        // a number. A negative value is raised to 0 before it is stored: "-3" becomes 0, "2" stays
        // 2.
        const int form = std::atoi(XmlAttributeText(item, "locForm", "0"));
        G_PROTOTYPE_MANAGER->SetDisplayName(id, CStr(XmlAttributeText(item, "value")));
        G_PROTOTYPE_MANAGER->SetLocForm(id, form < 0 ? 0 : form);
    });
}

// Loads a level with its scene taken from the given file. When that file cannot be used, the level
// still loads, from its own scene file.
void Server::LoadDynamicSceneFile(const char* fileName, bool keepManagers)
{
    const CStr file(fileName);
    XmlDocument* loaded = nullptr;
    CStr readerError;
    const XmlFileResult result = LoadXmlFile(file.c_str(), loaded, &readerError);
    // The ref_ptr holds the document for the rest of the function, so it and its elements stay
    // usable throughout LoadServer.
    ref_ptr<XmlDocument> doc(loaded);
    if (result != XML_FILE_READ || !doc)
    {
        // The reader's own message is preferred. Only when it gave none is a text chosen from the
        // result, so that a file that did not open and one that did not parse can be told apart in
        // the log.
        if (readerError.empty())
            readerError = result == XML_FILE_NOT_OPENED ? "cannot open" : "cannot parse";
        KLOG(LOG_LEVEL_ERROR, "Error: cannot open DynamicScene file: " + file + " " + readerError);
        // Null for document and element makes LoadLevelScene read the level's own scene file. The
        // barricades then come from there already, which is why this branch returns without
        // reloading them.
        LoadServer(nullptr, nullptr, keepManagers, 0);
        return;
    }
    ref_ptr<XmlNode> root = FindRootElement(doc.get(), "DynamicScene");
    LoadServer(doc.get(), root.get(), keepManagers, 0);
    // Has to follow LoadServer, because it removes the barricades that the load has just brought
    // in and replaces them with those of the level's own scene file.
    ReloadLevelBarricades();
}
