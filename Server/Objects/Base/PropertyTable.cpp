/*
 * Answers property lookups by walking from one class level along m_base until a level knows the
 * answer, and keeps the merged result as a save plan. RegisterProperty and Clear change one level
 * but advance a counter shared by all tables, because a level does not know which others are
 * chained to it. GetSavePlan compares that counter with the one its plan was made under and
 * rebuilds only when they differ.
 */
#include "Server/Objects/Base/PropertyTable.h"

// Starts at 1 while m_planVersion starts at 0, so the first GetSavePlan of a table has to build.
unsigned PropertyTable::s_version = 1;

namespace {

// 0 stays the mark of a plan never made.
void Bump(unsigned& version)
{
    if (++version == 0)
        version = 1;
}

}  // namespace

void PropertyTable::RegisterProperty(const char* name, int id, int saveMode)
{
    Bump(s_version);
    m_names[CStr(name ? name : "")] = id;
    // A mode of 0 is not stored, so GetPropertySaveMode walks on to the bases for that id.
    if (saveMode != PROPERTY_SAVE_IF_CHANGED)
        m_saveModes[id] = saveMode;
}

void PropertyTable::Clear()
{
    Bump(s_version);
    m_names.clear();
    m_saveModes.clear();
}

bool PropertyTable::FindLocalId(const char* name, int& id) const
{
    PropertyNameMap::const_iterator it = m_names.find(name ? name : "");
    if (it == m_names.end())
        return false;
    id = it->second;
    return true;
}

bool PropertyTable::FindLocalSaveMode(int id, int& mode) const
{
    PropertySaveModeMap::const_iterator it = m_saveModes.find(id);
    if (it == m_saveModes.end())
        return false;
    mode = it->second;
    return true;
}

int PropertyTable::GetPropertyId(const char* name) const
{
    int id = -1;
    for (const PropertyTable* level = this; level; level = level->m_base)
        if (level->FindLocalId(name, id))
            return id;
    return -1;
}

int PropertyTable::GetPropertySaveMode(int id) const
{
    int mode = PROPERTY_SAVE_IF_CHANGED;
    for (const PropertyTable* level = this; level; level = level->m_base)
        if (level->FindLocalSaveMode(id, mode))
            return mode;
    return PROPERTY_SAVE_IF_CHANGED;
}

CStr PropertyTable::GetPropertyNameById(int id) const
{
    for (const PropertyTable* level = this; level; level = level->m_base)
        for (const auto& entry : level->m_names)
            if (entry.second == id)
                return entry.first;
    return CStr();
}

void PropertyTable::CollectPropertyNames(NameSet& names) const
{
    for (const PropertyTable* level = this; level; level = level->m_base)
        for (const auto& entry : level->m_names)
            names.insert(entry.first);
}

void PropertyTable::CollectPropertyIds(IdSet& ids) const
{
    for (const PropertyTable* level = this; level; level = level->m_base)
        for (const auto& entry : level->m_names)
            ids.insert(entry.second);
}

const PropertyTable::SavePlan& PropertyTable::GetSavePlan() const
{
    if (m_planVersion == s_version)
        return m_plan;
    IdSet ids;
    CollectPropertyIds(ids);
    m_plan.clear();
    m_plan.reserve(ids.size());
    // The set yields each id once, in ascending order. If a derived level and its base both
    // register id 5, one entry results, with the derived level's name and the first stored mode
    // along the chain.
    for (int id : ids)
        m_plan.push_back(SaveEntry{id, GetPropertySaveMode(id), GetPropertyNameById(id)});
    m_planVersion = s_version;
    return m_plan;
}
