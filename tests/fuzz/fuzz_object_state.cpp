// The object state reader on arbitrary text: the input's first "Object"
// element is read into a container of the test classes, in level mode or
// (when the element says "ObjectId") in saved-game mode; the object is
// saved, and the save read again into an emptied container, twice. The
// container must stay consistent and a save read back must save the same
// text. Nothing may crash or trip a sanitizer.
#include "../Server/Objects/Base/ObjTestSupport.h"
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
std::string LoadAndSave(XmlDocument* doc, XmlNode* element, const char* tag)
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
    if (!object)
        return std::string();
    ref_ptr<XmlDocument> out(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> saved(out->CreateNode(XML_NODE_ELEMENT, "Object"));
    out->AppendChild(saved.get());
    object->ResetSavedFlag();
    object->SaveToXML(out.get(), saved.get());
    object->IsInDefaultState();
    return SaveFuzzDocument(out.get(), FuzzFile(tag));
}

// One round: the file's first "Object" element loaded into the emptied
// container and saved into the file of the tag; the save's text.
std::string Round(const std::string& input, const char* tag)
{
    ref_ptr<XmlDocument> doc = ReadFuzzDocument(input);
    ref_ptr<XmlNode> element = doc ? FirstObject(doc.get()) : ref_ptr<XmlNode>();
    std::string saved = element ? LoadAndSave(doc.get(), element.get(), tag) : std::string();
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
    // The first save normalises what was read (rounded numbers, dropped
    // unknowns); from then on a save read back saves the same text.
    if (!Round(path, "object-save1").empty())
    {
        std::string second = Round(FuzzFile("object-save1"), "object-save2");
        std::string third = Round(FuzzFile("object-save2"), "object-save3");
        if (second != third)
        {
            fprintf(stderr, "a save read back saves differently:\n%s\n---\n%s\n", second.c_str(), third.c_str());
            abort();
        }
    }
    world->container->SetRuntimeMode(0);
    for (const char* tag : {"object-state", "object-save1", "object-save2", "object-save3"})
        std::remove(FuzzFile(tag).c_str());
    return 0;
}
