#pragma once
// What the servers whose items are small XML descriptor files (decals,
// projectors, point lights) share: opening an item's file and the loading
// of a servers file's references one AddItem at a time.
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

// For reference i of n in order: the progress callback (when set) with
// i * 100 / n, then AddItem (fileRef, id); an item that is refused is
// logged as failure + fileRef + " id = " + id and the load goes on.
void AddItemsFromRefs(ResourceServer& server, ResourceServer::ItemRefs& refs, const char* failure);
