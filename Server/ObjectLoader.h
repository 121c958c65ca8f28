#pragma once
// The class filter of the scene file's object loader
// (DynamicScene::LoadObjectFromXml, Server/DynamicScene.h), which makes one
// "Object" element a game object of the container. The loader is used for
// the scene's top-level objects and for the children of every object that
// keeps children.
#include "core/KernelAlloc.h"

#include <vector>

struct rtClass;

// Class records; an object loads only when its prototype's class is one of
// them or derives from one. Empty: every class.
typedef std::vector<const rtClass*, KernelAllocator<const rtClass*>> ObjectClassFilter;
