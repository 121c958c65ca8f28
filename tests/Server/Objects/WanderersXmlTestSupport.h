#pragma once
// The wanderers' fixture's objects read from the text of their elements as
// a level load makes them. (Apart from the fixture: the fuzz target has no
// test files.)
#include "Base/ObjXmlTextSupport.h"
#include "WanderersTestSupport.h"

#include <string>

namespace test {

// The object of the element's text, its post-load steps run; null when
// the text holds no "Object" element or it makes no object of the kind.
template <class T = Obj>
T* LoadWandererObject(const std::string& element)
{
    Obj* object = LoadObjectFromText(element);
    if (!object)
        return nullptr;
    object->RunPostLoadStep1();
    object->RunPostLoadStep2();
    return dynamic_cast<T*>(object);
}

}  // namespace test
