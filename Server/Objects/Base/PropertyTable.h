#pragma once
// PropertyTable: one class level's published properties: name -> id, with
// names compared A-Z folded (CStrLessNoCase), and id -> save mode, holding
// only the modes that are not 0. Each game class that declares properties
// owns one static table, chained to the table of its nearest base level
// that has one; a lookup asks the level first and then its bases, so a
// derived level may register a base's name again to give it another save
// mode for its own objects.
//
// Tables are filled by the classes' RegisterPropertyNames at every server
// start; registering a name again stores the same value, so a repeated
// start changes nothing. A table never owns or frees its base.

#include "Server/Objects/StrLessNoCase.h"
#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <map>
#include <set>
#include <vector>

// Save modes of the property pass of an object's XML.
enum PropertySaveMode
{
    PROPERTY_SAVE_IF_CHANGED = 0,  // written when the value differs from the default
    PROPERTY_SAVE_ALWAYS = 1,
    PROPERTY_SAVE_NEVER = 2,
};

class PropertyTable
{
public:
    KERNEL_ALLOCATED
    typedef std::map<CStr, int, StrLessNoCase, KernelAllocator<std::pair<const CStr, int>>> PropertyNameMap;
    typedef std::map<int, int, std::less<int>, KernelAllocator<std::pair<const int, int>>> PropertySaveModeMap;
    typedef std::set<CStr, std::less<CStr>, KernelAllocator<CStr>> NameSet;
    typedef std::set<int, std::less<int>, KernelAllocator<int>> IdSet;
    // One id of the chain as the property pass of an object's XML needs it.
    struct SaveEntry
    {
        int id;
        int mode;  // GetPropertySaveMode(id)
        CStr name;  // GetPropertyNameById(id)
    };
    typedef std::vector<SaveEntry, KernelAllocator<SaveEntry>> SavePlan;

    // base: the table of the nearest base level, null for the root level.
    // Only the address is kept, so a base defined in another file may be
    // constructed later.
    explicit PropertyTable(const PropertyTable* base = nullptr) : m_base(base) {}
    PropertyTable(const PropertyTable&) = delete;
    PropertyTable& operator=(const PropertyTable&) = delete;

    // The name's id (a name entered twice keeps the last id) and, when the
    // mode is not 0, the id's mode. A null name counts as the empty one.
    void RegisterProperty(const char* name, int id, int saveMode);
    void Clear();

    // ---- through the chain: this level first, then its bases
    // The id of the name, -1 when no level knows it.
    int GetPropertyId(const char* name) const;
    // The mode of the first level that holds one for the id; 0 when none.
    int GetPropertySaveMode(int id) const;
    // The first name of the first level (in its name order) that carries
    // the id; empty when none.
    CStr GetPropertyNameById(int id) const;
    // Every name and id of every level; duplicates collapse.
    void CollectPropertyNames(NameSet& names) const;
    void CollectPropertyIds(IdSet& ids) const;
    // Every id of CollectPropertyIds in ascending order with its mode and
    // name. Every object of a class saves through the same chain, and the
    // name of an id is a walk over every level's names, so the answer is
    // kept until any table changes again (which is also how long the
    // reference holds).
    const SavePlan& GetSavePlan() const;

    // ---- this level only
    bool FindLocalId(const char* name, int& id) const;
    bool FindLocalSaveMode(int id, int& mode) const;
    const PropertyNameMap& GetNames() const { return m_names; }
    const PropertySaveModeMap& GetSaveModes() const { return m_saveModes; }
    const PropertyTable* GetBase() const { return m_base; }

private:
    PropertyNameMap m_names;
    PropertySaveModeMap m_saveModes;
    const PropertyTable* m_base;
    mutable SavePlan m_plan;
    mutable unsigned m_planVersion = 0;  // s_version when m_plan was made; 0 never
    // Bumped by every change of any table: a level's plan reads its bases.
    static unsigned s_version;
};
