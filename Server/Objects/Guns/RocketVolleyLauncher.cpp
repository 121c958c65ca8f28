/*
 * Fires a salvo at several enemies from one press of the trigger. SetFiring() starts it by letting
 * PickTargets() fill the list of pending ids, and LaunchPending() then works the list off, called
 * both from SetFiring() and from every Update(), so the salvo goes on after the trigger is
 * released. The firing flag and the list belong together: the flag falls when the list runs empty,
 * and DisableUpdating() clears both. Both are saved, so a salvo can resume after loading.
 */
#include "Server/Objects/Guns/RocketVolleyLauncher.h"

#include "Server/DataFile.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Guns/ShellClassRecord.h"
#include "Server/Objects/Vehicle.h"
#include "core/Random.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

#include <algorithm>
#include <utility>

IMPLEMENT_PROTOTYPE_ONLY_RTCLASS(RocketVolleyLauncher, RocketLauncher)

namespace {

// Where a volley measures an enemy from: its mass centre when it has one.
CVector VolleyTargetPoint(Obj* object)
{
    // The body position is preferred to the object's own.
    if (PhysicObj* physic = dynamic_cast<PhysicObj*>(object))
        return physic->GetBodyPosition();
    return GetObjectPosition(object);
}

}  // namespace

bool RocketVolleyLauncherPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!RocketLauncherPrototypeInfo::LoadFromXML(doc, element))
        return false;
    ReadFloatAttribute(m_actionDist, element, "ActionDist");
    return true;
}

Obj* RocketVolleyLauncherPrototypeInfo::CreateObject()
{
    return new RocketVolleyLauncher(this);
}

RocketVolleyLauncher::RocketVolleyLauncher(const RocketVolleyLauncherPrototypeInfo* info) : RocketLauncher(info) {}

RocketVolleyLauncher::~RocketVolleyLauncher() = default;

RocketVolleyLauncherPrototypeInfo* RocketVolleyLauncher::GetPrototypeInfo() const
{
    return static_cast<RocketVolleyLauncherPrototypeInfo*>(Obj::GetPrototypeInfo());
}

bool RocketVolleyLauncher::SetFiring(bool on)
{
    // Releasing the trigger returns here without touching the list, so a running volley is left to
    // Update().
    if (!on || !HasDurability())
        return false;
    // A press during a volley picks no new targets; it only tries the pending ones again. If no
    // enemy was found, LaunchPending() sees an empty list and drops the flag, so the next press
    // searches afresh.
    if (!m_isVolleyFiring)
    {
        m_isVolleyFiring = true;
        PickTargets();
    }
    LaunchPending();
    return true;
}

void RocketVolleyLauncher::PickTargets()
{
    Obj* owner = GetOwner();
    const RocketVolleyLauncherPrototypeInfo* info = GetPrototypeInfo();
    if (!owner || !info || !theObjects)
        return;
    Vehicle::IdList ids;
    Vehicle::CollectEnemiesInRadius(owner, info->m_actionDist, ids);
    if (ids.empty())
        return;
    const CVector from = GetPosition();
    std::vector<std::pair<float, int>> byDistance;
    // The search radius lies around the owner, but the order is by distance from the gun. Squared
    // lengths sort the same way as lengths.
    for (int id : ids)
        byDistance.push_back({(VolleyTargetPoint(theObjects->GetEntityByObjId(id)) - from).LengthSq(), id});
    // Stable, so enemies at equal distance keep the order in which they were collected.
    std::stable_sort(byDistance.begin(), byDistance.end(),
                     [](const std::pair<float, int>& a, const std::pair<float, int>& b) { return a.first < b.first; });
    const uint32_t points = uint32_t(std::max(GetNumFirePoints(), 0));
    const uint32_t rockets = std::min(m_shellsInCurrentCharge, points);
    const uint32_t count = uint32_t(byDistance.size());
    // Each rocket gets the next nearest enemy, and rockets left over get random ones from the
    // list. With 5 shells, 4 fire points and 2 enemies, 4 ids are stored: the two enemies by
    // distance, then two random picks. The count cannot be 0 here, as an empty list has returned
    // above.
    for (uint32_t k = 0; k < rockets; ++k)
        m_hadToLaunch.push_back(k < count ? byDistance[k].second : byDistance[uint32_t(EngineRand()) % count].second);
}

void RocketVolleyLauncher::LaunchPending()
{
    if (!m_isVolleyFiring)
        return;
    for (size_t i = 0; i < m_hadToLaunch.size();)
    {
        // Set before Shoot(), because RocketLauncher::Fire() gives the rocket whatever id the gun
        // holds at that moment.
        m_targetId = m_hadToLaunch[i];
        // Erasing moves the next id into place i, so the index advances only after a refused shot.
        // A refusal does not end the pass; the remaining ids are tried too.
        if (Shoot())
            m_hadToLaunch.erase(m_hadToLaunch.begin() + long(i));
        else
            ++i;
    }
    if (m_hadToLaunch.empty())
        m_isVolleyFiring = false;
}

void RocketVolleyLauncher::Update(float frameTime, int updateMode)
{
    RocketLauncher::Update(frameTime, updateMode);
    LaunchPending();
}

void RocketVolleyLauncher::DisableUpdating()
{
    RocketLauncher::DisableUpdating();
    m_hadToLaunch.clear();
    m_isVolleyFiring = false;
}

bool RocketVolleyLauncher::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!RocketLauncher::SaveRuntimeToXML(doc, element))
        return false;
    WriteIntAttribute(element, "IsVolleyFiring", m_isVolleyFiring ? 1 : 0);
    // One child per id, in list order, so that loading restores the order of launch.
    for (int id : m_hadToLaunch)
    {
        ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_ELEMENT, "HadToLaunch"));
        if (!child || !element->AppendChild(child.get()))
            return false;
        WriteIntAttribute(child.get(), "Id", id);
    }
    return true;
}

bool RocketVolleyLauncher::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!RocketLauncher::LoadRuntimeFromXML(doc, element))
        return false;
    XmlGetAttributeBool(m_isVolleyFiring, element, "IsVolleyFiring");
    ForEachChildElement(doc, element, "HadToLaunch", [this](XmlNode* child) {
        int id = -1;
        // A child without a readable Id is skipped.
        if (ReadIntAttribute(id, child, "Id"))
            m_hadToLaunch.push_back(id);
    });
    return true;
}
