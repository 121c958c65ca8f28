#pragma once
// Boss02StateRecord: one stage of the walking second boss's life: where it
// stands (relative to the boss's placement in a prototype, a world position
// in a placed boss) and which loads its arm throws there.
#include "Server/Objects/Monsters/ArmCycle.h"
#include "core/CVector.h"
#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <vector>

class XmlDocument;
class XmlNode;

struct Boss02StateRecord
{
    typedef std::vector<CStr, KernelAllocator<CStr>> NameList;

    // "LoadPrototypes" split at any of "(), ;\t" (absent: an empty list),
    // "RelPos" as three floats (absent: unchanged).
    void LoadFromXML(XmlNode* element);
    // "LoadPrototypes" joined by single spaces, "RelPos".
    void SaveToXML(XmlNode* element) const;
    // The ids of the names, in order; -1 kept for an unknown name.
    void ResolvePrototypeIds();

    PrototypeIdList loadPrototypeIds;
    CVector relPos{0, 0, 0};  // "RelPos"
    NameList loadPrototypes;  // "LoadPrototypes"
};

typedef std::vector<Boss02StateRecord, KernelAllocator<Boss02StateRecord>> Boss02StateList;

namespace boss02 {

// The records of the "State" children of the element's "States" child,
// read and resolved, in document order. False, and the list untouched,
// without a "States" child.
bool ReadStates(XmlDocument* doc, XmlNode* element, Boss02StateList& states);
// A "States" child with one "State" per record.
void WriteStates(XmlDocument* doc, XmlNode* element, const Boss02StateList& states);

}  // namespace boss02
