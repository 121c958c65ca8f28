// A jointed object's run-time state on arbitrary text: the input's first
// element is read as the object's run-time element, the object is rebuilt
// on a fixture ragdoll (PostLoadStep1), takes a frame, a hit, a repair, a
// push and a joint's reattachment, and is saved; the save read back must
// save the same. Counts and bone ids come from the input; nothing may
// crash, trip a sanitizer or leak.
#include "../Server/Objects/Base/CompositeTestSupport.h"
#include "FuzzActions.h"
#include "FuzzSupport.h"
#include "Server/Objects/Base/JointedObj.h"
#include "core/Kernel.h"
#include "core/ref_ptr.h"

#include <cstdio>

namespace {

// A ragdoll of two spine parts and an arm on a pelvis, and a rope of five
// bones with parts on bones 1 and 3.
class JointedFuzzLevel
{
public:
    JointedFuzzLevel()
    {
        test::ModelBuilder(level.AddModel("doll"))
            .Bone("pelvis", -1, CVector(0, 1, 0))
            .Bone("spine", 0, CVector(0, 0.5f, 0))
            .Bone("arm", 1, CVector(0.3f, 0.4f, 0))
            .Part(1, CVector(0, 0.2f, 0), CVector(0.4f, 0.4f, 0.2f))
            .Part(1, CVector(0, 0.5f, 0), CVector(0.4f, 0.2f, 0.2f))
            .Part(2, CVector(0, 0.25f, 0), CVector(0.1f, 0.5f, 0.1f));
        test::ModelBuilder rope(level.AddModel("rope"));
        rope.Bone("b0", -1, CVector(0, 0, 0));
        for (int b = 1; b < 5; ++b)
            rope.Bone(("b" + std::to_string(b)).c_str(), b - 1, CVector(0, 0, 1));
        rope.Part(1, CVector(0, 0, 0.5f), CVector(0.2f, 0.2f, 1)).Part(3, CVector(0, 0, 0.5f), CVector(0.2f, 0.2f, 1));
    }

    test::PiecesLevel level;
};

ref_ptr<XmlNode> FirstElement(XmlDocument* doc)
{
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!element || !doc->FirstChild(element.get(), nullptr))
        return ref_ptr<XmlNode>();
    for (bool more = true; more; more = element->NextSibling(element.get(), nullptr))
        if (element->IsType(XML_NODE_ELEMENT))
            return element;
    return ref_ptr<XmlNode>();
}

// A fresh ragdoll loaded from the file's first element, rebuilt, acted on
// when act is set, and saved to out; "" when the file holds no element.
std::string Round(JointedFuzzLevel& fixture, const std::string& in, const std::string& out, bool act)
{
    ref_ptr<XmlDocument> doc = ReadFuzzDocument(in);
    ref_ptr<XmlNode> element = doc ? FirstElement(doc.get()) : ref_ptr<XmlNode>();
    if (!element)
        return std::string();
    JointedObj* object = fixture.level.Create<JointedObj>("RagDoll");
    object->LoadRuntimeFromXML(doc.get(), element.get());
    object->PostLoadStep1();
    object->FlushDeferredState();
    if (act)
    {
        fuzz::ActAfterLoad(object, 0.01f);
        object->PushFrom(CVector(0, 0, 0), 1);
        object->ReattachStaticJoint(-1);
    }
    ref_ptr<XmlDocument> saved(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> state(saved->CreateNode(XML_NODE_ELEMENT, "Runtime"));
    saved->AppendChild(state.get());
    object->SaveRuntimeToXML(saved.get(), state.get());
    const std::string text = SaveFuzzDocument(saved.get(), out);
    theObjects->ProcessQueues();
    theObjects->RemoveAllObjects(true);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static JointedFuzzLevel* fixture = new JointedFuzzLevel;
    const std::string& path = FuzzFile("jointed-state");
    WriteFuzzFile(path, data, size);
    fuzz::CheckSaveReadsBack(path, [&](const std::string& in, const std::string& out, bool act) {
        return Round(*fixture, in, out, act);
    });
    theObjects->RemoveAllObjects(true);
    std::remove(path.c_str());
    return 0;
}
