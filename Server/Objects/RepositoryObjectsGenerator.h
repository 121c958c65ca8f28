#pragma once
// RepositoryObjectsGenerator: a prototype, never a game object, listing the
// object prototypes from which a repository is topped up with random
// objects until it holds a target number of items. A workshop restocks its
// repositories with one.
//
// Each round draws an entry before it looks at the count, so a call that
// finds the repository full still takes one draw; the fill stops at the
// first drawn object that does not fit, even when a smaller one would.

#include "Server/Objects/Base/PrototypeInfo.h"

#include <vector>

class GeomRepository;

class RepositoryObjectsGeneratorPrototypeInfo : public PrototypeInfo
{
public:
    struct Entry
    {
        CStr prototypeName;
        int prototypeId = -1;  // -1 until resolved, or when the name names none
    };

    // The base keys, then every "Object" child's "PrototypeName"; an empty
    // name is logged and adds nothing.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // The entries' ids; an unknown name is logged and ends any fill that
    // draws it.
    void PostLoad() override;

    // Adds objects of drawn entries until the repository holds target items
    // or a drawn object does not fit.
    void Fill(unsigned targetItemCount, GeomRepository* repository) const;

    std::vector<Entry> m_entries;  // in file order
};
