/*
 * Decides when a station is destroyed by watching the health of chosen mesh groups of a part's
 * model. The prototype's model step turns group names into indices; after loading, the part builds
 * one record per index and keeps a copy as the reference for the count. Each long enough frame
 * then rebuilds the records and, if all of them are below the gone limit, tells the owning
 * station. PostLoadStep1 has to run before the first tested frame, since that is where the
 * reference copy is made.
 */
#include "Server/Objects/Monsters/Boss04StationPart.h"

#include "Server/Objects/Monsters/ArmCycle.h"
#include "Server/Objects/Monsters/Boss04Station.h"
#include "Server/Objects/Monsters/MonsterClass.h"
#include "core/Assert.h"
#include "core/Log.h"
#include "core/XmlFile.h"
#include "models/AnimatedModel.h"

#include <algorithm>
#include <vector>

MONSTER_RTCLASS(Boss04StationPart, VehiclePart, nullptr)

namespace {

// Lets a list be written as "(left, right)" or "left;right". A group whose own name contains one
// of these characters cannot be named.
const char kGroupNameDelimiters[] = "(), ;\t";
// A group whose health is below this is gone.
const float kGoneHealth = 0.0001f;
// Shorter frames make no test.
const float kMinTestFrame = 0.001f;

}  // namespace

Boss04StationPartPrototypeInfo::~Boss04StationPartPrototypeInfo() {}

void Boss04StationPartPrototypeInfo::LoadFromModel(XmlDocument* doc, XmlNode* element)
{
    VehiclePartPrototypeInfo::LoadFromModel(doc, element);
    // Indices are only ever appended below, so a second call without this test would list each
    // group twice.
    if (!m_criticalMeshGroups.empty())
        return;
    const char* text = element ? element->GetAttribute("CriticalMeshGroups") : nullptr;
    if (!text)
        return;
    std::vector<CStr> names;
    const CStr list(text);
    CStr::SplitByDelimiters(&list, names, kGroupNameDelimiters);
    AnimatedModel* model = armcycle::FindAnimatedModel(m_modelFile);
    if (!model)
        return;
    // Groups are walked outside and names inside, which gives model order and no duplicates. With
    // groups hull, wing, gun and the list "gun, hull, gun" the result is 0, 2. The flags are kept
    // per name, so a name without a group can be reported afterwards.
    std::vector<bool> matched(names.size(), false);
    for (size_t g = 0; g < model->m_meshGroups.size(); ++g)
    {
        bool critical = false;
        for (size_t n = 0; n < names.size(); ++n)
            if (names[n] == model->m_meshGroups[g].name)
            {
                critical = true;
                matched[n] = true;
            }
        if (critical)
            m_criticalMeshGroups.push_back(int32_t(g));
    }
    // A misspelt name would leave its group out of the test without a word.
    for (size_t n = 0; n < names.size(); ++n)
        if (!matched[n])
            KLOG(LOG_LEVEL_ERROR, "Error: critical mesh group not found! Model = '" + m_modelFile + "', group = " +
                                      names[n] + ", prototype = '" + m_name + "'");
}

Obj* Boss04StationPartPrototypeInfo::CreateObject()
{
    return new Boss04StationPart(this);
}

Boss04StationPart::Boss04StationPart(const Boss04StationPartPrototypeInfo* info) : VehiclePart(info) {}

Boss04StationPart::~Boss04StationPart() {}

Object* Boss04StationPart::Clone()
{
    return monsters::RefuseClone();
}

Boss04StationPartPrototypeInfo* Boss04StationPart::GetPrototypeInfo() const
{
    return monsters::TypedPrototypeInfo<Boss04StationPartPrototypeInfo>(this);
}

void Boss04StationPart::UpdateMeshGroupInfos()
{
    m_meshGroupInfos.clear();
    const Boss04StationPartPrototypeInfo* info = GetPrototypeInfo();
    if (!info)
        return;
    for (int32_t group : info->m_criticalMeshGroups)
    {
        MeshGroupInfo record;
        record.meshGroup = group;
        record.health = GetGroupHealth(group);
        m_meshGroupInfos.push_back(record);
    }
}

void Boss04StationPart::PostLoadStep1()
{
    VehiclePart::PostLoadStep1();
    UpdateMeshGroupInfos();
    // Copied only after the records are built: with two critical groups and an empty copy, the
    // size check in Update would fail on every tested frame. Update reads only the size of this
    // copy, not its healths.
    m_prevMeshGroupInfos = m_meshGroupInfos;
}

void Boss04StationPart::Update(float frameTime, int updateMode)
{
    VehiclePart::Update(frameTime, updateMode);
    if (frameTime < kMinTestFrame)
        return;
    UpdateMeshGroupInfos();
    if (m_meshGroupInfos.size() != m_prevMeshGroupInfos.size())
    {
        QEL_ASSERT(m_meshGroupInfos.size() == m_prevMeshGroupInfos.size());
        return;
    }
    // Nothing to watch is nothing destroyed.
    if (m_prevMeshGroupInfos.empty())
        return;
    // With healths 0, 0.00005 and 12 two of three groups are gone and nothing happens; the station
    // falls once the third is below 0.0001 too.
    const size_t gone = size_t(std::count_if(m_meshGroupInfos.begin(), m_meshGroupInfos.end(),
                                             [](const MeshGroupInfo& record) { return record.health < kGoneHealth; }));
    if (gone != m_prevMeshGroupInfos.size())
        return;
    Boss04Station* station = dynamic_cast<Boss04Station*>(GetOwnerObj());
    if (!station)
    {
        // The groups stay gone, so this point can be reached frame after frame; the flag keeps the
        // log to one line.
        if (!m_ownerErrorLogged)
            KLOG(LOG_LEVEL_ERROR, "Error: boss04 station part outside a station: " + Describe());
        m_ownerErrorLogged = true;
        return;
    }
    // Repeated on later frames for as long as the groups are gone; the station ignores the
    // repeats.
    station->SetDestroyed();
}
