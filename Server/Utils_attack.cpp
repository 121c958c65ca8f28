// The rule that punishes the player for attacking a party that was not
// his enemy.
#include "Server/Utils.h"

#include "Server/DynamicQuestManager.h"
#include "Server/DynamicScene.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/ProcessManager.h"
#include "Server/Relationship.h"
#include "core/AIParam.h"
#include "core/Assert.h"

namespace {

// The first town in the container's order that is still friendly to the
// belong.
Obj* FindFriendlyTown(int belong)
{
    // The container is used unchecked here, so the caller tests theObjects first.
    const ObjSlotTable& objects = theObjects->GetAllObjects();
    for (int slot = objects.GetHead(); slot >= 0; slot = objects.GetRecord(slot).m_next)
    {
        Obj* object = objects.GetRecord(slot).m_object;
        // A null or non-town object fails the cast and is skipped. Friendly means a relation above
        // 1, read from the town's side towards the belong.
        if (dynamic_cast<ITown*>(object) && g_Relationship->GetRelation(object->GetBelong(), belong) > 1)
            return object;
    }
    return nullptr;
}

}  // namespace

void OnPlayerAttacksVictim(Obj* victim, float damage)
{
    if (!victim)
    {
        AssertFailed("victim", __FILE__, __LINE__);
        return;
    }
    Obj* vehicle = DynamicScene::GetPlayerVehicle();
    if (!vehicle || !g_Relationship)
        return;
    const int victimBelong = victim->GetBelong(), playerBelong = vehicle->GetBelong();
    // The relation is read on both sides of the tolerance change, since only the comparison of the
    // two shows that this very hit turned the party.
    const int before = g_Relationship->GetRelation(victimBelong, playerBelong);
    // Damage of 10 changes the tolerance by -40.
    g_Relationship->IncTolerance(victimBelong, playerBelong, damage * -4.0f);
    const int after = g_Relationship->GetRelation(victimBelong, playerBelong);
    const int file = g_Relationship->GetFileRelation(victimBelong, playerBelong);
    // Passes only on the step from above 1 to 1 or below. A further hit on a party already hostile
    // finds before at 1 or less and stops here, so the event and the quest are not repeated with
    // each shot.
    if (!(file > 1 && before > 1 && after <= 1))
        return;
    AIParam player;
    player.SetId(playerBelong);
    victim->SendEvent(GE_RELATION_CHANGED, 0.0f, player, AIParam());
    // The event above needs no object container; the search for a town does.
    if (!theObjects)
        return;
    if (Obj* town = FindFriendlyTown(playerBelong))
        DynamicQuestManager(theObjects).CreateDynamicQuest(DYNAMIC_QUEST_PEACE, victim->GetId(), town->GetId());
}
