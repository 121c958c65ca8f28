// The XML reader on arbitrary text; what it reads must save and read back
// to the same bytes.
#include "FuzzSupport.h"
#include "core/Kernel.h"
#include "core/Xml.h"
#include "core/ref_ptr.h"
#include "file/RawFile.h"

#include <cstdlib>

namespace {

ref_ptr<XmlDocument> Load(const std::string& path, bool& ok)
{
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    RawFile f;
    ok = f.Open(path.c_str(), FILE_MODE_READ) == 0 && doc->LoadFromFile(&f);
    return doc;
}

bool Store(XmlDocument* doc, const std::string& path)
{
    RawFile f;
    if (f.Open(path.c_str(), FILE_MODE_WRITE) != 0)
        return false;
    bool saved = doc->SaveToFile(&f);
    return f.Close() == 0 && saved;
}

// Text beside element children takes up the layout's line breaks and tabs,
// so only documents without such mixed content keep their bytes.
bool Mixed(XmlDocument* doc, XmlNode* node)
{
    ref_ptr<XmlNode> c(doc->CreateNode(XML_NODE_NONE, nullptr));
    bool text = false, markup = false;
    for (node->FirstChild(c.get(), nullptr); !c->IsNull(); c->NextSibling(c.get(), nullptr))
    {
        text = text || c->IsType(XML_NODE_TEXT);
        markup = markup || !c->IsType(XML_NODE_TEXT);
        if (c->IsType(XML_NODE_ELEMENT) && Mixed(doc, c.get()))
            return true;
    }
    return text && markup;
}

// Text outside the root (only CDATA can put it there) is no XML either.
bool HasMixedContent(XmlDocument* doc)
{
    ref_ptr<XmlNode> c(doc->CreateNode(XML_NODE_NONE, nullptr));
    for (doc->FirstChild(c.get(), nullptr); !c->IsNull(); c->NextSibling(c.get(), nullptr))
    {
        if (c->IsType(XML_NODE_TEXT))
            return true;
        if (c->IsType(XML_NODE_ELEMENT))
            return Mixed(doc, c.get());
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const std::string& in = FuzzFile("xml-in");
    std::string out1 = in + ".1", out2 = in + ".2";
    WriteFuzzFile(in, data, size);
    bool ok = false;
    ref_ptr<XmlDocument> doc = Load(in, ok);
    if (!ok || !Store(doc.get(), out1))
        return 0;
    ref_ptr<XmlDocument> again = Load(out1, ok);
    if (!ok)
    {
        fprintf(stderr, "a saved document did not read back:\n%s\n", ReadFuzzFile(out1).c_str());
        abort();
    }
    if (HasMixedContent(doc.get()) || HasMixedContent(again.get()))
        return 0;
    if (!Store(again.get(), out2) || ReadFuzzFile(out1) != ReadFuzzFile(out2))
    {
        fprintf(stderr, "saving is not stable:\n%s\n---\n%s\n", ReadFuzzFile(out1).c_str(), ReadFuzzFile(out2).c_str());
        abort();
    }
    return 0;
}
