// Object trees as XML: the root class's read and write, the child loaders
// and the text forms of vectors, quaternions and flags.
//
//   text forms . . . . . . StrToVector .. QuaternionToStr
//   extern path  . . . . . the (file, node) pairs being followed
//   child loaders  . . . . ChildNodeFromXmlNode, ChildNodeFromXmlFile
//   Object . . . . . . . . ReadFromXmlNode, SaveToXmlNode
#include "core/Serialization.h"

#include "core/Assert.h"
#include "core/DataSources.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/NumberText.h"
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "core/clazz.h"
#include "core/ref_ptr.h"

#include <cstring>
#include <vector>

// ---------------------------------------------------------------------------
// Text forms

namespace {

bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Reads up to count floats as "%f %f ..." does: each number may follow white
// space, and the first text that is not a number ends the list. Answers how
// many were read.
int ScanFloats(const char* text, float* out, int count)
{
    const char* p = text;
    int read = 0;
    while (read < count && p)
    {
        const char* end = nullptr;
        if (ScanFloat(p, out[read], &end) != 1)
            break;
        ++read;
        p = end;
    }
    return read;
}

CStr FormatFloats(const float* values, int count, int decimals)
{
    char text[64 * 4 + 4];
    int n = 0;
    for (int i = 0; i < count; ++i)
    {
        if (i)
            text[n++] = ' ';
        n += FormatFixed(text + n, static_cast<int>(sizeof text) - n, values[i], decimals);
    }
    text[n] = 0;
    return CStr(text);
}

}  // namespace

CVector StrToVector(const char* text)
{
    float v[3] = {0, 0, 0};
    if (text && *text)
        ScanFloats(text, v, 3);
    return CVector(v[0], v[1], v[2]);
}

Quaternion StrToQuaternion(const char* text)
{
    float q[4] = {0, 0, 0, 1};
    if (text && *text)
        ScanFloats(text, q, 4);
    return Quaternion(q[0], q[1], q[2], q[3]);
}

bool StrToIntFlag(const char* text)
{
    if (!text)
        return false;
    const char* p = text;
    while (IsSpace(*p))
        ++p;
    if (*p == '+' || *p == '-')
        ++p;
    // Any digit other than 0 makes the value non-zero, however long the
    // number is, so overflow cannot turn a true into a false.
    for (; *p >= '0' && *p <= '9'; ++p)
        if (*p != '0')
            return true;
    return false;
}

void VectorToStr(CStr& out, const CVector& v)
{
    const float values[3] = {v.x, v.y, v.z};
    out = FormatFloats(values, 3, 3);
}

void QuaternionToStr(CStr& out, const Quaternion& q)
{
    const float values[4] = {q.x, q.y, q.z, q.w};
    out = FormatFloats(values, 4, 4);
}

// ---------------------------------------------------------------------------
// The extern references being followed, outermost first. A reference that
// comes back to a pair on this path would recurse without end.

namespace {

struct ExternStep
{
    CStr fileKey;
    CStr node;
};

std::vector<ExternStep, KernelAllocator<ExternStep>>& ExternPath()
{
    static std::vector<ExternStep, KernelAllocator<ExternStep>> path;
    return path;
}

class ExternPathEntry
{
public:
    ExternPathEntry(const CStr& fileKey, const CStr& node) { ExternPath().push_back(ExternStep{fileKey, node}); }
    ~ExternPathEntry() { ExternPath().pop_back(); }
    ExternPathEntry(const ExternPathEntry&) = delete;
    ExternPathEntry& operator=(const ExternPathEntry&) = delete;
};

bool IsOnExternPath(const CStr& fileKey, const CStr& node)
{
    for (const ExternStep& step : ExternPath())
        if (step.fileKey == fileKey && step.node == node)
            return true;
    return false;
}

// Position of child in parent's child list: a stable number that names the
// child in messages.
int ChildPosition(const Object* parent, const Object* child)
{
    int position = 0;
    for (const Object* c = parent->GetFirstChild(); c; c = c->GetNextSibling(), ++position)
        if (c == child)
            return position;
    return -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Child loaders

Object* ChildNodeFromXmlNode(Object* parent, XmlDocument* doc, XmlNode* element)
{
    QEL_ASSERT(parent && doc && element);
    if (!parent || !doc || !element || element->IsNull())
        return nullptr;
    CStr name = XmlAttributeText(element, "name");
    if (Object* existing = parent->FindChild(name))
    {
        KLOG(LOG_LEVEL_ERROR, CStr("ChildNodeFromXmlNode: node w/ same name already exists as a child: '") + name +
                                  "', address = " + CStr(ChildPosition(parent, existing)));
        return nullptr;
    }
    Object* object = nullptr;
    bool created = false;
    if (const char* externText = element->GetAttribute("extern"))
    {
        // The file's own element has been read, attached and linked; the
        // referring element is read over it below.
        object = ChildNodeFromXmlFile(parent, CStr(externText));
        if (!object)
            return nullptr;
    }
    else
    {
        object = g_Kernel->New(CStr(XmlAttributeText(element, "class")));
        created = object != nullptr;
    }
    bool ok = object && object->ReadFromXmlNode(doc, element);
    // A parent may refuse a child of a class it does not hold; the child is
    // then no one's and goes like one whose read failed.
    if (ok && created && !parent->AddChild(object))
        ok = false;
    if (ok)
        ok = object->Link(doc, element);
    else if (created)
    {
        delete object;  // with every child its read attached
        object = nullptr;
    }
    if (!ok)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("ChildNodeFromXmlNode: Cannot load node: name = ") + name);
        return nullptr;
    }
    return object;
}

Object* ChildNodeFromXmlFile(Object* parent, const CStr& externText)
{
    int colon = externText.findChar(':');
    if (colon < 0)
    {
        KLOG(LOG_LEVEL_INFO, CStr("ChildNodeFromXmlFile: invalid 'extern' format :") + externText);
        return nullptr;
    }
    CStr fileName = externText.substr(0, colon);
    CStr nodeName = externText.substr(colon + 1);
    CStr fileKey = DataSources::KeyForm(fileName.c_str());
    if (IsOnExternPath(fileKey, nodeName) || static_cast<int>(ExternPath().size()) >= EXTERN_REFERENCE_DEPTH_LIMIT)
    {
        KLOG(LOG_LEVEL_INFO, CStr("ChildNodeFromXmlFile: extern reference cycle: ") + externText);
        return nullptr;
    }
    CStr error;
    ref_ptr<XmlDocument> doc(ReadXmlFile(fileName.c_str(), &error));
    if (!doc.get())
    {
        KLOG(LOG_LEVEL_INFO, CStr("ChildNodeFromXmlFile: ") + error);
        return nullptr;
    }
    ref_ptr<XmlNode> cursor(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!cursor.get())
        return nullptr;
    bool found = doc->FirstChild(cursor.get(), "Prefabs");
    while (found && !cursor->IsType(XML_NODE_ELEMENT))
        found = cursor->NextSibling(cursor.get(), "Prefabs");
    if (!found)
    {
        KLOG(LOG_LEVEL_INFO, CStr("ChildNodeFromXmlFile: Prefabs node should be root node in ") + externText);
        return nullptr;
    }
    for (found = cursor->FirstChild(cursor.get(), "Node"); found; found = cursor->NextSibling(cursor.get(), "Node"))
        if (cursor->IsType(XML_NODE_ELEMENT) && nodeName == XmlAttributeText(cursor.get(), "name"))
            break;
    if (!found)
    {
        KLOG(LOG_LEVEL_INFO, CStr("ChildNodeFromXmlFile: cannot find ") + nodeName + " in " + fileName);
        return nullptr;
    }
    ExternPathEntry step(fileKey, nodeName);
    return ChildNodeFromXmlNode(parent, doc.get(), cursor.get());
}

// ---------------------------------------------------------------------------
// Object

bool Object::ReadFromXmlNode(XmlDocument* doc, XmlNode* node)
{
    QEL_ASSERT(doc && node);
    if (!doc || !node || node->IsNull())
        return false;
    const char* name = node->GetAttribute("name");
    m_name = name ? name : "";
    if (m_parent)
    {
        Object* first = m_parent->FindChild(m_name);
        if (first && first != this)
        {
            KLOG(LOG_LEVEL_INFO, CStr("ReadFromXmlNode: name = ") + m_name + " conflicts with another child");
            return false;
        }
    }
    ref_ptr<XmlNode> cursor(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!cursor.get())
        return false;
    for (bool found = node->FirstChild(cursor.get(), "Node"); found; found = cursor->NextSibling(cursor.get(), "Node"))
        if (cursor->IsType(XML_NODE_ELEMENT) && !ChildNodeFromXmlNode(this, doc, cursor.get()))
            return false;
    return true;
}

bool Object::SaveToXmlNode(XmlDocument* doc, XmlNode* node)
{
    QEL_ASSERT(doc && node);
    if (!doc || !node)
        return false;
    if (m_name.empty())
    {
        KLOG(LOG_LEVEL_INFO, "Warning: node have no name, added default");
        // A sibling may already carry the next default name; the file
        // would then not read back, so the number moves on past it.
        do
            m_name = CStr("Node") + CStr(NextObjectNumber());
        while (m_parent && m_parent->FindChild(m_name) != this);
    }
    node->SetAttribute("name", m_name.c_str());
    node->SetAttribute("class", GetClass()->m_name);
    for (Object* c = m_firstChild; c; c = c->m_nextSibling)
    {
        int itemId = -1;
        bool reports = c->GetPropertyRaw(OBJECT_PROPERTY_ITEM_ID, &itemId);
        if (!c->m_save || (reports && itemId == -1))
            continue;
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Node"));
        if (!element.get())
            continue;
        c->SaveToXmlNode(doc, element.get());
        node->AppendChild(element.get());
    }
    return true;
}
