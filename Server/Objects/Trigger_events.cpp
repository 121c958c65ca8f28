// Trigger: the game events it hears, the objects it notes for the script
// and the firing that hands the next update to the script.
#include "Server/Objects/Trigger.h"

#include "Server/Objects/Base/ObjContainer.h"
#include "Server/ProcessManager.h"

#include <algorithm>

void Trigger::AppendUnique(int id)
{
    if (std::find(m_objectIds.begin(), m_objectIds.end(), id) == m_objectIds.end())
        m_objectIds.push_back(id);
}

void Trigger::RecordCallEvent(const GameEventRecord& event)
{
    m_callEventId = event.m_eventId;
    Obj* sender = theObjects ? theObjects->GetEntityByObjId(event.m_senderId) : nullptr;
    if (sender)
    {
        // The name as the object holds it: Obj's own GetName answers a
        // copy, a new string for every event a trigger hears.
        const Object* named = sender;
        m_callObjName = named->GetName();
        m_callObjId = sender->GetId();
    }
    else
    {
        m_callObjName = "Unknown";
        m_callObjId = -1;
    }
}

void Trigger::Fire(const GameEventRecord& event)
{
    if (m_state != TS_EVENTWAIT)
        return;
    m_state = TS_ACTION;
    RecordCallEvent(event);
}

int Trigger::ProcessEvent(const GameEventRecord& event)
{
    Obj::ProcessEvent(event);
    switch (event.m_eventId)
    {
    case GE_OBJECT_ENTERS_LOCATION:
    case GE_OBJECT_LEAVES_LOCATION:
    case GE_OBJECT_IN_LOCATION:
        AppendUnique(event.m_param1.AsInt());
        Fire(event);
        break;
    case GE_OBJECT_DIE:
    case GE_OBJECT_DIE_SENSE:
    case GE_TARGET_REACHED:
        AppendUnique(event.m_senderId);
        Fire(event);
        break;
    case GE_TIME_PERIOD:
    case GE_FRAMES_PASSED:
        // A timer re-arms only when it fires: one that finds the trigger
        // busy or off stops until the next Activate.
        if (m_state == TS_EVENTWAIT)
        {
            PostTimer(event.m_eventId);
            Fire(event);
        }
        break;
    case GE_START_CINEMATIC_MSG:
        if (event.m_param1.AsInt() == m_idForCinema)
            Fire(event);
        break;
    case GE_START_CINEMATIC_FLY:
        if (event.m_param1.ToString() == m_flyPath)
            Fire(event);
        break;
    default:
        if (event.m_param1.GetType() != AIPARAM_UNDEFINE)
            m_objectIds.push_back(event.m_param1.AsInt());
        if (event.m_param2.GetType() != AIPARAM_UNDEFINE)
            m_objectIds.push_back(event.m_param2.AsInt());
        Fire(event);
        break;
    }
    return 1;
}
