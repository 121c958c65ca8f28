#pragma once
// PrototypeManager: every prototype of the game objects, loaded from the
// prototype files and numbered in load order (depth first through "Folder"
// elements and the files they include); a prototype id is the index of its
// info and is valid only for the files that were loaded.
//
// Infos are made by class name through the factory the server installs
// (SetInfoFactory). One instance, G_PROTOTYPE_MANAGER, created and
// destroyed by the server. Names compare byte by byte, case included.
// File errors skip the file; data errors (an unknown class, a missing
// parent, a duplicate name) skip the prototype with a level-24 line, the
// fatal ones after the critical error; the rest of the tree loads.

#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <map>
#include <set>
#include <vector>

class PrototypeInfo;
class XmlDocument;
class XmlNode;

class PrototypeManager
{
public:
    KERNEL_ALLOCATED
    typedef PrototypeInfo* (*InfoFactory)(const CStr& className);
    typedef std::vector<int, KernelAllocator<int>> IdList;

    // Includes nest at most this deep.
    static const int kMaxIncludeDepth = 32;

    PrototypeManager() = default;
    ~PrototypeManager();
    PrototypeManager(const PrototypeManager&) = delete;
    PrototypeManager& operator=(const PrototypeManager&) = delete;

    // The new info of a class, or null when the class has none. Answers
    // the previous factory.
    static InfoFactory SetInfoFactory(InfoFactory factory);

    // Loads the file's tree, then runs every info's PostLoad in id order.
    void LoadPrototypes(const char* fileName);
    // The second pass: LoadFromModel of each prototype of the tree.
    void RefreshPrototypes(const char* fileName);

    // -1 for an empty name (silently) or an unknown one (logged).
    int GetPrototypeId(const CStr& name) const;
    // "Unknown" outside the table.
    CStr GetPrototypeName(int id) const;
    PrototypeInfo* GetPrototypeInfo(int id) const;
    PrototypeInfo* FindPrototypeInfo(const CStr& name) const;
    // Every prototype of the resource type's kind, in id order.
    void GetPrototypeIdsOfResourceType(int resourceType, IdList& out) const;
    int GetPrototypeCount() const { return static_cast<int>(m_prototypes.size()); }

    // The model-name loader's display names and grammatical forms.
    void SetDisplayName(const CStr& name, const CStr& displayName) { m_displayNames[name] = displayName; }
    void SetLocForm(const CStr& name, int form) { m_locForms[name] = form; }
    // The display name of the name when one is set and not empty, else the
    // name itself.
    CStr ResolveName(const CStr& name) const;
    CStr GetDisplayName(int id) const;
    // 0 when none is set.
    int GetLocForm(int id) const;

    void Clear();

    // Logs the line the first time this manager is asked to; a load that
    // repeats (every level reloads the prototypes) stays quiet. Clear keeps
    // the record.
    void LogOnce(int level, const CStr& line);

private:
    enum Pass
    {
        PASS_LOAD,
        PASS_REFRESH,
    };
    typedef std::vector<CStr, KernelAllocator<CStr>> IncludePath;

    void LoadPrototypeFile(const CStr& fileName, Pass pass, IncludePath& including);
    void WalkPrototypeFolder(XmlDocument* doc, XmlNode* element, const CStr& folder, Pass pass,
                             IncludePath& including);
    void LoadPrototype(XmlDocument* doc, XmlNode* element);
    void RefreshPrototype(XmlDocument* doc, XmlNode* element);

    // Byte order; lookups take a plain text without making a CStr of it.
    struct NameOrder
    {
        typedef void is_transparent;
        bool operator()(const CStr& a, const CStr& b) const { return CompareText(a.c_str(), b.c_str()) < 0; }
        bool operator()(const CStr& a, const char* b) const { return CompareText(a.c_str(), b) < 0; }
        bool operator()(const char* a, const CStr& b) const { return CompareText(a, b.c_str()) < 0; }
    };
    template <class V>
    using NameMap = std::map<CStr, V, NameOrder, KernelAllocator<std::pair<const CStr, V>>>;

    PrototypeInfo* FindByName(const char* name) const;

    // Byte order of plain texts.
    struct TextOrder
    {
        bool operator()(const char* a, const char* b) const { return CompareText(a, b) < 0; }
    };

    NameMap<CStr> m_displayNames;
    std::set<CStr, NameOrder, KernelAllocator<CStr>> m_loggedOnce;
    NameMap<int> m_locForms;
    // Keyed by the info's own name text, which lives as long as the info
    // and does not change once the info is in the table.
    std::map<const char*, int, TextOrder, KernelAllocator<std::pair<const char* const, int>>> m_prototypeIds;
    std::vector<PrototypeInfo*, KernelAllocator<PrototypeInfo*>> m_prototypes;
};

// Null while the server has none.
extern PrototypeManager* G_PROTOTYPE_MANAGER;

// The id of the named prototype in the server's manager: -1 without a
// manager or for an empty name, and -1 with the manager's line for a name
// it does not hold.
int PrototypeIdOf(const CStr& name);
