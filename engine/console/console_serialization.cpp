// The console's configuration file: the text values of the console
// variables as the attributes of one "config" element.
#include "console/ConsoleImp.h"

#include "core/ConsoleVar.h"
#include "core/Log.h"
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"

// Both failure returns come before the attribute loop, so a file that cannot be read or has no
// "config" element leaves the variables and the pending values as they were.
int ConsoleImp::LoadConfig(const CStr& fileName)
{
    CStr error;
    ref_ptr<XmlDocument> document(ReadXmlFile(fileName.c_str(), &error));
    if (!document)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Console:: cannot load ") + fileName + " err: " + error);
        return 0;
    }
    // Only an element counts; a comment or text "config" does not.
    ref_ptr<XmlNode> config(document->CreateNode(XML_NODE_NONE, ""));
    // config serves as a cursor: FirstChild and NextSibling set it to the node they find, so the
    // loop moves it along the siblings until it stands on an element.
    bool found = config && document->FirstChild(config.get(), "config");
    while (found && !config->IsType(XML_NODE_ELEMENT))
        found = config->NextSibling(config.get(), "config");
    if (!found)
    {
        KLOG(LOG_LEVEL_INFO, "Config:: cannot find 'config' node");
        return 0;
    }
    ref_ptr<XmlAttribute> attribute(config->NewAttributeCursor());
    for (bool more = attribute && config->FirstAttribute(attribute.get()); more; more = attribute->Next(attribute.get()))
    {
        CStr name(attribute->GetName());
        CStr value(attribute->GetValue());
        bool pending = false;
        // A name already pending keeps its first value, so loading again adds no duplicates; a
        // variable registered by now still gets the newly read value below.
        for (const PendingValue& p : m_pendingValues)
            if (p.first == name)
            {
                pending = true;
                break;
            }
        if (!pending)
            m_pendingValues.push_back(PendingValue(name, value));
        if (ConsoleVar* var = FindVariable(name.c_str()))
            var->SetFromString(value.c_str(), true);
    }
    return 1;
}

int ConsoleImp::SaveConfig(const CStr& fileName)
{
    ref_ptr<XmlDocument> document(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> config(document ? document->CreateNode(XML_NODE_ELEMENT, "config") : nullptr);
    // One test covers both failures, since config stays null when there is no document.
    if (!config)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Console:: cannot save ") + fileName + " err: out of memory");
        return 0;
    }
    // Only variables registered at this moment are written; a pending value without its variable
    // does not reach the file.
    for (const ConsoleVar* var : m_variables)
        config->SetAttribute(var->m_name.c_str(), var->m_text.c_str());
    document->AppendChild(config.get());
    CStr error;
    // A failed write leaves the old file as it was; the caller is told.
    if (!WriteXmlFile(fileName.c_str(), document.get(), error))
    {
        KLOG(LOG_LEVEL_INFO, CStr("Console:: cannot save ") + fileName + " err: " + error);
        return 0;
    }
    return 1;
}
