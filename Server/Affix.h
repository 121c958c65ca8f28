#pragma once
// Affixes: named, randomised changes of an object's float properties (a
// gun's "FiringRate", ...), each a prefix or a suffix of the object's
// display name. Affixes are grouped; a group belongs to one resource type
// and serves objects of that kind or a descendant kind.
//
// The server owns one AffixManager, loaded once from the Affixes file at
// start and read-only afterwards; the objects reach it through GetInstance,
// which its owner sets. Affix and group ids are indices in reading order
// and are what objects store.
//
// Localised forms are checked against the UI's string table (the current
// window station); without a station every form counts as missing.

#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <vector>

class Affix;
class AffixManager;
class Obj;
class XmlDocument;
class XmlNode;

// One change an affix makes: the property grows by a random share of its
// prototype default, between the minimum and the maximum (fractions).
class AffixModification
{
public:
    // "Name (min, max)" in percent; a missing number counts as 0 and
    // swapped bounds are exchanged. False when the text names no property.
    bool Parse(const CStr& text);
    // Applies the change to the object; false (logged) when the object has
    // no such float property, and false for a single-charge gun's
    // "FiringRate" or "ReChargingTime".
    bool Apply(const Affix& affix, Obj* object) const;

    CStr m_propertyName;
    float m_min = 0.0f;
    float m_max = 0.0f;
};

class AffixGroup
{
public:
    KERNEL_ALLOCATED

    AffixGroup(AffixManager* manager, bool suffix) : m_manager(manager), m_suffix(suffix) {}
    bool LoadFromXML(XmlDocument* doc, XmlNode* element);
    // One of the group's affixes, uniformly; -1 for a group without any.
    int PickRandomAffix() const;

    AffixManager* m_manager;
    int m_id = -1;
    CStr m_name;
    int m_order = -1;  // "order": read and kept
    int m_resourceType = -1;
    std::vector<int, KernelAllocator<int>> m_affixIds;
    bool m_suffix;
};

class Affix
{
public:
    KERNEL_ALLOCATED

    // The kind an object keeps the affix under.
    enum Type
    {
        TYPE_INVALID = -1,
        TYPE_PREFIX = 0,
        TYPE_SUFFIX = 1,
    };

    explicit Affix(const AffixGroup* group) : m_group(group) {}
    bool LoadFromXML(XmlDocument* doc, XmlNode* element);
    // The modifications in order; stops at the first that fails (those
    // before it stay applied).
    bool Apply(Obj* object) const;
    // Prefix or suffix by the group; invalid without a group.
    int GetType() const { return m_group ? (m_group->m_suffix ? TYPE_SUFFIX : TYPE_PREFIX) : TYPE_INVALID; }
    int GetResourceType() const { return m_group ? m_group->m_resourceType : -1; }
    // The UI text key of form n: name + "_localizedform_" + n.
    CStr GetFormKey(int form) const;

    int m_id = -1;
    const AffixGroup* m_group;
    CStr m_name;
    std::vector<AffixModification, KernelAllocator<AffixModification>> m_modifications;
};

class AffixManager
{
public:
    KERNEL_ALLOCATED
    typedef std::vector<int, KernelAllocator<int>> IdList;

    AffixManager() = default;
    ~AffixManager();
    AffixManager(const AffixManager&) = delete;
    AffixManager& operator=(const AffixManager&) = delete;

    // The Affixes file; false when it cannot be read or names a resource
    // type that does not exist (what was read before stays).
    bool Load(const char* path);
    // Gives the affix its id and takes it over; a name already used for
    // the resource kind is reported (assertion "0") and added all the same.
    void AddAffix(Affix* affix);
    const Affix* GetAffix(int id) const;
    const AffixGroup* GetGroup(int id) const;
    // The first affix of the name (byte for byte) whose group serves the
    // resource type or one of its ancestors; -1 for type -1 or none.
    int GetAffixId(const CStr& name, int resourceType) const;
    // The same with the name compared without regard to case.
    int GetAffixIdNoCase(const CStr& name, int resourceType) const;
    // Empties out, then every group serving the type or an ancestor.
    void GetGroupsForResource(int resourceType, IdList& out) const;
    int GetAffixCount() const { return int(m_affixes.size()); }
    int GetGroupCount() const { return int(m_groups.size()); }

    // The server's manager; null while there is none.
    static AffixManager* GetInstance();
    // Answers the previous one.
    static AffixManager* SetInstance(AffixManager* manager);

    // A UI text through the current window station; false (and out empty)
    // without a station or when the text is missing.
    static bool LookupText(CStr& out, const CStr& key);

private:
    bool LoadResource(XmlDocument* doc, XmlNode* element);
    void LoadGroups(XmlDocument* doc, XmlNode* parent, int resourceType, bool suffix);
    template <class Equal>
    int FindAffix(const CStr& name, int resourceType, Equal equal) const;
    bool Serves(int groupType, int resourceType) const;

    std::vector<AffixGroup*, KernelAllocator<AffixGroup*>> m_groups;
    std::vector<Affix*, KernelAllocator<Affix*>> m_affixes;
};
