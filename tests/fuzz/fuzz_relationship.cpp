// The relationship reader on arbitrary text: the input is a relationship
// file; its element is saved in both runtime modes and each save read back.
// A save in mode 0 holds whole levels only, so reading it and saving again
// must give the same text. Nothing may crash or trip a sanitizer.
#include "FuzzSupport.h"
#include "Server/Relationship.h"
#include "Server/RuntimeMode.h"
#include "core/Kernel.h"
#include "core/Xml.h"
#include "core/ref_ptr.h"
#include "file/RawFile.h"

#include <cstdio>
#include <cstdlib>

namespace {

int g_mode = 0;
int Mode()
{
    return g_mode;
}

// The element saved in a mode, as text, and read into `back`.
std::string SaveAndReadBack(const Relationship& r, int mode, Relationship& back)
{
    g_mode = mode;
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "relationship"));
    doc->AppendChild(element.get());
    r.SaveToXml(doc.get(), element.get());
    const std::string& path = FuzzFile("relationship-save");
    {
        RawFile file;
        file.Open(path.c_str(), FILE_MODE_WRITE);
        doc->SaveToFile(&file);
        file.Close();
    }
    back.Load(path.c_str());
    return ReadFuzzFile(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    ObjectsRuntimeModeSource previous = SetObjectsRuntimeModeSource(Mode);
    const std::string& path = FuzzFile("relationship");
    WriteFuzzFile(path, data, size);
    Relationship r;
    r.Load(path.c_str());
    r.Reload(path.c_str());
    r.IncTolerance(r.m_MinID, r.m_MaxID, -1.0f);

    Relationship groups, again, pairs;
    std::string first = SaveAndReadBack(r, 0, groups);
    std::string second = SaveAndReadBack(groups, 0, again);
    if (first != second)
    {
        fprintf(stderr, "a relationship saved in mode 0 did not read back to the same save\n");
        abort();
    }
    SaveAndReadBack(r, 1, pairs);
    if (pairs.m_MinID != r.m_MinID || pairs.m_MaxID != r.m_MaxID)
    {
        fprintf(stderr, "a saved game's relationship came back with another range\n");
        abort();
    }
    SetObjectsRuntimeModeSource(previous);
    std::remove(FuzzFile("relationship-save").c_str());
    return 0;
}
