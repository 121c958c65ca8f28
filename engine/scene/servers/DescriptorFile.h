#pragma once
// What the servers whose items are small XML descriptor files (decals,
// projectors, point lights) share: opening an item's file and the item
// list of descriptors they keep (DescriptorServer).
#include "core/Xml.h"
#include "core/ref_ptr.h"
#include "core/stringqel.h"
#include "scene/servers/ResourceServer.h"

// One descriptor file, read and open at its root element.
struct DescriptorFile
{
    CStr path;                     // the text behind "file:"
    ref_ptr<XmlDocument> document;
    ref_ptr<XmlNode> element;      // the document's first child of the root name
};

// The log texts of one server kind.
struct DescriptorTexts
{
    const char* root;         // the element that holds the descriptor
    const char* cannotLoad;   // + path + " err: " + reason
    const char* missing;      // + path
};

// Parses the reference and reads its file; false, with the kind's log line
// at level 18, for a protocol other than "file", a file that cannot be read
// or parsed, or one without the root element.
bool OpenDescriptorFile(ResourceServer& server, const char* fileRef, const DescriptorTexts& texts,
                        DescriptorFile& out);

// The "Radius" attribute as an integer, clamped to the 32-bit range; radius
// stays as it was without one.
void ReadRadiusAttribute(XmlNode* element, int32_t& radius);

// A server whose every item is one descriptor of type T read from its own
// file.
template <class T>
class DescriptorServer : public ResourceServer
{
public:
    // Null for a bad id.
    const T* GetDescriptor(int id) const
    {
        return IsValidId(id) ? static_cast<const T*>(m_items[size_t(id)].payload) : nullptr;
    }

protected:
    // The id of the item already named so; else the file is opened and
    // read(element) makes the descriptor (null refuses it), which becomes
    // a new item named name. -1 for a null argument or a refused file.
    template <class Read>
    int AddDescriptorItem(const char* fileRef, const char* name, const DescriptorTexts& texts, Read read)
    {
        if (!fileRef || !name)
            return -1;
        int existing = GetItemByName(name, false);
        if (existing != -1)
            return existing;
        DescriptorFile file;
        if (!OpenDescriptorFile(*this, fileRef, texts, file))
            return -1;
        T* descriptor = read(file.element.get());
        if (!descriptor)
            return -1;
        m_items.push_back(ResourceItem(descriptor, file.path, file.path, CStr(name)));
        return GetItemCount() - 1;
    }

    // Deletes every descriptor, each after release(descriptor) gave back
    // what it holds; the list and the name index end empty.
    template <class Release>
    void DeleteDescriptors(Release release)
    {
        for (ResourceItem& item : m_items)
        {
            T* descriptor = static_cast<T*>(item.payload);
            if (descriptor)
                release(*descriptor);
            delete descriptor;
        }
        m_items.clear();
        m_nameIndex.clear();
    }
};
