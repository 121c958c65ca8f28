// The object state reader on arbitrary text: the input's first "Object"
// element is read into a container of the test classes, in level mode or
// (when the element says "ObjectId") in saved-game mode; the object is
// saved, and the save read again into an emptied container, twice. The
// container must stay consistent and a save read back must save the same
// text. Nothing may crash or trip a sanitizer.
#include "../Server/Objects/Base/ObjTestSupport.h"
#include "FuzzActions.h"
#include "FuzzSupport.h"
#include "Server/DynamicScene.h"
#include "core/Kernel.h"
#include "core/ref_ptr.h"

#include <cstdio>
#include <cstdlib>

namespace {

ref_ptr<XmlNode> FirstObject(XmlDocument* doc)
{
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!element || !doc->FirstChild(element.get(), "Object") || !element->IsType(XML_NODE_ELEMENT))
        return ref_ptr<XmlNode>();
    return element;
}

// Loads the element and answers the save of what it made; "" when nothing
// was made.
std::string LoadAndSave(XmlDocument* doc, XmlNode* element, const std::string& path, bool act)
{
    ObjContainer* objects = theObjects;
    int id = DynamicScene::LoadObjectFromXml(doc, element, ObjectClassFilter());
    objects->ProcessQueues();
    if (!objects->Validate())
    {
        fprintf(stderr, "the container is inconsistent after a load\n");
        abort();
    }
    Obj* object = objects->GetEntityByObjId(id);
    if (object && act)
    {
        fuzz::ActAfterLoad(object);
        objects->ProcessQueues();
        object = objects->GetEntityByObjId(id);
    }
    if (!object)
        return std::string();
    ref_ptr<XmlDocument> out(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> saved(out->CreateNode(XML_NODE_ELEMENT, "Object"));
    out->AppendChild(saved.get());
    object->ResetSavedFlag();
    object->SaveToXML(out.get(), saved.get());
    object->IsInDefaultState();
    return SaveFuzzDocument(out.get(), path);
}

// One round: the file's first "Object" element loaded into the emptied
// container (and acted on) and saved into out; the save's text.
std::string Round(const std::string& input, const std::string& out, bool act)
{
    ref_ptr<XmlDocument> doc = ReadFuzzDocument(input);
    ref_ptr<XmlNode> element = doc ? FirstObject(doc.get()) : ref_ptr<XmlNode>();
    std::string saved = element ? LoadAndSave(doc.get(), element.get(), out, act) : std::string();
    theObjects->RemoveAllObjects(true);
    return saved;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static test::ObjectWorld* world = new test::ObjectWorld;
    const std::string& path = FuzzFile("object-state");
    WriteFuzzFile(path, data, size);
    {
        ref_ptr<XmlDocument> doc = ReadFuzzDocument(path);
        ref_ptr<XmlNode> element = doc ? FirstObject(doc.get()) : ref_ptr<XmlNode>();
        world->container->SetRuntimeMode(element && element->GetAttribute("ObjectId") ? 1 : 0);
    }
    fuzz::CheckSaveReadsBack(path, Round);
    world->container->SetRuntimeMode(0);
    std::remove(path.c_str());
    return 0;
}
