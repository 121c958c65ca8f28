// The dynamic scene file: a level's placement of its game objects, or a
// saved game's whole run-time state, read into and written from the object
// container; the loader of one "Object" element.
#include "Server/DynamicScene.h"

#include "Server/DataFile.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeInfo.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/PassageData.h"
#include "Server/ProcessManager.h"
#include "Server/Relationship.h"
#include "Server/Server.h"
#include "core/Assert.h"
#include "core/CheckedAttributes.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "scene/servers/ServerHost.h"

#include <climits>
#include <cstdlib>

namespace {

IDestroyQuestNames* g_destroyQuestNames = nullptr;

const char kSceneRoot[] = "DynamicScene";
const char kPlayerPrototype[] = "player";
const char kDefaultPlayerName[] = "Player1";
const int kDefaultPlayerBelong = 1100;
// A name no designer gives: renaming through it makes the container index
// the object's current name again.
const char kScratchName[] = "random name which cannot be used !$%";

bool PassesFilter(const PrototypeInfo* info, const ObjectClassFilter& filter)
{
    if (filter.empty())
        return true;
    for (const rtClass* record : filter)
        if (info && info->IsPrototypeOf(record))
            return true;
    return false;
}

ref_ptr<XmlNode> NewElement(XmlDocument* doc, const char* name)
{
    return ref_ptr<XmlNode>(doc->CreateNode(XML_NODE_ELEMENT, name));
}

bool IsPlayer(Obj* object)
{
    return dynamic_cast<IPlayer*>(object) != nullptr;
}

// The player the pending passage has brought, not yet settled on this map.
Obj* ArrivingPlayer()
{
    return g_PassageData && g_Player && g_Player->IsPassing() ? g_Player : nullptr;
}

// The ids of every object in the container's order: a pass that may
// remove or create objects walks a copy, never the live list.
std::vector<int> AllObjectIds()
{
    return theObjects ? theObjects->GetAllObjectIds() : std::vector<int>();
}

void ReadRelationship(XmlDocument* doc, XmlNode* element)
{
    // The saved tolerances are the current ones; the file's are read again
    // beside them, as a level start reads them.
    delete g_Relationship;
    g_Relationship = new Relationship;
    g_Relationship->LoadFromXml(doc, element);
    g_Relationship->Reload(g_GlobalProperties.m_relationshipPath.c_str());
}

// The player made when the scene has none.
void CreateDefaultPlayer()
{
    const int prototype = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(CStr(kPlayerPrototype)) : -1;
    const int id = prototype == -1 ? -1
                                   : theObjects->CreateObjectWithBelong(prototype, CStr(kDefaultPlayerName), -1,
                                                                        kDefaultPlayerBelong);
    Obj* player = theObjects->GetEntityByObjId(id);
    if (!player)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: the scene has no player, and none could be made of the prototype '") +
                                  kPlayerPrototype + "'");
        return;
    }
    SetGlobalPlayer(player);
}

void RefreshName(Obj* object)
{
    const CStr name = object->GetName();
    object->SetName(CStr(kScratchName));
    object->SetName(name);
}

void FixUpPlayer()
{
    if (!g_Player)
        CreateDefaultPlayer();
    if (g_Player)
    {
        RefreshName(g_Player);
        if (const IPlayer* player = dynamic_cast<const IPlayer*>(g_Player))
            if (Obj* vehicle = player->GetVehicle())
                RefreshName(vehicle);
    }
    // The kernel's name is set again even for the same player: the scene
    // may have replaced the object it named.
    SetGlobalPlayer(g_Player);
}

void RunPostLoadSteps()
{
    const std::vector<int> ids = AllObjectIds();
    for (int id : ids)
    {
        Obj* object = theObjects->GetEntityByObjId(id);
        if (!object)
            continue;
        object->RunPostLoadStep1();
        if (object->IsRemoved())
            ServerSendMessage(APPMSG_OBJECT_DEAD, id);
        if (object->IsDead())
            ServerSendMessage(APPMSG_OBJECT_DEAD, id);
    }
    for (int id : ids)
        if (Obj* object = theObjects->GetEntityByObjId(id))
            if (!object->IsRemoved())
                object->RunPostLoadStep2();
}

const char* AttributeText(XmlNode* element, const char* name)
{
    const char* text = element->GetAttribute(name);
    return text ? text : "";
}

}  // namespace

void DynamicScene::SetDestroyQuestNames(IDestroyQuestNames* names)
{
    g_destroyQuestNames = names;
}

IDestroyQuestNames* DynamicScene::GetDestroyQuestNames()
{
    return g_destroyQuestNames;
}

bool DynamicScene::LoadFromFile(const char* path, const ObjectClassFilter& filter)
{
    ref_ptr<XmlDocument> doc = ReadXmlFileOrLog(path, "Error: No DynamicScene file: ", LOG_LEVEL_ERROR);
    if (!doc)
        return false;
    ref_ptr<XmlNode> root = FindRootElement(doc.get(), kSceneRoot);
    if (!root)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: No DynamicScene file: ") + path + ": no \"DynamicScene\" element");
        return false;
    }
    KLOG(LOG_LEVEL_INFO, "\t\t Scene loading begin");
    const bool loadedScene = LoadFromXml(doc.get(), root.get(), filter);
    KLOG(LOG_LEVEL_INFO, "\t\t Scene loading end");
    return loadedScene;
}

bool DynamicScene::LoadFromXml(XmlDocument* doc, XmlNode* root, const ObjectClassFilter& filter)
{
    if (!theObjects)
        return false;
    if (filter.empty() && !theObjects->empty())
        AssertFailed("theObjects->empty()", __FILE__, __LINE__);
    if (!doc || !root)
        return false;
    const bool fullSave = IsFullSaveMode();
    m_physicTime = 0.0f;
    if (fullSave)
        ReadFiniteFloat(m_physicTime, root, "PhysicTimeAccumulator", "DynamicScene");
    if (ref_ptr<XmlNode> relationship = FirstChildElement(doc, root, "relationship"))
        ReadRelationship(doc, relationship.get());
    if (ref_ptr<XmlNode> names = FirstChildElement(doc, root, "TargetNamesForDestroy"))
        if (g_destroyQuestNames)
            g_destroyQuestNames->LoadTargetNames(doc, names.get());
    if (fullSave)
        if (ref_ptr<XmlNode> runtime = FirstChildElement(doc, root, "ObjContainerRuntime"))
            theObjects->LoadSlotTable(doc, runtime.get());
    // The objects that travel from the last level come back under their
    // ids before the scene's own take any.
    if (g_PassageData)
        g_PassageData->MoveObjects();
    // Objects already here (a filtered load) may name objects of the old
    // game among their recipients.
    for (int id : AllObjectIds())
        if (Obj* object = theObjects->GetEntityByObjId(id))
            object->PurgeEventRecipients();
    if (fullSave)
        theObjects->BeginLoad();
    ForEachChildElement(doc, root, "Object",
                        [&](XmlNode* element) { LoadObjectFromXml(doc, element, filter); });
    if (fullSave)
        theObjects->EndLoad();
    theObjects->ProcessQueues();
    FixUpPlayer();
    RunPostLoadSteps();
    if (g_PassageData)
    {
        g_PassageData->PlacePlayerVehicle();
        SetPassageData(nullptr);
    }
    ServerPostMessage(APPMSG_OBJECTS_LOADED);
    if (g_Server)
    {
        // 0 when the file has none.
        int lastId = 0;
        ReadIntInRange(lastId, root, "LastId", INT_MIN, INT_MAX, "DynamicScene");
        g_Server->SetLastId(lastId);
    }
    return true;
}

bool DynamicScene::LoadSavedPart(XmlDocument* doc, XmlNode* saved, const char* partName, int& id)
{
    bool present = true;
    XmlGetAttributeBool(present, saved, "present");
    if (!present)
        return false;
    id = LoadObjectFromXml(doc, saved, ObjectClassFilter());
    if (id == -1)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: could not read object part from XML, part name = '") + partName + "'");
        return false;
    }
    return true;
}

int DynamicScene::LoadObjectFromXml(XmlDocument* doc, XmlNode* element, const ObjectClassFilter& filter)
{
    if (!doc || !element || !theObjects || !G_PROTOTYPE_MANAGER)
        return -1;
    const CStr prototype(AttributeText(element, "Prototype"));
    const int prototypeId = G_PROTOTYPE_MANAGER->GetPrototypeId(prototype);
    if (prototypeId == -1)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: unknown prototype in DynamicScene.xml: '" + prototype + "'");
        return -1;
    }
    const PrototypeInfo* info = G_PROTOTYPE_MANAGER->GetPrototypeInfo(prototypeId);
    if (!PassesFilter(info, filter))
        return -1;
    const bool fullSave = IsFullSaveMode();
    int id = -1;
    if (fullSave)
        ReadObjectId(id, element, "ObjectId", "DynamicScene");
    const CStr name(AttributeText(element, "Name"));
    // The player who arrives from another map takes the place of the
    // level's own: that one is not made, nor the vehicle it holds, so no
    // name of theirs is taken twice.
    if (ArrivingPlayer() && info && info->IsPrototypeOf(g_Kernel->FindClass(CStr("Player"))))
    {
        KLOG(LOG_LEVEL_INFO, "The arriving player " + ArrivingPlayer()->GetName() + " takes the place of " + name);
        return -1;
    }
    if (!name.empty() && theObjects->GetEntityByObjName(name))
        KLOG(LOG_LEVEL_ERROR, "Attempting to load object " + name + " of prototype " + prototype +
                                  ", but an object with this name already exists!");
    // An id that is taken (a damaged save) is refused by the container,
    // which deletes the object it made.
    id = theObjects->CreateObject(prototypeId, name, -1, id);
    if (id == -1)
        return -1;
    Obj* object = theObjects->GetEntityByObjId(id);
    if (!object)
    {
        KLOG(LOG_LEVEL_ERROR, StrFormat("Error: object with id %d was created but it is not in the ObjContainer", id));
        return -1;
    }
    object->LoadFromXML(doc, element);
    if (IsPlayer(object))
    {
        if (!g_Player)
            SetGlobalPlayer(object);
        else if (g_Player != object)
        {
            object->Remove();
            return id;
        }
    }
    if (!fullSave && object->IsKindOf("JointedObj"))
    {
        KLOG(LOG_LEVEL_ERROR, "Error: invalid object in DynamicScene: " + name);
        QEL_CRITICAL_ERROR();
        // The hook returned: the level goes on without the object.
        object->Remove();
        return -1;
    }
    return id;
}

bool DynamicScene::SaveToFile(const char* path)
{
    ref_ptr<XmlDocument> doc(g_Kernel ? g_Kernel->NewXmlDocument() : nullptr);
    ref_ptr<XmlNode> root = doc ? NewElement(doc.get(), kSceneRoot) : ref_ptr<XmlNode>();
    if (!path || !root || !doc->AppendChild(root.get()))
        return false;
    const bool saved = SaveToXml(doc.get(), root.get());
    CStr error;
    if (WriteXmlFile(path, doc.get(), error) != 1)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: cannot save DynamicScene file ") + path + ": " + error);
        return false;
    }
    return saved;
}

bool DynamicScene::SaveToXml(XmlDocument* doc, XmlNode* root)
{
    if (!doc || !root)
        return false;
    const bool fullSave = IsFullSaveMode();
    if (fullSave)
        root->SetAttribute("PhysicTimeAccumulator", CStrFromFloat(m_physicTime).c_str());
    if (fullSave && g_Relationship)
    {
        ref_ptr<XmlNode> relationship = NewElement(doc, "relationship");
        g_Relationship->SaveToXml(doc, relationship.get());
        root->AppendChild(relationship.get());
    }
    ref_ptr<XmlNode> names = NewElement(doc, "TargetNamesForDestroy");
    if (g_destroyQuestNames)
        g_destroyQuestNames->SaveTargetNames(doc, names.get());
    root->AppendChild(names.get());
    if (theObjects)
        theObjects->SaveToXML(doc, root);
    if (fullSave)
    {
        ref_ptr<XmlNode> events = NewElement(doc, "ProcessManager");
        root->AppendChild(events.get());
        if (g_ProcessManager)
            g_ProcessManager->SaveToXml(doc, events.get());
    }
    root->SetAttribute("LastId", CStr(g_Server ? g_Server->GetLastId() : 0).c_str());
    return true;
}
