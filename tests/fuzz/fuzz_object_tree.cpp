// Object trees from arbitrary XML: read into a root with two small classes
// registered, written back, read again; the second writing must give the
// bytes of the first.
#include "FuzzSupport.h"
#include "core/Kernel.h"
#include "core/Serialization.h"
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "core/clazz.h"
#include "core/ref_ptr.h"
#include "core/rtClass.h"
#include "file/RawFile.h"

#include <cstdlib>

namespace {

// Reads and writes the same three attributes on top of what Object handles, so a value lost or
// changed on either side shows up when two writings are compared.
class FuzzNode : public Object
{
    DECLARE_RTCLASS(FuzzNode)
public:
    bool ReadFromXmlNode(XmlDocument* doc, XmlNode* node) override
    {
        // When the base read fails, the node's own attributes are not looked at and its fields
        // stay as constructed.
        if (!Object::ReadFromXmlNode(doc, node))
            return false;
        // A missing "org" leaves the zero vector of the initialiser; the other two converters are
        // handed whatever GetAttribute gives, null included.
        if (const char* org = node->GetAttribute("org"))
            m_org = StrToVector(org);
        m_rot = StrToQuaternion(node->GetAttribute("rot"));
        m_flag = StrToIntFlag(node->GetAttribute("orgRel"));
        return true;
    }
    bool SaveToXmlNode(XmlDocument* doc, XmlNode* node) override
    {
        Object::SaveToXmlNode(doc, node);
        CStr text;
        VectorToStr(text, m_org);
        // The text must reach the node here, because the same buffer is reused for the rotation.
        node->SetAttribute("org", text.c_str());
        QuaternionToStr(text, m_rot);
        node->SetAttribute("rot", text.c_str());
        node->SetAttribute("orgRel", m_flag ? "1" : "0");
        return true;
    }

    CVector m_org{0, 0, 0};
    Quaternion m_rot;
    bool m_flag = false;
};
IMPLEMENT_RTCLASS(FuzzNode, Object, nullptr)

class FuzzLeaf : public FuzzNode
{
    // Adds no state of its own, so a leaf goes through FuzzNode's reader and writer under a second
    // class name.
    DECLARE_RTCLASS(FuzzLeaf)
};
IMPLEMENT_RTCLASS(FuzzLeaf, FuzzNode, nullptr)

std::string Write(Object* root, const std::string& path)
{
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Node"));
    doc->AppendChild(element.get());
    root->SaveToXmlNode(doc.get(), element.get());
    RawFile f;
    if (f.Open(path.c_str(), FILE_MODE_WRITE) != 0)
        return std::string();
    doc->SaveToFile(&f);
    // Closed before the path is read again, so that the returned text is the finished file.
    f.Close();
    return ReadFuzzFile(path);
}

// The children of the file's first element named "Node", read into root.
bool Read(Object* root, const std::string& path)
{
    ref_ptr<XmlDocument> doc(ReadXmlFile(path.c_str()));
    if (!doc.get())
        return false;
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!doc->FirstChild(element.get(), "Node") || !element->IsType(XML_NODE_ELEMENT))
        return false;
    return root->ReadFromXmlNode(doc.get(), element.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    // The fuzzer calls this function many times in one process, while the kernel keeps its classes
    // between calls.
    static bool registered = false;
    if (!registered)
    {
        g_Kernel->RegisterClass(&FuzzNode::s_rtClass);
        g_Kernel->RegisterClass(&FuzzLeaf::s_rtClass);
        registered = true;
    }
    const std::string& in = FuzzFile("tree-in");
    std::string out1 = in + ".1", out2 = in + ".2";
    WriteFuzzFile(in, data, size);
    FuzzNode first;
    Read(&first, in);  // a failed read keeps what it attached
    if (!first.Validate())
        abort();
    std::string written = Write(&first, out1);
    FuzzNode second;
    // The order matters: second is filled from out1 before it is written to out2. The comparison
    // is with the first writing and not with the input, whose layout the writer need not keep.
    if (!Read(&second, out1) || Write(&second, out2) != written)
    {
        fprintf(stderr, "a written tree did not read back the same:\n%s\n", written.c_str());
        abort();
    }
    return 0;
}
