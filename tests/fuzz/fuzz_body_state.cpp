// A physic body's run-time state on arbitrary text: the input's first
// "Object" element is read as the state of a body holding a model node,
// the body is saved, the save read into a fresh body and saved again, and
// once more. The first save normalises what was read; from then on a save
// read back must save the same text. Nothing may crash or trip a
// sanitizer.
#include "../Server/Objects/Base/PhysicTestSupport.h"
#include "FuzzActions.h"
#include "FuzzSupport.h"
#include "Server/Objects/PhysicBodies/GenericBody.h"
#include "core/Kernel.h"
#include "core/ref_ptr.h"
#include "scene/SgAnimatedModelNode.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The first "Object" element's state read into a fresh body and saved into
// out; "" when the file holds no such element.
std::string Round(const std::string& in, const std::string& out, bool act)
{
    ref_ptr<XmlDocument> doc = ReadFuzzDocument(in);
    ref_ptr<XmlNode> element(doc ? doc->CreateNode(XML_NODE_NONE, nullptr) : nullptr);
    if (!element || !doc->FirstChild(element.get(), "Object") || !element->IsType(XML_NODE_ELEMENT))
        return std::string();
    GenericBody body(1);
    body.SetNode(new SgAnimatedModelNode);
    body.LoadRuntimeFromXML(doc.get(), element.get());
    // The steps after loading, without a scene to show the node in.
    body.PostLoadStep2();
    if (act)
        fuzz::ActAfterLoad(&body);
    ref_ptr<XmlDocument> saved(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> state(saved->CreateNode(XML_NODE_ELEMENT, "Object"));
    saved->AppendChild(state.get());
    body.SaveRuntimeToXML(saved.get(), state.get());
    return SaveFuzzDocument(saved.get(), out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static test::ObjectWorld* world = new test::ObjectWorld;
    static test::PhysicsScope* physics = new test::PhysicsScope;
    (void)world;
    (void)physics;
    const std::string input = FuzzFile("body-state");
    WriteFuzzFile(input, data, size);
    fuzz::CheckSaveReadsBack(input, Round);
    std::remove(input.c_str());
    return 0;
}
