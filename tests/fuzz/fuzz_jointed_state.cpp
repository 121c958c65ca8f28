// A jointed object's run-time state on arbitrary text: the input's first
// element is read as the object's run-time element, the object is rebuilt
// on a fixture ragdoll (PostLoadStep1), updated once and saved. Counts and
// bone ids come from the input; nothing may crash, trip a sanitizer or
// leak.
#include "../Server/Objects/Base/CompositeTestSupport.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static JointedFuzzLevel* fixture = new JointedFuzzLevel;
    const std::string& path = FuzzFile("jointed-state");
    WriteFuzzFile(path, data, size);
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    {
        RawFile file;
        if (doc && file.Open(path.c_str(), FILE_MODE_READ))
        {
            doc->LoadFromFile(&file);
            file.Close();
        }
    }
    ref_ptr<XmlNode> element = doc ? FirstElement(doc.get()) : ref_ptr<XmlNode>();
    if (element)
    {
        JointedObj* object = fixture->level.Create<JointedObj>("RagDoll");
        object->LoadRuntimeFromXML(doc.get(), element.get());
        object->PostLoadStep1();
        object->FlushDeferredState();
        object->Update(0.01f, 0);
        ref_ptr<XmlDocument> out(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> saved(out->CreateNode(XML_NODE_ELEMENT, "Runtime"));
        out->AppendChild(saved.get());
        object->SaveRuntimeToXML(out.get(), saved.get());
        object->PushFrom(CVector(0, 0, 0), 1);
        object->ReattachStaticJoint(-1);
        theObjects->ProcessQueues();
    }
    theObjects->RemoveAllObjects(true);
    std::remove(path.c_str());
    return 0;
}
