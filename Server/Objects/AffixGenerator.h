#pragma once
// AffixGenerator: a prototype, never a game object, listing affix names.
// Applied to an object it gives it a random number of random affixes among
// those that fit the object's resource type, at most one of each affix
// group. The vehicles generator applies one to the guns it buys, a
// workshop to its goods.

#include "Server/Objects/Base/PrototypeInfo.h"

#include <vector>

class AffixGeneratorPrototypeInfo : public PrototypeInfo
{
public:
    // The base keys, then every "Affix" child's "AffixName" (an absent one
    // appends the empty name).
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // The base fields and the names: a generator may derive from another.
    bool CopyFrom(const PrototypeInfo& other) override;

    // Draws how many (0 to maximum - 1) before it knows the candidates,
    // then that many distinct affixes, one per group; nothing for an
    // object whose prototype refuses affixes.
    void ApplyRandomAffixes(Obj* object, unsigned maximum) const;

    std::vector<CStr> m_affixNames;  // in file order
};
