/*
 * Runs a laid mine through two timed states while it drops to the ground. Update moves it from
 * unarmed to armed and then to its own explosion, with one timer serving both states. The timer,
 * the state and the fall speed are saved together, since the time means nothing without its state.
 */
#include "Server/Objects/Guns/Mine.h"

#include "Server/Objects/Guns/ShellClassRecord.h"
#include "Server/Utils.h"
#include "core/XmlAttributes.h"

IMPLEMENT_PROTOTYPE_ONLY_RTCLASS(Mine, Rocket)

bool MinePrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!RocketPrototypeInfo::LoadFromXML(doc, element))
        return false;
    ReadFloatAttribute(m_ttl, element, "TTL");
    ReadFloatAttribute(m_timeForActivation, element, "TimeForActivation");
    return true;
}

Obj* MinePrototypeInfo::CreateObject()
{
    return new Mine(this);
}

Mine::Mine(const MinePrototypeInfo* info) : Rocket(info)
{
    EnableCollision(true);
}

Mine::~Mine() = default;

MinePrototypeInfo* Mine::GetPrototypeInfo() const
{
    return static_cast<MinePrototypeInfo*>(Obj::GetPrototypeInfo());
}

void Mine::Update(float frameTime, int updateMode)
{
    SimplePhysicObj::Update(frameTime, updateMode);
    const MinePrototypeInfo* info = GetPrototypeInfo();
    if (!info)
        return;
    const float dt = frameTime;
    m_stateTime += dt;
    if (m_mineState == MINE_NOT_ARMED)
    {
        if (m_stateTime > info->m_timeForActivation)
        {
            // The timer restarts so that TTL counts from arming: with TimeForActivation 2 and TTL
            // 100 the mine goes off about 102 s after laying.
            m_stateTime = 0.0f;
            m_mineState = MINE_ARMED;
        }
    }
    else if (m_stateTime > info->m_ttl && !IsRemoved())
    {
        Explode();
        Remove();
    }
    // Speed changes before position: from rest, a 0.1 s frame gives -0.981 m/s and a drop of
    // 0.0981 m. The clamp below then keeps the mine from sinking under its resting height.
    m_yVelocity -= 9.81f * dt;
    CVector p = GetPosition();
    p.y += m_yVelocity * dt;
    const float floor = GetPointOnGround2D(p.x, p.z, true).y + info->m_size.y;
    if (p.y < floor)
        p.y = floor;
    SetPosition(p);
}

bool Mine::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Rocket::SaveRuntimeToXML(doc, element))
        return false;
    WriteFloatAttribute(element, "yVelocity", m_yVelocity);
    WriteIntAttribute(element, "MineState", m_mineState);
    WriteFloatAttribute(element, "TL", m_stateTime);
    return true;
}

bool Mine::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Rocket::LoadRuntimeFromXML(doc, element))
        return false;
    ReadFloatAttribute(m_yVelocity, element, "yVelocity");
    ReadIntAttribute(m_mineState, element, "MineState");
    ReadFloatAttribute(m_stateTime, element, "TL");
    return true;
}
