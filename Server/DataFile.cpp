#include "Server/DataFile.h"

#include "core/XmlFile.h"

XmlDocument* ReadGameDataFile(const char* path, CStr& reason)
{
    XmlDocument* doc = nullptr;
    CStr parserError;
    switch (LoadXmlFile(path, doc, &parserError))
    {
    case XML_FILE_READ: return doc;
    case XML_FILE_NOT_OPENED: reason = ": cannot open"; return nullptr;
    default: reason = CStr(": cannot parse: ") + parserError; return nullptr;
    }
}
