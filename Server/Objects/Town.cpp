// Town and its prototype info: the properties, the children and buildings,
// the defend team and the caravans, the workshops' one-time set-up, the
// price coefficients and the paths.
#include "Server/Objects/Town.h"

#include "Server/DataFile.h"
#include "Server/DynamicScene.h"
#include "Server/ObjectLoader.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/Basket.h"
#include "Server/Objects/Building.h"
#include "Server/Objects/Cabin.h"
#include "Server/Objects/Chassis.h"
#include "Server/Objects/Gadget.h"
#include "Server/Objects/Guns/CompoundGun.h"
#include "Server/Objects/Guns/Gun.h"
#include "Server/Objects/Location.h"
#include "Server/Objects/PropertyIds.h"
#include "Server/Objects/Team.h"
#include "Server/Objects/Vehicle.h"
#include "Server/Objects/VehiclesGenerator.h"
#include "Server/Objects/Ware.h"
#include "Server/Objects/Workshop.h"
#include "Server/ProcessManager.h"
#include "Server/Relationship.h"
#include "Server/ResourceManager.h"
#include "core/AIParam.h"
#include "core/Assert.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "scene/servers/ServerHost.h"
#include "script/ScriptContext.h"

#include <algorithm>

namespace {

Object* CreateTownDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* TownBase()
{
    return Settlement::GetStaticClass();
}

const char kTownTeamPrototype[] = "settlementTeam";
const char kTownCaravanPrototype[] = "caravanTeam";
const char kTownScratchName[] = "Temporary";
// Delay before a caravan held back by a nearby player is looked at again; see OnTargetReached.
const float kTownCaravanRecheck = 5.0f;
const int kTownNoBuildingType = BUILDING_NONE;

int TownResourceIdOf(const char* name)
{
    return g_ResourceManager ? g_ResourceManager->GetResourceId(CStr(name)) : -1;
}

// Accepts derived classes as well, and answers false for a null object or record.
bool TownIsOfClass(const Obj* object, rtClass* record)
{
    return object && record && object->GetClass()->IsDerivedFrom(record);
}

// A building without prototype info counts as BUILDING_NONE, so it matches no search for a shop or
// a workshop.
int TownBuildingTypeOf(const Building* building)
{
    const BuildingPrototypeInfo* info = building->GetPrototypeInfo();
    return info ? info->m_buildingType : kTownNoBuildingType;
}

// A scratch object of the prototype; the caller removes it.
Obj* NewTownScratchObject(int prototypeId)
{
    if (!theObjects || prototypeId < 0)
        return nullptr;
    return theObjects->GetEntityByObjId(theObjects->CreateNewObject(prototypeId, CStr(kTownScratchName), -1, -1));
}

// ---- script methods

Town* TownSelf(IScriptContext& context)
{
    // May give null, so each script method below tests the result before using it.
    return static_cast<Town*>(context.GetObject(0, "Town"));
}

bool ScriptSpawnCaravanToLocation(IScriptContext& context)
{
    // A missing name is passed on as an empty string. Without a town the script gets a null
    // object.
    Town* self = TownSelf(context);
    const char* name = context.GetString(1);
    context.PushObject(self ? self->SpawnCaravanToLocation(CStr(name ? name : "")) : nullptr);
    return true;
}

bool ScriptGetOpenGateToPlayer(IScriptContext& context)
{
    // Without a town false is pushed, so the script still receives the value that the binding
    // declares.
    Town* self = TownSelf(context);
    context.PushBool(self && self->GetOpenGateToPlayer());
    return true;
}

bool ScriptSetOpenGateToPlayer(IScriptContext& context)
{
    if (Town* self = TownSelf(context))
        self->SetOpenGateToPlayer(context.GetBool(1));
    return true;
}

bool ScriptSetRuined(IScriptContext& context)
{
    if (Town* self = TownSelf(context))
        self->SetRuined(context.GetBool(1));
    return true;
}

bool ScriptIsRuined(IScriptContext& context)
{
    Town* self = TownSelf(context);
    context.PushBool(self && self->IsRuined());
    return true;
}

}  // namespace

// The class record takes only the table's address, so the default-built entry has to stay last as
// the end mark.
const ScriptMethodBinding Town::s_scriptMethods[] = {
    ScriptMethodBinding("SpawnCaravanToLocation", ScriptSpawnCaravanToLocation, "Team", "string locationName", ""),
    ScriptMethodBinding("GetOpenGateToPlayer", ScriptGetOpenGateToPlayer, "bool", "void", ""),
    ScriptMethodBinding("SetOpenGateToPlayer", ScriptSetOpenGateToPlayer, "void", "bool openGate",
                        "Sets whether the town may open gates to player"),
    ScriptMethodBinding("SetRuined", ScriptSetRuined, "void", "bool bRuined", "Sets/removes ruin status"),
    ScriptMethodBinding("IsRuined", ScriptIsRuined, "bool", "void", "Returns ruin status"),
    ScriptMethodBinding(),
};

// ---- the prototype

bool TownPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!SettlementPrototypeInfo::LoadFromXML(doc, element))
        return false;
    // Set after the base has loaded, so this kind replaces whatever the base chose.
    SetCollisionKind(SIMPLE_COLLISION_MODEL);
    XmlGetAttributeString(m_musicName, element, "MusicName");
    XmlGetAttributeString(m_gateModelFile, element, "GateModelFile");
    ReadFloatAttribute(m_stayOpenTime, element, "StayOpenTime");
    ReadIntAttribute(m_maxDefenders, element, "MaxDefenders");
    QEL_ASSERT(m_maxDefenders <= MAX_VEHICLES_IN_TEAM);
    XmlGetAttributeString(m_gunGeneratorName, element, "GunGenerator");
    XmlGetAttributeString(m_gunAffixGeneratorName, element, "GunAffixGenerator");
    XmlGetAttributeString(m_cabinsAndBasketsAffixGeneratorName, element, "CabinsAndBasketsAffixGenerator");
    struct NonNegative
    {
        int& field;
        const char* key;
    } counts[] = {{m_desiredGunsInWorkshop, "DesiredGunsInWorkshop"},
                  {m_gunAffixesCount, "GunAffixesCount"},
                  {m_cabinsAndBasketsAffixesCount, "CabinsAndBasketsAffixesCount"},
                  {m_numCollisionLayersBelowVehicle, "NumCollisionLayersBelowVehicle"}};
    // A value that is missing or negative leaves the field as it was: -3 is dropped, while 0 is
    // taken and means none.
    for (const NonNegative& count : counts)
    {
        int value = 0;
        if (ReadIntAttribute(value, element, count.key) && value >= 0)
            count.field = value;
    }
    LoadArticles(m_articles, doc, element);
    // Emptied first, so that loading again does not mix old coefficients with new ones.
    m_resourceCoeffs.clear();
    ForEachChildElement(doc, element, "ResourceCoeff", [this](XmlNode* node) {
        CStr resource;
        XmlGetAttributeString(resource, node, "Resource");
        const int id = g_ResourceManager ? g_ResourceManager->GetResourceId(resource) : -1;
        // An unknown resource costs only its own entry; the remaining elements are still read.
        if (id == -1)
        {
            KLOG(LOG_LEVEL_INFO, "Unknown resource name: " + resource);
            return;
        }
        PriceCoefficient coefficient;
        ReadFloatAttribute(coefficient.Coeff, node, "Coeff");
        ReadFloatAttribute(coefficient.Dispersion, node, "Dispersion");
        m_resourceCoeffs.insert(std::make_pair(id, coefficient));
    });
    // Both durations stay 0 when no gate model is named or there is no client to ask, as each
    // comes from the model's own animation.
    m_gateCloseDuration = 0.0f;
    m_gateOpenDuration = 0.0f;
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    if (!m_gateModelFile.empty() && client)
    {
        const int item = client->GetItemId(m_gateModelFile);
        m_gateCloseDuration = client->GetUnitProperty3008(item, Town::GATE_ANIM_CLOSING);
        m_gateOpenDuration = client->GetUnitProperty3008(item, Town::GATE_ANIM_OPEN);
    }
    return true;
}

// Turns the names read by LoadFromXML into prototype ids. This is a separate, later step, so a
// name may refer to a prototype that is loaded after this one. InitializeWorkshops skips a
// generator whose id is -1.
void TownPrototypeInfo::PostLoad()
{
    SettlementPrototypeInfo::PostLoad();
    m_gunGeneratorId = PrototypeIdOf(m_gunGeneratorName);
    m_gunAffixGeneratorId = PrototypeIdOf(m_gunAffixGeneratorName);
    m_cabinsAndBasketsAffixGeneratorId = PrototypeIdOf(m_cabinsAndBasketsAffixGeneratorName);
    for (Article& article : m_articles)
        article.ResolvePrototypeName();
}

Obj* TownPrototypeInfo::CreateObject()
{
    return new Town(this);
}

// ---- the class

rtClass Town::s_rtClass = {"Town", sizeof(Town), &CreateTownDirectly, &TownBase, -1, Town::s_scriptMethods, 0};

// Settlement has no level of its own.
PropertyTable Town::s_properties(&SimplePhysicObj::s_properties);

// The limit starts as the prototype's value, or 1 without a prototype, and can be changed for each
// town through the MaxDefenders property.
Town::Town(const TownPrototypeInfo* info)
    : Settlement(info), m_gateTimer(0.0f, 0.0f), m_maxDefenders(info ? info->m_maxDefenders : 1)
{
}

Town::~Town() = default;

Object* Town::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

TownPrototypeInfo* Town::GetPrototypeInfo() const
{
    return dynamic_cast<TownPrototypeInfo*>(Obj::GetPrototypeInfo());
}

int Town::GetNumCollisionLayersBelowVehicle() const
{
    const TownPrototypeInfo* info = GetPrototypeInfo();
    return info ? info->m_numCollisionLayersBelowVehicle : 2;
}

// ---- properties

void Town::RegisterPropertyNames()
{
    s_properties.RegisterProperty("MaxDefenders", PropertyIds::MaxDefenders, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("OpenGateToPlayer", PropertyIds::OpenGateToPlayer, PROPERTY_SAVE_IF_CHANGED);
}

// Ids that the town does not know go on to Settlement. The three property methods must handle the
// same ids, or a value could be set but not read back or compared with its default.
bool Town::SetPropertyById(int id, const AIParam& value)
{
    if (id == PropertyIds::MaxDefenders)
    {
        m_maxDefenders = value.AsInt();
        QEL_ASSERT(m_maxDefenders <= MAX_VEHICLES_IN_TEAM);
    }
    else if (id == PropertyIds::OpenGateToPlayer)
        m_openGateToPlayer = value.AsInt() != 0;
    else
        return Settlement::SetPropertyById(id, value);
    return true;
}

bool Town::GetPropertyValueById(int id, AIParam& value)
{
    if (id == PropertyIds::MaxDefenders)
        value.SetId(m_maxDefenders);
    else if (id == PropertyIds::OpenGateToPlayer)
        value.SetId(m_openGateToPlayer ? 1 : 0);
    else
        return Settlement::GetPropertyValueById(id, value);
    return true;
}

// MaxDefenders repeats the constructor's expression, so a fresh town's value equals its default.
// Change the two together.
bool Town::GetDefaultPropertyValueById(int id, AIParam& value)
{
    if (id == PropertyIds::MaxDefenders)
    {
        const TownPrototypeInfo* info = GetPrototypeInfo();
        value.SetId(info ? info->m_maxDefenders : 1);
    }
    else if (id == PropertyIds::OpenGateToPlayer)
        value.SetId(1);
    else
        return Settlement::GetDefaultPropertyValueById(id, value);
    return true;
}

// ---- creation and children

void Town::OnCreated()
{
    Settlement::OnCreated();
    // Only the team itself is made here, with no vehicles added to it; OnLocationEvent sends those
    // in as hostile vehicles arrive. A created object that is not a Team is not made a part.
    if (theObjects)
    {
        const int id =
            theObjects->CreateNewObject(PrototypeIdOf(CStr(kTownTeamPrototype)), GetName() + "_DefendTeam", -1, -1);
        if (Team* team = dynamic_cast<Team*>(theObjects->GetEntityByObjId(id)))
            SetPart(CStr(kDefendTeam), team);
    }
    // Each fallback is taken before its location exists.
    CreateLocation(LOCATION_DEFENCE, CStr("_defend"), GetDefendPosition());
    CreateLocation(LOCATION_DEPLOYMENT, CStr("_deploy"), GetDeployPosition());
    CreateLocation(LOCATION_ENTRANCE, CStr("_enter"), GetEnterPosition());
    CreateLocation(LOCATION_CARAVAN, CStr("_caravan"), GetCaravanPosition());
}

// Buildings are accepted on top of whatever the base class allows.
bool Town::CanHaveChild(const rtClass* childClass) const
{
    return Settlement::CanHaveChild(childClass) ||
           (childClass && childClass->IsDerivedFrom(Building::GetStaticClass()));
}

// Children other than buildings get only the base treatment. A building is also given the town as
// parent, takes over its belong, and has its id recorded for the searches by type.
bool Town::AddChild(Obj* child)
{
    const bool added = Settlement::AddChild(child);
    Building* building = dynamic_cast<Building*>(child);
    if (!building)
        return added;
    if (building->GetParentId() != GetId())
        building->SetParent(GetId(), false);
    building->SetBelong(GetBelong());
    // Adding a building a second time keeps a single id, so GetBuildingsOfType does not return it
    // twice.
    if (std::find(m_buildingIds.begin(), m_buildingIds.end(), building->GetId()) == m_buildingIds.end())
        m_buildingIds.push_back(building->GetId());
    return added;
}

// ---- update

void Town::Update(float frameTime, int updateMode)
{
    Settlement::Update(frameTime, updateMode);
    // A frame of zero length starts no quest and no workshop set-up, but the gate is still
    // updated. InitializeWorkshops is called every other frame and returns at once after its first
    // run.
    if (frameTime != 0.0f)
    {
        GenerateDynamicQuest();
        InitializeWorkshops();
    }
    UpdateGate(frameTime);
}

// ---- events

int Town::ProcessEvent(const GameEventRecord& event)
{
    // As the base class has handled the event already, its result matters only for events that the
    // switch does not name.
    const int handled = Settlement::ProcessEvent(event);
    switch (event.m_eventId)
    {
    case GE_OBJECT_ENTERS_LOCATION:
    case GE_OBJECT_LEAVES_LOCATION:
        OnLocationEvent(event);
        return 1;
    case GE_TARGET_REACHED:
        OnTargetReached(event);
        return 1;
    // Skipping a cinematic and letting it end lead to the same handler, so both leave the town in
    // the same state.
    case GE_SKIP_CINEMATIC:
    case GE_END_CINEMATIC:
        OnCinematicEnded();
        return 1;
    case GE_IN_CINEMATIC:
    case GE_CINEMATIC_ENTER_FADE_IN:
        OnInCinematic();
        return 1;
    case GE_PLAYER_VEHICLE_HORN:
        OnHorn();
        return 1;
    default:
        return handled;
    }
}

// Reads the object's id from the first parameter and the location's kind from the second; both
// must be of id type. The kind may be written even when null is returned, so test the result
// first.
Obj* Town::LocationEventVehicle(const GameEventRecord& event, int& kind) const
{
    if (event.m_param1.GetType() != AIPARAM_ID || event.m_param2.GetType() != AIPARAM_ID || !theObjects)
        return nullptr;
    kind = event.m_param2.AsInt();
    Obj* object = theObjects->GetEntityByObjId(event.m_param1.AsInt());
    // The class must be exactly Vehicle: objects of a derived class are ignored, unlike in
    // TownIsOfClass.
    return object && object->GetClass() == Vehicle::GetStaticClass() ? object : nullptr;
}

void Town::OnLocationEvent(const GameEventRecord& event)
{
    int kind = -1;
    Obj* vehicle = LocationEventVehicle(event, kind);
    if (!vehicle)
        return;
    const bool enters = event.m_eventId == GE_OBJECT_ENTERS_LOCATION;
    // The entrance needs both entering and leaving, so it is handled before the test below drops
    // every leave event.
    if (kind == LOCATION_ENTRANCE)
    {
        if (enters)
            OnEntranceEntered(vehicle);
        else
            OnEntranceLeft(vehicle);
        return;
    }
    if (!enters || kind != LOCATION_DEFENCE || !g_Relationship)
        return;
    // A relation above 1 calls up no defender; 1 or less does.
    if (g_Relationship->GetRelation(GetBelong(), vehicle->GetBelong()) > 1)
        return;
    Team* defenders = GetDefendTeam();
    // One vehicle is added per entry until the limit is reached. With a limit of 3, a team of two
    // gets a third vehicle and a team of three gets nothing.
    if (!defenders || defenders->GetVehicleCount() >= m_maxDefenders)
        return;
    if (Obj* spawned = SpawnVehicle())
        defenders->AddChild(spawned);
}

void Town::OnTargetReached(const GameEventRecord& event)
{
    Obj* sender = theObjects ? theObjects->GetEntityByObjId(event.m_senderId) : nullptr;
    if (!sender)
        return;
    IPlayer* player = dynamic_cast<IPlayer*>(g_Player);
    Obj* playerVehicle = player ? player->GetVehicle() : nullptr;
    // The player's vehicle is tested first, because its arrival belongs to the town's paths and
    // must not reach the caravan code.
    if (playerVehicle && sender == playerVehicle)
    {
        OnPlayerVehicleReachedPath(event);
        return;
    }
    // Any caravan of the town's list, whatever kind of team its prototype
    // makes.
    const TeamList& caravans = GetCaravanTeams();
    if (std::find(caravans.begin(), caravans.end(), sender) == caravans.end())
        return;
    // Being in the caravan list is what makes this cast valid, so the search above has to come
    // first.
    Team* caravan = static_cast<Team*>(sender);
    // A distance equal to the limit still counts as near. Without a player vehicle the caravan is
    // removed at once.
    if (playerVehicle && caravan->GetDistToPhysicObj(playerVehicle) <= g_GlobalProperties.m_distanceFromPlayerToMoveout)
    {
        // The caravan waits at the gate until the player has gone.
        if (g_ProcessManager)
            g_ProcessManager->PostEvent(GE_TARGET_REACHED, GetId(), sender->GetId(), kTownCaravanRecheck,
                                        event.m_param1, event.m_param2, 1);
        return;
    }
    caravan->Remove();
}

// ---- caravans

Team* Town::SpawnCaravanToLocation(const CStr& locationName)
{
    // An object of that name which is not a Location becomes null here and is reported in the same
    // way as a missing one.
    Location* location = dynamic_cast<Location*>(theObjects ? theObjects->GetEntityByObjName(locationName) : nullptr);
    if (!location)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: SpawnCaravanToLocation: location '" + locationName + "' doesn't exist.");
        return nullptr;
    }
    return SpawnCaravanToLocation(location);
}

// An object that is not a Location turns into null, which the overload below logs and refuses.
Team* Town::SpawnCaravanToLocation(Obj* location)
{
    return SpawnCaravanToLocation(dynamic_cast<Location*>(location));
}

Team* Town::SpawnCaravanToLocation(Location* location)
{
    if (!location)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: NULL location passed to SpawnCaravanToLocation for " + Describe());
        return nullptr;
    }
    if (!theObjects)
        return nullptr;
    // Counted from the caravans out now, the first free name: an earlier
    // caravan that is gone leaves its number to a later one.
    int number = int(GetCaravanTeams().size());
    CStr name;
    // With two caravans out the first name tried ends in _Caravan2; if an object still bears it,
    // _Caravan3 is next. GetIdByName answers -1 for a free name, which ends the loop.
    do
        name = GetName() + "_Caravan" + CStr(number++);
    while (theObjects->GetIdByName(name) != -1);
    const int id = theObjects->CreateNewObject(PrototypeIdOf(CStr(kTownCaravanPrototype)), name, -1, -1);
    Team* caravan = dynamic_cast<Team*>(theObjects->GetEntityByObjId(id));
    if (!caravan)
        return nullptr;
    AddChild(caravan);
    // A caravan is returned and given its destination even when no vehicle could be spawned, so
    // callers can't take a non-null result to mean that it has one.
    if (Obj* vehicle = SpawnVehicle())
        caravan->AddChild(vehicle);
    // Set last, when the vehicle has already joined the team.
    caravan->SetDestination(location->PhysicObj::GetPosition());
    return caravan;
}

// ---- buildings

Town::BuildingList Town::GetBuildingsOfType(int type) const
{
    BuildingList buildings;
    for (int id : m_buildingIds)
    {
        Building* building = dynamic_cast<Building*>(theObjects ? theObjects->GetEntityByObjId(id) : nullptr);
        if (building && TownBuildingTypeOf(building) == type)
            buildings.push_back(building);
    }
    return buildings;
}

// Each type appears once, however many buildings share it. Buildings without prototype info add
// BUILDING_NONE to the set.
void Town::CollectBuildingTypes(std::set<int>& types) const
{
    for (int id : m_buildingIds)
        if (Building* building = dynamic_cast<Building*>(theObjects ? theObjects->GetEntityByObjId(id) : nullptr))
            types.insert(TownBuildingTypeOf(building));
}

// The object's class alone picks the type: wares, gadgets and guns go to the shop, while cabins,
// baskets, vehicles and chassis go to the workshop. Among several buildings of that type the one
// added first is returned; anything else gives null.
Building* Town::GetBuildingForObject(Obj* object) const
{
    if (!object)
        return nullptr;
    int type = -1;
    if (TownIsOfClass(object, Ware::GetStaticClass()) || TownIsOfClass(object, Gadget::GetStaticClass()) ||
        TownIsOfClass(object, Gun::GetStaticClass()) || TownIsOfClass(object, CompoundGun::GetStaticClass()))
        type = BUILDING_SHOP;
    else if (TownIsOfClass(object, Cabin::GetStaticClass()) || TownIsOfClass(object, Basket::GetStaticClass()) ||
             TownIsOfClass(object, Vehicle::GetStaticClass()) || TownIsOfClass(object, Chassis::GetStaticClass()))
        type = BUILDING_WORKSHOP;
    else
        return nullptr;
    BuildingList buildings = GetBuildingsOfType(type);
    return buildings.empty() ? nullptr : buildings.front();
}

// The choice needs an object's class, not just a prototype id, so a temporary object is made,
// asked about and removed. The building returned does not depend on it. Null also comes back when
// the object can't be made.
Building* Town::GetBuildingForPrototype(int prototypeId) const
{
    Obj* scratch = NewTownScratchObject(prototypeId);
    if (!scratch)
        return nullptr;
    Building* building = GetBuildingForObject(scratch);
    scratch->Remove();
    return building;
}

// ---- workshops and coefficients

float Town::GetResourceCoeff(const Obj* object) const
{
    const PrototypeInfo* info = object ? object->GetPrototypeInfo() : nullptr;
    if (!info || !g_ResourceManager)
        return 1.0f;
    for (const auto& entry : m_resourceCoeffs)
        if (g_ResourceManager->IsKindOf(info->m_resourceType, entry.first))
            return entry.second;
    return 1.0f;
}

void Town::InitializeWorkshops()
{
    if (!m_shouldInitializeWorkshops)
        return;
    // Cleared before any work, so the set-up is tried just once, even when the prototype info is
    // missing.
    m_shouldInitializeWorkshops = false;
    const TownPrototypeInfo* info = GetPrototypeInfo();
    if (!info)
        return;
    // Articles go to the building that suits their prototype. One with no suitable building in
    // this town, or whose building is not a Workshop, is left out.
    for (const Article& article : info->m_articles)
        if (Workshop* workshop = dynamic_cast<Workshop*>(GetBuildingForPrototype(article.GetPrototypeId())))
            workshop->AddArticleCopy(article);
    // Besides the listed articles, every prototype of the GOODS resource type is offered to its
    // building. Without that resource the list stays empty and the loop does nothing.
    PrototypeManager::IdList goods;
    const int goodsType = TownResourceIdOf("GOODS");
    if (G_PROTOTYPE_MANAGER && goodsType != -1)
        G_PROTOTYPE_MANAGER->GetPrototypeIdsOfResourceType(goodsType, goods);
    for (int prototype : goods)
    {
        Obj* scratch = NewTownScratchObject(prototype);
        if (!scratch)
            continue;
        Building* building = GetBuildingForObject(scratch);
        scratch->Remove();
        if (Workshop* workshop = dynamic_cast<Workshop*>(building))
            workshop->AddArticle(prototype);
    }
    m_resourceCoeffs.clear();
    for (const auto& entry : info->m_resourceCoeffs)
    {
        // Dispersion is a percentage. A Coeff of 1.5 with a Dispersion of 20 gives d = 0.2, a
        // factor between 0.8 and 1.2, and so a result from 1.2 to 1.8. It is drawn here once, so
        // later calls of GetResourceCoeff see a steady value.
        const float d = entry.second.Dispersion * 0.01f;
        m_resourceCoeffs[entry.first] = entry.second.Coeff * RandomFloat(1.0f - d, 1.0f + d);
    }
    // Shops and workshops are joined into one list because the stocking below treats them alike,
    // as Workshop objects.
    BuildingList workshops = GetBuildingsOfType(BUILDING_SHOP);
    const BuildingList garages = GetBuildingsOfType(BUILDING_WORKSHOP);
    workshops.insert(workshops.end(), garages.begin(), garages.end());
    for (Building* building : workshops)
    {
        Workshop* workshop = dynamic_cast<Workshop*>(building);
        if (!workshop)
            continue;
        // Guns are filled in before the affixes are applied, so the new guns can receive them.
        // Each of the three steps depends only on its own generator, and an id of -1 skips that
        // step alone.
        if (info->m_gunGeneratorId != -1)
            workshop->FillGunsRepository(info->m_gunGeneratorId, info->m_desiredGunsInWorkshop);
        if (info->m_gunAffixGeneratorId != -1)
            workshop->ApplyAffixes(REPOSITORY_GUNS_AND_GADGETS, info->m_gunAffixGeneratorId, info->m_gunAffixesCount,
                                   TownResourceIdOf("GUN"));
        if (info->m_cabinsAndBasketsAffixGeneratorId != -1)
            workshop->ApplyAffixes(REPOSITORY_CABINS_AND_BASKETS, info->m_cabinsAndBasketsAffixGeneratorId,
                                   info->m_cabinsAndBasketsAffixesCount, TownResourceIdOf("VEHICLE_PART"));
    }
}

// ---- paths and state

CinematicPath& Town::PathOfKind(int kind)
{
    return kind == PATH_EXIT ? m_exitPath : m_entryPath;
}

// Vehicle points are stored as given, but camera points are stored relative to the town. For a
// town at (100, 0, 50), a camera point (110, 5, 50) is kept as (10, 5, 0). An unknown kind changes
// nothing.
void Town::SetPath(int kind, const CinematicPath::VehiclePoints& points, const CinematicPath::CameraPoints& camera)
{
    if (kind != PATH_ENTRY && kind != PATH_EXIT)
    {
        QEL_ASSERT(0);
        return;
    }
    CinematicPath& path = PathOfKind(kind);
    path.GetVehiclePoints() = points;
    path.GetCameraPoints().clear();
    const CVector origin = GetPosition();
    for (const CVector& point : camera)
        path.GetCameraPoints().push_back(point - origin);
}

// The reverse of SetPath: the town's present position is added to the camera points, so they
// follow a town that has been moved. Both lists are replaced, not extended; for an unknown kind
// they are left untouched.
void Town::GetPath(int kind, CinematicPath::VehiclePoints& points, CinematicPath::CameraPoints& camera)
{
    if (kind != PATH_ENTRY && kind != PATH_EXIT)
    {
        QEL_ASSERT(0);
        return;
    }
    const CinematicPath& path = PathOfKind(kind);
    points = path.GetVehiclePoints();
    camera.clear();
    const CVector origin = GetPosition();
    for (const CVector& point : path.GetCameraPoints())
        camera.push_back(point + origin);
}

void Town::SetRuined(bool ruined)
{
    // Stored before the message goes out, so whoever handles it already reads the new state from
    // IsRuined. The message is sent even when the value has not changed.
    m_ruined = ruined;
    ServerPostMessage(APPMSG_TOWN_RUINED, GetId(), ruined ? 1 : 0);
}
