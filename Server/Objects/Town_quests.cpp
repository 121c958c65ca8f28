// Town: the dynamic quests it offers as their hirer. One generation
// attempt per closing of its open quests: up to three tries of a drawn
// kind, each looking for a target of its own.
#include "Server/Objects/Town.h"

#include "Server/DynamicQuestManager.h"
#include "Server/DynamicScene.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Location.h"
#include "Server/Objects/NameTables.h"
#include "Server/Objects/Player.h"
#include "Server/Objects/Vehicle.h"
#include "Server/Relationship.h"
#include "core/Log.h"
#include "core/Random.h"

namespace {

// Chooses a target for a town's next quest and passes the kind, the target's id and the town's id
// to DynamicQuestManager, which makes the quest object. GenerateDynamicQuest is gated by
// m_questsGenerated, which UpdateQuestsGenerated recomputes from the quests still open. The Try
// methods share one contract: null means that this kind gave no quest, and the caller may draw
// again. A town's quests are found by scanning the object container for its id as the hirer.
const int kTownQuestTries = 3;
const int kStatusNotTaken = 0;
const int kStatusProcessing = 1;
const char kTownHuntQuestClass[] = "DynamicQuestHunt";

// Takes null, so the result of an id lookup can go straight in; callers test it first in their
// conditions, which guards the calls on the object that follow.
bool TownQuestIsLive(const Obj* object)
{
    return object && !object->IsDead() && !object->IsRemoved();
}

// Every live quest of the container hired by the town.
template <class F>
void ForEachTownQuest(int townId, F f)
{
    if (!theObjects)
        return;
    for (int id : theObjects->GetAllObjectIds())
    {
        Obj* object = theObjects->GetEntityByObjId(id);
        // The cast gives null both for a null object and for one that is no quest, so the test of
        // quest below also covers an id that finds nothing.
        const IDynamicQuest* quest = dynamic_cast<const IDynamicQuest*>(object);
        if (quest && !object->IsRemoved() && quest->GetHirerId() == townId)
            f(object, *quest);
    }
}

DynamicQuestObject* CreateTownQuest(int kind, int targetId, int hirerId)
{
    return theObjects ? DynamicQuestManager(theObjects).CreateDynamicQuest(kind, targetId, hirerId) : nullptr;
}

bool IsOpenTownQuestStatus(int status)
{
    return status == kStatusNotTaken || status == kStatusProcessing;
}

}  // namespace

DynamicQuestObject* Town::GenerateDynamicQuest()
{
    if (m_questsGenerated)
        return nullptr;
    // Set before the draw, so a lost draw or three fruitless tries use up the attempt too; the
    // next comes only after UpdateQuestsGenerated has cleared the flag.
    m_questsGenerated = true;
    const float drawn = float(EngineRand()) / 32767.0f;
    // With a probability of 0.25, a raw draw of 8000 gives about 0.244 and goes on, while 9000
    // gives about 0.275 and ends here.
    if (!(drawn <= g_GlobalProperties.m_probabilityToGenerateDynamicQuestInTown))
        return nullptr;
    // Each try draws its kind anew, so one kind may be tried twice and another not at all.
    for (int attempt = 0; attempt < kTownQuestTries; ++attempt)
    {
        DynamicQuestObject* quest = nullptr;
        switch (RandomIntDiv(4))
        {
        case 0:
            quest = TryDestroyQuest();
            break;
        case 1:
            quest = TryReachQuest();
            break;
        case 2:
            quest = TryConvoyQuest();
            break;
        default:
            quest = TryHuntQuest();
            break;
        }
        if (quest)
            return quest;
    }
    return nullptr;
}

DynamicQuestObject* Town::TryDestroyQuest()
{
    IDestroyQuestNames* names = DynamicScene::GetDestroyQuestNames();
    if (!names || !names->HasTargetNames() || !theObjects || !g_Relationship)
        return nullptr;
    std::vector<int> candidates;
    for (int id : theObjects->GetAllObjectIds())
    {
        Obj* object = theObjects->GetEntityByObjId(id);
        // Only objects of exactly the Vehicle class pass, not of derived ones; they must be
        // outside any repository, updating and still unnamed. The name test keeps the renaming
        // below from replacing a name that something may already look up.
        if (!TownQuestIsLive(object) || object->GetClass() != Vehicle::GetStaticClass() || object->GetParentRepository() ||
            !(object->GetFlags() & OBJ_FLAG_UPDATING) || !object->GetName().empty())
            continue;
        if (g_Relationship->GetRelation(GetBelong(), object->GetBelong()) <= 1)
            candidates.push_back(id);
    }
    // The random index below needs at least one candidate.
    if (candidates.empty())
        return nullptr;
    const int target = candidates[RandomInt(unsigned(candidates.size()))];
    // The name is taken only once a target is certain, so a search that finds nobody leaves the
    // supply of names as it was.
    theObjects->RenameObject(target, names->TakeTargetName());
    return CreateTownQuest(DYNAMIC_QUEST_DESTROY, target, GetId());
}

DynamicQuestObject* Town::TryReachQuest()
{
    if (!theObjects)
        return nullptr;
    std::vector<int> candidates;
    for (int id : theObjects->GetAllObjectIds())
    {
        Obj* object = theObjects->GetEntityByObjId(id);
        // The exact class match is what makes the static_cast below valid.
        if (object == this || !TownQuestIsLive(object) || object->GetClass() != Town::GetStaticClass())
            continue;
        if (!static_cast<Town*>(object)->IsRuined() && !object->GetName().empty())
            candidates.push_back(id);
    }
    if (candidates.empty())
        return nullptr;
    return CreateTownQuest(DYNAMIC_QUEST_REACH, candidates[RandomIntDiv(int(candidates.size()))], GetId());
}

DynamicQuestObject* Town::TryConvoyQuest()
{
    // A convoy needs both ends: a destination name, and a deployment location at this town.
    if (m_caravansDest.empty() || !GetLocationOfKind(LOCATION_DEPLOYMENT) || !theObjects)
        return nullptr;
    Obj* destination = theObjects->GetEntityByObjName(m_caravansDest);
    // A location is accepted as it is; a town has to pass further checks. If the name finds
    // nothing, both casts give null and the error at the end is logged.
    if (Location* location = dynamic_cast<Location*>(destination))
        return CreateTownQuest(DYNAMIC_QUEST_CONVOY, location->GetId(), GetId());
    if (Town* town = dynamic_cast<Town*>(destination))
    {
        // A dead or ruined destination is a normal state of the game and ends the try silently,
        // unlike the wrong level data logged below.
        if (!TownQuestIsLive(town) || town->IsRuined())
            return nullptr;
        if (!town->GetLocationOfKind(LOCATION_CARAVAN))
        {
            KLOG(LOG_LEVEL_ERROR, "Error: town for dynamic quest hasn't caravan location: '" + m_caravansDest + "'");
            return nullptr;
        }
        return CreateTownQuest(DYNAMIC_QUEST_CONVOY, town->GetId(), GetId());
    }
    KLOG(LOG_LEVEL_ERROR, "Error: invalid location name for caravan: '" + m_caravansDest + "'");
    return nullptr;
}

DynamicQuestObject* Town::TryHuntQuest()
{
    // Both a missing player and one without a vehicle end in null, since a cast of a null pointer
    // gives null.
    IPlayer* player = dynamic_cast<IPlayer*>(g_Player);
    Obj* vehicle = player ? player->GetVehicle() : nullptr;
    return vehicle ? CreateTownQuest(DYNAMIC_QUEST_HUNT, vehicle->GetId(), GetId()) : nullptr;
}

void Town::UpdateQuestsGenerated()
{
    bool open = false;
    ForEachTownQuest(GetId(), [&open](Obj*, const IDynamicQuest& quest) { open = open || IsOpenTownQuestStatus(quest.GetStatus()); });
    // Assigned rather than only cleared, so the flag also becomes true when an open quest exists
    // that this town did not just generate.
    m_questsGenerated = open;
}

std::vector<int> Town::GetDynamicQuestIds() const
{
    const Player* player = dynamic_cast<const Player*>(g_Player);
    const bool huntTaken = player && player->IsHuntQuestTaken();
    std::vector<int> ids;
    ForEachTownQuest(GetId(), [&ids, huntTaken](Obj* object, const IDynamicQuest&) {
        // Once the player has taken a hunt quest, the town's hunt quests drop out of the list,
        // while its other kinds stay.
        if (!huntTaken || !object->GetClass()->IsDerivedFromName(kTownHuntQuestClass))
            ids.push_back(object->GetId());
    });
    return ids;
}
