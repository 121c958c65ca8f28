/*
 * Saves a document to a temporary file and returns its bytes, or writes text to one and loads a
 * document from it, with success reported through the optional ok pointer.
 */
#pragma once
// Documents to and from bytes through real file objects.
#include "core/Xml.h"
#include "core/ref_ptr.h"
#include "file/RawFile.h"
#include "support/TestSupport.h"

#include <string>

namespace test {

inline std::string Save(XmlDocument* doc, bool* ok = nullptr)
{
    TempDir dir;
    RawFile f;
    f.Open(dir.file("out.xml").c_str(), FILE_MODE_WRITE);
    bool saved = doc->SaveToFile(&f);
    f.Close();
    if (ok)
        *ok = saved;
    return ReadFile(dir.file("out.xml"));
}

inline ref_ptr<XmlDocument> Parse(const std::string& text, bool* ok = nullptr)
{
    TempDir dir;
    WriteFile(dir.file("in.xml"), text);
    RawFile f;
    f.Open(dir.file("in.xml").c_str(), FILE_MODE_READ);
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    bool loaded = doc->LoadFromFile(&f);
    if (ok)
        *ok = loaded;
    // The document is returned whether or not loading succeeded, so ok alone reports a failure.
    return doc;
}

inline ref_ptr<XmlNode> Cursor(XmlDocument* doc)
{
    return ref_ptr<XmlNode>(doc->CreateNode(XML_NODE_NONE, nullptr));
}

}  // namespace test
