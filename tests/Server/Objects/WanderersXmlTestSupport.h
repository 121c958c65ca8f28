#pragma once
// The wanderers' fixture's object XML in the tests: an object read from the
// text of its element as a level load makes it, and an object's element as
// a save writes it. (Apart from the fixture: the fuzz target has no test
// files.)
#include "WanderersTestSupport.h"
#include "core/XmlTestSupport.h"

#include <string>

namespace test {

// The object of the element's text, its post-load steps run; null when
// the text holds no "Object" element or it makes no object of the kind.
template <class T = Obj>
T* LoadWandererObject(const std::string& element)
{
    ref_ptr<XmlDocument> doc = Parse(element);
    ref_ptr<XmlNode> root = Cursor(doc.get());
    if (!doc->FirstChild(root.get(), "Object"))
        return nullptr;
    const int id = DynamicScene::LoadObjectFromXml(doc.get(), root.get(), ObjectClassFilter());
    Obj* object = theObjects->GetEntityByObjId(id);
    if (!object)
        return nullptr;
    object->RunPostLoadStep1();
    object->RunPostLoadStep2();
    return dynamic_cast<T*>(object);
}

// The object's element as a save writes it, printed.
inline std::string SavedElement(Obj* object)
{
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
    doc->AppendChild(element.get());
    object->ResetSavedFlag();
    object->SaveToXML(doc.get(), element.get());
    return Save(doc.get());
}

}  // namespace test
