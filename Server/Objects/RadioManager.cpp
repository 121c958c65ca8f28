/*
 * Chooses a phrase key for each handled game event and posts it as a message. ProcessEvent lets
 * the base see the event, then passes it to one handler, which looks up the ids it carries,
 * compares the belongs of those involved with the player's and calls Say. Objects are reached by
 * id through theObjects at the moment of handling, so no handler keeps a pointer between events.
 * The relation between two belongs decides whether the "neutral" or the "enemy" wording is used.
 */
#include "Server/Objects/RadioManager.h"

#include "Server/DynamicScene.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/ProcessManager.h"
#include "Server/Relationship.h"
#include "core/Assert.h"
#include "scene/servers/ServerHost.h"

#include <vector>

namespace {

Object* CreateRadioManagerDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* RadioManagerBase()
{
    return Obj::GetStaticClass();
}

// Without a relationship table the answer is 0, which RadioIsNeutral counts as enemy.
int RadioRelation(int a, int b)
{
    return g_Relationship ? g_Relationship->GetRelation(a, b) : 0;
}

// "neutral" stands for neutral, ally or own (above 1), "enemy" for the rest.
bool RadioIsNeutral(int a, int b)
{
    return RadioRelation(a, b) > 1;
}

int RadioPlayerBelong()
{
    return g_Player ? g_Player->GetBelong() : 0;
}

Obj* RadioLive(int id)
{
    return theObjects ? theObjects->GetEntityByObjId(id) : nullptr;
}

// An object that is gone gives 0, so callers cannot tell it from one whose belong is 0.
int RadioBelongOf(int id)
{
    Obj* object = RadioLive(id);
    return object ? object->GetBelong() : 0;
}

}  // namespace

Obj* RadioManagerPrototypeInfo::CreateObject()
{
    return new RadioManager(this);
}

rtClass RadioManager::s_rtClass = {"RadioManager", sizeof(RadioManager), &CreateRadioManagerDirectly,
                                   &RadioManagerBase, -1, nullptr, 0};

RadioManager::RadioManager(const PrototypeInfo* info) : Obj(info) {}

Object* RadioManager::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

// Takes the kind first, but the message carries the belong before the kind; keep the swap when
// changing either side.
void RadioManager::Say(int kind, int belong, const char* key)
{
    if (m_enabled)
        ServerPostMessage(APPMSG_RADIO_PHRASE, belong, kind, 0, 0, CStr(key), AIParam());
}

// Addressed to the object that sent the event, with this manager's id as the sender and the event
// code as first parameter. Without a process manager the subscription stays.
void RadioManager::Unsubscribe(int objectId, int eventId)
{
    if (!g_ProcessManager)
        return;
    AIParam code;
    code.SetId(eventId);
    g_ProcessManager->PostEvent(GE_UNSUBSCRIBE, objectId, GetId(), 0.0f, code, AIParam(), 1);
}

int RadioManager::ProcessEvent(const GameEventRecord& event)
{
    // The base sees every event first, but its answer counts only for codes not listed below. The
    // listed ones return 1 even when the handler stays silent.
    const int handled = Obj::ProcessEvent(event);
    switch (event.m_eventId)
    {
    case GE_OBJECT_DIE: OnObjectDie(event); return 1;
    case GE_PART_BROKEN: OnPartBroken(event); return 1;
    case GE_RELATION_CHANGED: OnRelationChanged(event); return 1;
    case GE_NOTICE_SOMEONE: OnNoticeSomeone(event); return 1;
    case GE_UNDER_ATTACK: OnUnderAttack(event); return 1;
    case GE_PLAYER_VEHICLE_CHANGED:
        if (m_enabled)
            ServerPostMessage(APPMSG_RADIO_PHRASE, -1, 0, 0, 0, CStr(), AIParam());
        return 1;
    default: return handled;
    }
}

void RadioManager::OnObjectDie(const GameEventRecord& event)
{
    Obj* sender = RadioLive(event.m_senderId);
    IVehicle* dead = dynamic_cast<IVehicle*>(sender);
    // Losing the object, a sender that is no vehicle, or one that still has health all end here
    // without a phrase.
    if (!dead || !dead->IsWithoutHealth())
        return;
    const int player = RadioPlayerBelong();
    const int d = sender->GetBelong();
    Say(RADIO_DEATH, d, RadioIsNeutral(player, d) ? "neutral_self_died" : "enemy_self_died");
    std::vector<Obj*> linked;
    dead->CollectLinkedVehicles(linked);
    for (Obj* other : linked)
    {
        // The sender has already had its own phrase above, so it is skipped if the linked list
        // contains it.
        if (!other || other == sender)
            continue;
        const int h = other->GetBelong();
        static const char* const kKeys[2][2] = {{"enemy_enemy_died", "enemy_neutral_died"},
                                                {"neutral_enemy_died", "neutral_neutral_died"}};
        // The row is the player's relation to the linked vehicle, the column the dead one's
        // relation to it. With 3 and 1 the indices are 1 and 0, giving "neutral_enemy_died".
        Say(RADIO_DEATH, h, kKeys[RadioIsNeutral(player, h)][RadioIsNeutral(d, h)]);
    }
}

void RadioManager::OnPartBroken(const GameEventRecord& event)
{
    Obj* sender = RadioLive(event.m_senderId);
    IVehicle* broken = dynamic_cast<IVehicle*>(sender);
    if (!broken)
        return;
    const int player = RadioPlayerBelong();
    const int d = sender->GetBelong();
    Say(RADIO_BROKEN_PART, d, RadioIsNeutral(player, d) ? "neutral_self_broken" : "enemy_self_broken");
    std::vector<Obj*> linked;
    broken->CollectLinkedVehicles(linked);
    for (Obj* other : linked)
    {
        if (!other || other == sender)
            continue;
        const int w = other->GetBelong();
        // Asks how the linked vehicle stands towards the broken one: at 2 it is passed over, at 1
        // it leads to a phrase.
        if (RadioRelation(w, d) > 1)
            continue;
        Say(RADIO_BROKEN_PART, d, RadioIsNeutral(player, w) ? "neutral_enemy_broken" : "enemy_enemy_broken");
    }
}

void RadioManager::OnUnderAttack(const GameEventRecord& event)
{
    // Done before the tests below, so the first attack ends the subscription whether or not a
    // phrase follows.
    Unsubscribe(event.m_senderId, GE_UNDER_ATTACK);
    const int player = RadioPlayerBelong();
    const int c = RadioBelongOf(event.m_senderId);
    const int a = RadioBelongOf(event.m_param1.AsInt());
    // The attacked side must not be the player's, the attacker must be, and the relation must be
    // at least 2.
    if (c != player && a == player && RadioRelation(player, c) >= 2)
        Say(RADIO_PLAYER_HIT_NEUTRAL, c, "neutral_player_hit_me");
}

void RadioManager::OnRelationChanged(const GameEventRecord& event)
{
    // Here the first parameter is a belong, not an object id as in OnUnderAttack. Returning before
    // Unsubscribe keeps the subscription alive for changes that concern other belongs.
    if (event.m_param1.AsInt() != RadioPlayerBelong())
        return;
    Unsubscribe(event.m_senderId, GE_RELATION_CHANGED);
    Say(RADIO_BECAME_HOSTILE, RadioBelongOf(event.m_senderId), "neutral_player_become_enemy");
}

void RadioManager::OnNoticeSomeone(const GameEventRecord& event)
{
    Obj* noticer = RadioLive(event.m_senderId);
    Obj* noticed = RadioLive(event.m_param1.AsInt());
    const int player = RadioPlayerBelong();
    if (!noticer || !noticed || noticed->GetBelong() != player)
        return;
    const int b = noticer->GetBelong();
    // At relation 1 or below both sides speak, the player's first; at 2 only the noticer does.
    if (RadioRelation(player, b) <= 1)
    {
        Say(RADIO_FIRST_SIGHTING, player, "neutral_first_see_other");
        Say(RADIO_FIRST_SIGHTING, b, "enemy_first_see_other");
    }
    else
        Say(RADIO_FIRST_SIGHTING, b, "neutral_first_see_other");
}
