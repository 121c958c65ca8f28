/*
 * Runs a location through two timed phases, waiting and active, and removes it at the end of the
 * second. The prototype supplies both durations and the effect name, while the object keeps one
 * clock and one state that Update advances. Activate restarts that clock, so the active time is
 * counted from activation and not from creation. The clock and the state are saved together,
 * because the clock means nothing without knowing which phase it measures.
 */
#include "Server/Objects/TemporaryLocation.h"

#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"
#include "core/Assert.h"
#include "core/CheckedAttributes.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

bool TemporaryLocationPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!LocationPrototypeInfo::LoadFromXML(doc, element))
        return false;
    ReadFiniteFloat(m_ttl, element, "TTL", "TemporaryLocationPrototypeInfo");
    ReadFiniteFloat(m_activateTime, element, "ActivateTime", "TemporaryLocationPrototypeInfo");
    XmlGetAttributeString(m_effect, element, "Effect");
    return true;
}

namespace {

Object* CreateTemporaryLocationDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* TemporaryLocationBase()
{
    return Location::GetStaticClass();
}

}  // namespace

rtClass TemporaryLocation::s_rtClass = {"TemporaryLocation", sizeof(TemporaryLocation),
                                        &CreateTemporaryLocationDirectly, &TemporaryLocationBase, -1, nullptr, 0};

TemporaryLocation::TemporaryLocation(const TemporaryLocationPrototypeInfo* info) : Location(info)
{
    SetActive(false);
}

TemporaryLocation::~TemporaryLocation() {}

Object* TemporaryLocation::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

TemporaryLocationPrototypeInfo* TemporaryLocation::GetPrototypeInfo() const
{
    return dynamic_cast<TemporaryLocationPrototypeInfo*>(Obj::GetPrototypeInfo());
}

// At most one change happens per call. With ActivateTime 2, TTL 5 and steps of 0.5, the location
// still waits at 2.0, activates at 2.5 with the clock back at 0, and is removed when the clock
// reads 5.5. Without prototype info both limits are 0.
void TemporaryLocation::Update(float frameTime, int updateMode)
{
    Location::Update(frameTime, updateMode);
    m_timeLived += frameTime;
    const TemporaryLocationPrototypeInfo* info = GetPrototypeInfo();
    const float ttl = info ? info->m_ttl : 0.0f;
    const float activateTime = info ? info->m_activateTime : 0.0f;
    if (m_tlState == TL_ACTIVE && m_timeLived > ttl)
        Remove();
    else if (m_tlState == TL_WAITING && m_timeLived > activateTime)
        Activate();
}

bool TemporaryLocation::Activate()
{
    // The time by which the wait overshot ActivateTime is dropped, not taken off the TTL.
    m_timeLived = 0.0f;
    m_tlState = TL_ACTIVE;
    SetActive(true);
    return true;
}

SgNode* TemporaryLocation::CreateEffect()
{
    const TemporaryLocationPrototypeInfo* info = GetPrototypeInfo();
    if (!info || info->m_effect.empty())
        return nullptr;
    // The last argument decides who owns the node: false leaves it to the caller, true in
    // ShowEffect hands it to the scene.
    return CreateSgNodeAt(info->m_effect, GetPosition(), GetRotation(), false);
}

void TemporaryLocation::ShowEffect()
{
    const TemporaryLocationPrototypeInfo* info = GetPrototypeInfo();
    if (info && !info->m_effect.empty())
        CreateSgNodeAt(info->m_effect, GetPosition(), GetRotation(), true);
}

bool TemporaryLocation::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Location::LoadRuntimeFromXML(doc, element))
        return false;
    ReadFiniteFloat(m_timeLived, element, "TL", "TemporaryLocation");
    // An older save without the state waits for its activation again.
    m_tlState = TL_WAITING;
    ReadIntInRange(m_tlState, element, "TLState", TL_WAITING, TL_ACTIVE, "TemporaryLocation");
    return true;
}

bool TemporaryLocation::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Location::SaveRuntimeToXML(doc, element))
        return false;
    WriteFloatAttribute(element, "TL", m_timeLived);
    WriteIntAttribute(element, "TLState", m_tlState);
    return true;
}
