/*
 * Fills the character list that fonts are built from, either with a default run of bytes or with
 * additions from an XML file. A load opens and parses the file, then reads the code page and
 * charset names, and appends the characters last. A file that cannot be opened or parsed, or has
 * no dictionary element, ends the load; doubts about the code page are merely logged.
 */
#include "ui/CharDictionary.h"

#include "core/DataSources.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "file/FileObject.h"
#include "gdi/Charset.h"

#include <cstdlib>
#include <memory>

namespace {

// The decimal number at the start of the text, 0 when there is none.
unsigned LeadingNumber(const char* text)
{
    return unsigned(strtoul(text, nullptr, 10));
}

}  // namespace

TCharDictionary::TCharDictionary() { SetDefaults(); }

void TCharDictionary::SetDefaults()
{
    m_charSetName = "ANSI_CHARSET";
    m_codePageName = "CP_ACP";
    // 224 characters and the terminator. Starting at 32 keeps a zero byte from ending the string
    // early.
    char bytes[256 - 32 + 1];
    for (int c = 32; c < 256; ++c)
        bytes[c - 32] = char(c);
    bytes[256 - 32] = '\0';
    m_chars = bytes;
}

bool TCharDictionary::LoadFromFile(const CStr& fileName)
{
    DataSources* sources = g_Kernel->GetDataSources();
    FileProxy* file = sources ? sources->CreateFile() : nullptr;
    if (!file || !file->Open(fileName.c_str(), FILE_MODE_READ))
    {
        // May be null here, which delete accepts.
        delete file;
        KLOG(LOG_LEVEL_INFO, CStr("TCharDictionary: can't open file ") + fileName + " for read.");
        return false;
    }
    ref_ptr<XmlDocument> document(g_Kernel->NewXmlDocument());
    if (!document || !document->LoadFromFile(file))
    {
        CStr reason = document ? document->GetErrorText() : "";
        file->Close();
        delete file;
        KLOG(LOG_LEVEL_ERROR, CStr("TCharDictionary: error - cannot parse ") + fileName + " (" + reason + ") ");
        return false;
    }
    file->Close();
    delete file;
    // Set once the file is parsed, so it changes even if the element turns out to be missing.
    m_fileName = fileName;

    ref_ptr<XmlNode> root(document->CreateNode(XML_NODE_NONE, nullptr));
    if (!root || !document->FirstChild(root.get(), "Dictionary"))
    {
        KLOG(LOG_LEVEL_INFO, CStr("TCharDictionary: file ") + fileName + " is empty");
        return false;
    }
    // Emptied so that a missing attribute shows up as empty, not as the previous name.
    m_codePageName = "";
    m_charSetName = "";
    XmlGetAttributeString(m_codePageName, root.get(), "codePage");
    XmlGetAttributeString(m_charSetName, root.get(), "charSet");
    if (m_codePageName.empty() || m_charSetName.empty())
    {
        KLOG(LOG_LEVEL_INFO, "TCharDictionary: warning - code page or charset was not specified; use CP_ACP");
        // This also replaces a given code page when only the charset is missing.
        m_codePageName = "CP_ACP";
    }
    CStr chars;
    XmlGetAttributeString(chars, root.get(), "chars");

    int prefix = m_codePageName.find("windows-");
    // "windows-1251" is read after its 8-character prefix and gives 1251; a plain "1251" gives the
    // same, and "CP_ACP" gives 0.
    unsigned codePage = prefix >= 0 ? LeadingNumber(m_codePageName.c_str() + 8) : LeadingNumber(m_codePageName.c_str());
    if (codePage == 0)
        KLOG(LOG_LEVEL_INFO, CStr("TCharDictionary -- code page is not supported : ") + m_codePageName +
                                 " forcing ANSI, some chars will be not available");
    // Zeroed, so a failed query leaves MaxCharSize at 0 and ends in the message below.
    CPINFOEXA info = {};
    GetCPInfoExA(codePage, 0, &info);
    if (info.MaxCharSize < 2)
        KLOG(LOG_LEVEL_INFO,
             CStr("TCharDictionary: warning - code page ") + m_codePageName + " is already single-byted");

    m_chars += chars;
    KLOG(LOG_LEVEL_INFO, CStr("TCharDictionary was successfully loaded from file ") + fileName);
    return true;
}

TCharDictionary& GetCharDictionary()
{
    static TCharDictionary dictionary;
    return dictionary;
}
