/*
 * Keeps a server's items in a vector whose index is the item id, and gives them parameters, names
 * and XML loading and saving. LoadFromXml turns "Item" elements into references, the kind's
 * LoadItemRefs makes items of them, and RebuildNameIndex then maps the names to ids. A lookup by
 * name goes through a memo of spellings to that index, or scans the items directly. Index and memo
 * describe the items as of the last rebuild, so code that changes the items must rebuild before an
 * indexed lookup.
 */
#include "scene/servers/ResourceServer.h"

#include "core/Log.h"
#include "core/Xml.h"
#include "core/ref_ptr.h"
#include "win32/CodePage.h"

#include <cstring>
#include <utility>

namespace {

const int kParamCount = 7;

// The index key: the whole name through the locale's lower-casing, which
// maps the 1251 Cyrillic pairs as well as ASCII.
CStr IndexKey(const char* name)
{
    CStr key(name);
    int length = key.length();
    // The length leaves out the terminator, so the text is mapped in place at its own length. An
    // empty name skips the call, which fails on a length of 0.
    if (length > 0)
        LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_LOWERCASE, key.c_str(), length, const_cast<char*>(key.c_str()),
                     length);
    return key;
}

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualAsciiNoCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (AsciiLower(*a) != AsciiLower(*b))
            return false;
    // The loop ends at the first terminator, so this holds only when both texts ended together:
    // "ab" against "abc" compares 0 with 'c' and is false.
    return *a == *b;
}

// Slots of the found-name memo; a power of two.
const size_t kNameMemoSlots = 256;

// FNV-1a over the spelling's bytes.
uint32_t SpellingHash(const char* name)
{
    uint32_t hash = 2166136261u;
    // Unsigned bytes keep Cyrillic letters, which lie above 127, from being sign-extended into the
    // hash.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c)
        hash = (hash ^ *c) * 16777619u;
    return hash;
}

const CStr& EmptyName()
{
    static const CStr empty;
    return empty;
}

}  // namespace

bool ResourceServer::Init()
{
    m_initialised = true;
    return true;
}

bool ResourceServer::Release()
{
    m_initialised = false;
    return true;
}

bool ResourceServer::QueryItem(int id, int code, void* out)
{
    if (!IsValidId(id) || code < 0 || code >= kParamCount || !out)
        return false;
    int32_t value = m_items[static_cast<size_t>(id)].params[code];
    // Copies the raw 32 bits, so out may point to a float as well as an integer.
    std::memcpy(out, &value, sizeof(value));
    return true;
}

bool ResourceServer::SetItemParam(int id, int code, const void* value)
{
    if (!IsValidId(id) || code < 0 || code >= kParamCount || !value)
        return false;
    std::memcpy(&m_items[static_cast<size_t>(id)].params[code], value, sizeof(int32_t));
    return true;
}

bool ResourceServer::SaveItemToXml(int id, XmlDocument* /*doc*/, XmlNode* element)
{
    if (!IsValidId(id) || !element)
        return false;
    const ResourceItem& item = m_items[static_cast<size_t>(id)];
    if (!element->SetAttribute("id", item.name.c_str()))
        return false;
    if (!item.savedFile.empty() && !element->SetAttribute("file", item.savedFile.c_str()))
        return false;
    return true;
}

bool ResourceServer::LoadFromXml(XmlDocument* doc, XmlNode* serverElement)
{
    if (doc && serverElement)
    {
        // One node serves as the cursor for the whole walk: FirstChild and NextSibling move it on,
        // so its attributes are read before it advances.
        ref_ptr<XmlNode> cursor(doc->CreateNode(XML_NODE_NONE, nullptr));
        bool found = cursor && serverElement->FirstChild(cursor.get(), "Item");
        while (found)
        {
            ResourceItemRef ref;
            if (const char* id = cursor->GetAttribute("id"))
                ref.id = id;
            if (const char* params = cursor->GetAttribute("params"))
                ref.params = params;
            const char* file = cursor->GetAttribute("file");
            // A missing "file" attribute leaves just "file:", which still parses as protocol 1,
            // with an empty path.
            ref.fileRef = CStr("file:") + CStr(file ? file : "");
            m_pendingRefs.push_back(std::move(ref));
            found = cursor->NextSibling(cursor.get(), "Item");
        }
    }
    // Runs even without a document, then with no new references. The index is rebuilt afterwards
    // because only then are the new items there to be mapped.
    LoadItemRefs(m_pendingRefs);
    RebuildNameIndex();
    m_pendingRefs.clear();
    return true;
}

int ResourceServer::GetItemByName(const char* name, bool useIndex) const
{
    if (!name)
        return -1;
    if (useIndex)
    {
        // Tested before the memo, which may still hold old ids when a kind has cleared the index.
        if (m_nameIndex.empty())
            return -1;
        const uint32_t hash = SpellingHash(name);
        if (m_nameMemo.empty())
            m_nameMemo.resize(kNameMemoSlots);
        // The mask picks the slot from the hash's low 8 bits: 0x1234 gives 0x34, slot 52.
        // Different spellings can share a slot, hence the full comparison below; the later one
        // found takes the slot over.
        NameMemoEntry& slot = m_nameMemo[hash & (kNameMemoSlots - 1)];
        if (slot.id >= 0 && slot.hash == hash && std::strcmp(slot.name.c_str(), name) == 0)
            return slot.id;
        const int id = FindInIndex(name);
        if (id >= 0)
        {
            slot.hash = hash;
            slot.id = id;
            slot.name = name;
        }
        return id;
    }
    for (size_t i = 0; i < m_items.size(); ++i)
        if (EqualAsciiNoCase(m_items[i].name.c_str(), name))
            return static_cast<int>(i);
    return -1;
}

int ResourceServer::FindInIndex(const char* name) const
{
    // Most names fit the buffer; a longer one is lower-cased in a copy.
    char buffer[256];
    int length = static_cast<int>(strlen(name));
    NameIndex::const_iterator it;
    if (length < static_cast<int>(sizeof buffer))
    {
        // The length includes the terminator, so the buffer comes back terminated. A name of 255
        // characters fills it exactly; from 256 on the copy is used.
        LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_LOWERCASE, name, length + 1, buffer, length + 1);
        it = m_nameIndex.find(static_cast<const char*>(buffer));
    }
    else
        it = m_nameIndex.find(IndexKey(name));
    return it == m_nameIndex.end() ? -1 : it->second;
}

CStr AsciiFoldedName(const char* name)
{
    CStr key(name ? name : "");
    char* text = const_cast<char*>(key.c_str());
    for (int i = 0; i < key.length(); ++i)
        text[i] = AsciiLower(text[i]);
    return key;
}

const CStr& ResourceServer::GetItemName(int id) const
{
    return IsValidId(id) ? m_items[static_cast<size_t>(id)].name : EmptyName();
}

CStr ResourceServer::GetItemSource(int id) const
{
    return IsValidId(id) ? m_items[static_cast<size_t>(id)].sourcePath : CStr();
}

bool ResourceServer::ParseProtocol(const char* reference, int& protocol, int& pathOffset)
{
    // Set first so that a failure leaves protocol 0; pathOffset is then untouched.
    protocol = 0;
    const char* colon = reference ? std::strchr(reference, ':') : nullptr;
    if (!colon || std::strlen(reference) <= 2)
    {
        SetLastError("No protocol found");
        return false;
    }
    // For "file:a.xml" the colon is at 4 and the path starts at 5.
    pathOffset = static_cast<int>(colon - reference) + 1;
    if (std::strncmp(reference, "new", 3) == 0)
        protocol = 2;
    else if (std::strncmp(reference, "file", 4) == 0)
        protocol = 1;
    return true;
}

void ResourceServer::RebuildNameIndex()
{
    m_nameIndex.clear();
    // The memo must go with the index, or it would keep answering with ids from before the
    // rebuild.
    m_nameMemo.clear();
    for (size_t i = 0; i < m_items.size(); ++i)
        m_nameIndex[IndexKey(m_items[i].name.c_str())] = static_cast<int32_t>(i);
}

bool ResourceServer::SaveItems(XmlDocument* doc, XmlNode* serverElement)
{
    if (!doc || !serverElement)
        return false;
    for (int id = 0; id < GetItemCount(); ++id)
    {
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Item"));
        // Filled in before it is appended, so a failed item never enters the tree; those written
        // earlier stay there.
        if (!element || !SaveItemToXml(id, doc, element.get()))
            return false;
        serverElement->AppendChild(element.get());
    }
    return true;
}

bool FileRefPath(ResourceServer& server, const char* fileRef, CStr& path, int level, const char* prefix)
{
    int protocol = 0, offset = 0;
    // The result can be ignored: a failed parse, a null fileRef included, leaves protocol 0 and is
    // refused below.
    server.ParseProtocol(fileRef, protocol, offset);
    if (protocol != 1)
    {
        KLOG(level, CStr(prefix) + "protocol is not supported " + CStr(protocol));
        return false;
    }
    path = CStr(fileRef + offset);
    return true;
}

void AddItemsFromRefs(ResourceServer& server, ResourceServer::ItemRefs& refs, const char* failure)
{
    int n = static_cast<int>(refs.size());
    for (int i = 0; i < n; ++i)
    {
        const ResourceItemRef& ref = refs[size_t(i)];
        // Reported before the item loads, so four references give 0, 25, 50 and 75, never 100.
        if (ProgressCallback progress = server.GetProgress())
            progress(i * 100 / n, server.GetProgressUser());
        if (server.AddItem(ref.fileRef.c_str(), ref.id.c_str()) == -1)
            KLOG(LOG_LEVEL_INFO, CStr(failure) + ref.fileRef + " id = " + ref.id);
    }
}
