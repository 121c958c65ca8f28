#pragma once
// RadioManager: turns game events around the player into radio chatter. It
// picks a phrase key that says what happened and how the speakers stand
// towards the player and posts it to the interface (66560), which plays or
// shows the phrase. A child of the player, who subscribes it to his
// vehicle's death and broken parts and to his vehicle changes; vehicles
// that notice someone subscribe it to their own.
//
// Stale senders or parameters end a handler silently. Made only through
// its prototype (the class record's create function and Clone refuse with
// an assertion).

#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/PrototypeInfo.h"

enum
{
    APPMSG_RADIO_PHRASE = 66560,  // (belong, kind, 0, 0, key); (-1, 0, 0, 0, "") resets
};

// The phrase kinds.
enum RadioPhraseKind
{
    RADIO_DEATH = 0,
    RADIO_FIRST_SIGHTING = 1,
    RADIO_BROKEN_PART = 2,
    RADIO_PLAYER_HIT_NEUTRAL = 3,
    RADIO_BECAME_HOSTILE = 4,
};

class RadioManagerPrototypeInfo : public PrototypeInfo
{
public:
    Obj* CreateObject() override;
};

class RadioManager : public Obj
{
    DECLARE_RTCLASS(RadioManager)
public:
    explicit RadioManager(const PrototypeInfo* info);

    Object* Clone() override;
    // Handled for the six codes it speaks about, else the base's answer.
    int ProcessEvent(const GameEventRecord& event) override;

    // Posts the phrase while enabled.
    void Say(int kind, int belong, const char* key);
    bool IsEnabled() const { return m_enabled; }

private:
    void OnObjectDie(const GameEventRecord& event);
    void OnPartBroken(const GameEventRecord& event);
    void OnUnderAttack(const GameEventRecord& event);
    void OnRelationChanged(const GameEventRecord& event);
    void OnNoticeSomeone(const GameEventRecord& event);
    // GE_UNSUBSCRIBE of the event to the object.
    void Unsubscribe(int objectId, int eventId);

    bool m_enabled = true;
};
