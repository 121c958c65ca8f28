// The station's table of UI texts by id and the expansion of "^id^"
// references in captions.
#include "ui/WndStation.h"

#include "core/Log.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"

// Fills and reads one table, m_strings, which maps ids to UI texts. The five built-in texts are
// stored under fixed ids, and LoadStrings writes into the same table, so whichever runs later wins
// for a shared id. LookupString is the single point of reading, used by GetString and
// ExpandStringRefs.
void WndStation::AddDefaultStrings()
{
    m_strings["ok"] = "Ok";
    m_strings["cancel"] = "Cancel";
    m_strings["yes"] = "Yes";
    m_strings["no"] = "No";
    m_strings["error"] = "Error";
}

// Returns 1 on success and also for an empty path, which means there is nothing to load; 0 means
// the file or its "resource" element could not be read. Entries already in the table stay unless
// the file has the same id.
int WndStation::LoadStrings(const CStr& path)
{
    if (path.empty())
        return 1;
    CStr error;
    ref_ptr<XmlDocument> document(ReadXmlFile(path.c_str(), &error));
    if (!document)
    {
        KLOG(LOG_LEVEL_INFO, CStr("WndStation::Create ") + error);
        return 0;
    }
    ref_ptr<XmlNode> resource(document->CreateNode(XML_NODE_NONE, nullptr));
    if (!resource || !document->FirstChild(resource.get(), "resource"))
    {
        KLOG(LOG_LEVEL_INFO, CStr("WndStation:: Create cannot find resources in ") + path);
        return 0;
    }
    ref_ptr<XmlNode> item(document->CreateNode(XML_NODE_NONE, nullptr));
    if (!item)
        return 0;
    for (bool found = resource->FirstChild(item.get(), "string"); found;
         found = item->NextSibling(item.get(), "string"))
    {
        const char* id = item->GetAttribute("id");
        const char* value = item->GetAttribute("value");
        // For a repeated id the last entry in the file wins.
        m_strings[CStr(id)] = CStr(value);
    }
    return 1;
}

// An unknown id still gives visible text: "foo" becomes "fooMISSING!". Callers that ignore the
// result therefore show the gap on screen.
bool WndStation::LookupString(CStr& out, const CStr& id) const
{
    auto it = m_strings.find(id);
    if (it == m_strings.end())
    {
        out = id + "MISSING!";
        return false;
    }
    out = it->second;
    return true;
}

CStr WndStation::GetString(const CStr& id) const
{
    CStr out;
    LookupString(out, id);
    return out;
}

// "Press ^ok^ now" has its marks at 6 and 9, so the id is the 2 characters from 7, and the result
// is "Press Ok now" with the default texts. A mark without a partner is copied as it stands.
CStr WndStation::ExpandStringRefs(const CStr& text) const
{
    CStr out;
    int length = static_cast<int>(text.length());
    int pos = 0;
    while (pos < length)
    {
        int open = text.findChar('^', pos);
        if (open < 0)
        {
            out += text.substr(pos, -1);
            break;
        }
        int close = text.findChar('^', open + 1);
        if (close < 0)
        {
            out += text.substr(pos, -1);
            break;
        }
        out += text.substr(pos, open - pos);
        CStr found;
        LookupString(found, text.substr(open + 1, close - open - 1));
        out += found;
        // Continues behind the closing mark, so inserted text is not searched for further
        // references and cannot cause endless expansion.
        pos = close + 1;
    }
    return out;
}
