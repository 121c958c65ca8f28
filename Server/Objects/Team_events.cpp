// Team: game events and the per-frame behaviour step.
#include "Server/Objects/Team.h"

#include "Server/Objects/Base/ObjContainer.h"
#include "Server/ProcessManager.h"

namespace {

const char kAttackState[] = "Attack";

// The state is told by its name, so kAttackState must match the AI's state name exactly.
bool IsInAttackState(const AI& ai)
{
    return ai.GetCurrentState().name == kAttackState;
}

}  // namespace

int Team::ProcessEvent(const GameEventRecord& event)
{
    // The base class sees the event first, but its result is returned only for events that the
    // switch does not list.
    const int handled = Obj::ProcessEvent(event);
    switch (event.m_eventId)
    {
    case GE_OBJECT_DIE:
        if (Obj* sender = theObjects ? theObjects->GetEntityByObjId(event.m_senderId) : nullptr)
            RemoveChild(sender);
        m_behaviourDirty = true;
        return 1;
    case GE_UNDER_ATTACK:
    {
        const int attackerId = event.m_param1.AsInt();
        Obj* attacker = theObjects ? theObjects->GetEntityByObjId(attackerId) : nullptr;
        if (IsEnemyOf(attacker))
            OnAttackedBy(attackerId);
        return 1;
    }
    case GE_NOTICE_ENEMY: OnNoticeEnemy(event.m_param1.AsInt()); return 1;
    case GE_PLAYER_VEHICLE_CHANGED: m_behaviourDirty = true; return 1;
    default: return handled;
    }
}

// A team already attacking is given no new command. Its tactic is still marked for a fresh choice,
// made at the next UpdateBehaviour.
void Team::OnNoticeEnemy(int enemyId)
{
    if (!IsInAttackState(m_ai))
    {
        AIParam enemy;
        enemy.SetId(enemyId);
        m_ai.AddCommand(2, enemy);
    }
    m_behaviourDirty = true;
}

void Team::OnAttackedBy(int attackerId)
{
    AttackTarget(attackerId);
}

// In the attack state the first state parameter is taken as the target's id; any other state
// clears the tactic.
void Team::AdjustBehaviour()
{
    if (IsInAttackState(m_ai))
        ChooseTactic(m_ai.GetState1Param(0).AsInt());
    else
        SetTactic(nullptr);
}

void Team::Update(float frameTime, int updateMode)
{
    if (m_frozen)
        return;
    Obj::Update(frameTime, updateMode);
    UpdateBehaviour(frameTime, updateMode);
}

void Team::UpdateBehaviour(float, int)
{
    if (m_behaviourDirty)
    {
        AdjustBehaviour();
        m_behaviourDirty = false;
    }
    if (m_vehicles.empty() && m_removeWhenChildrenDead)
        Remove();
    // Only the AI step below waits for the timer; a dirty tactic is dealt with above on every
    // unfrozen update.
    if ((m_flags & (OBJ_FLAG_DEAD | OBJ_FLAG_REMOVED)) || m_parentRepository || !TickTimeOut())
        return;
    m_ai.AIAction(this);
    m_flags |= OBJ_FLAG_TIME_OUT;
    m_timeOut = kBehaviourPeriod;
    if (m_regroupRequested)
    {
        // Cleared first, so one request gives one command. It is added after AIAction and so plays
        // no part in this step's action.
        m_regroupRequested = false;
        AIParam center;
        center.SetVector(GetTargetsCenter());
        m_ai.AddCommand(1, center);
    }
}
