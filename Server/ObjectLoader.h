#pragma once
// The object loader of the scene file: one "Object" element becomes a game
// object of the container (theObjects), with the state the element holds.
// Used for the scene's top-level objects and for the children of every
// object that keeps children.
//
// Errors: an unknown prototype and a failed creation are logged at level 24
// and answer -1; a name already taken is only logged.
#include "core/KernelAlloc.h"

#include <vector>

class XmlDocument;
class XmlNode;
struct rtClass;

// Class records; an object loads only when its prototype's class is one of
// them or derives from one. Empty: every class.
typedef std::vector<const rtClass*, KernelAllocator<const rtClass*>> ObjectClassFilter;

// The new object's id, or -1. In a saved game (runtime mode 1) the object
// takes the element's "ObjectId".
int LoadObjectFromXml(XmlDocument* doc, XmlNode* element, const ObjectClassFilter& filter);
