// ExternalPaths: the table and its file.
#include "Server/ExternalPaths.h"

#include "Server/DataFile.h"
#include "core/CheckedAttributes.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/XmlFile.h"

#include <cstdio>

namespace {

// The "Point" elements of a "Path" into points; a point whose "coord" is
// not two numbers is reported and left out.
void ReadPoints(XmlDocument* doc, XmlNode* pathElement, const CStr& name, ExternalPath& points)
{
    ForEachChildElement(doc, pathElement, "Point", [&](XmlNode* point) {
        float coord[2];
        // The return below ends the work for this point alone: the walk goes on, so a path of
        // three points with a bad second one keeps the first and third, joined directly.
        if (!ReadFiniteFloats(coord, 2, point, "coord", "ExternalPaths"))
        {
            KLOG(LOG_LEVEL_ERROR, "Error reading path name = '" + name + "'");
            return;
        }
        PathPoint p;
        p.x = coord[0];
        p.y = coord[1];
        points.push_back(p);
    });
}

}  // namespace

// The old table is dropped before the file is opened, so a failed load leaves no paths at all.
// True means that the root "Paths" was found; entries skipped on the way are only logged.
bool ExternalPaths::LoadFromFile(const char* fileName)
{
    m_paths.clear();
    const CStr file(fileName);
    XmlDocument* read = nullptr;
    CStr parserError;
    XmlFileResult result = LoadXmlFile(file.c_str(), read, &parserError);
    ref_ptr<XmlDocument> doc(read);
    if (result == XML_FILE_NOT_OPENED)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: ExternalPaths can't read file " + file);
        return false;
    }
    if (result != XML_FILE_READ || !doc)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: ExternalPaths can't read xml " + file + " ( " + parserError + " ) ");
        return false;
    }
    ref_ptr<XmlNode> root = FindRootElement(doc.get(), "Paths");
    if (!root)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: ExternalPaths can't find root node Paths in file " + file);
        return false;
    }
    ForEachChildElement(doc.get(), root.get(), "Path", [&](XmlNode* element) {
        const CStr name(element->GetAttribute("Name"));
        if (name.empty())
        {
            KLOG(LOG_LEVEL_ERROR, "Error reading external paths: empty path name");
            return;
        }
        // The first path of a name wins. Without this check the table would hand back the existing
        // entry below, and the second path's points would be appended to the first's.
        if (m_paths.count(name))
        {
            KLOG(LOG_LEVEL_ERROR, "Error: duplicate path name '" + name + "' found in ExternalPaths");
            return;
        }
        // Indexing creates the entry before any point is read, so a path without a usable point
        // still exists, as an empty list, and GetPath finds it without a warning.
        ReadPoints(doc.get(), element, name, m_paths[name]);
    });
    return true;
}

bool ExternalPaths::SaveToFile(const char* fileName) const
{
    if (!fileName || !*fileName || !g_Kernel)
        return false;
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> root(doc ? doc->CreateNode(XML_NODE_ELEMENT, "Paths") : nullptr);
    if (!root || !doc->AppendChild(root.get()))
        return false;
    for (const auto& entry : m_paths)
    {
        ref_ptr<XmlNode> path(doc->CreateNode(XML_NODE_ELEMENT, "Path"));
        path->SetAttribute("Name", entry.first.c_str());
        for (const PathPoint& p : entry.second)
        {
            ref_ptr<XmlNode> point(doc->CreateNode(XML_NODE_ELEMENT, "Point"));
            // Three decimals are kept, so a saved path can come back slightly moved: 12.34567 is
            // written as 12.346. The two numbers share one attribute, the form ReadPoints expects.
            point->SetAttribute("coord", StrFormat("%.3f %.3f", p.x, p.y).c_str());
            path->AppendChild(point.get());
        }
        root->AppendChild(path.get());
    }
    CStr error;
    if (WriteXmlFile(fileName, doc.get(), error) != 1)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Could not save external paths into file ") + fileName);
        return false;
    }
    return true;
}

void ExternalPaths::WarnMissing(const CStr& name) const
{
    KLOG(LOG_LEVEL_INFO, "Warning: external path name = '" + name + "' doesn't exist");
}

// The result refers into the table, or to the shared empty path for an unknown name. It must not
// be used after its entry is removed or the table is loaded again, and SetPath on the same name
// changes what it shows.
const ExternalPath& ExternalPaths::GetPath(const CStr& name) const
{
    PathTable::const_iterator it = m_paths.find(name);
    if (it != m_paths.end())
        return it->second;
    WarnMissing(name);
    return m_emptyPath;
}

// Replaces the points of an existing name without a message; AddPath is the variant that refuses.
bool ExternalPaths::SetPath(const CStr& name, const ExternalPath& points)
{
    if (name.empty())
    {
        KLOG(LOG_LEVEL_INFO, "Warning: attempting to set path with empty name!");
        return false;
    }
    m_paths[name] = points;
    return true;
}

// An empty name passes the duplicate check, as no entry is ever stored under one, and is then
// refused by SetPath.
bool ExternalPaths::AddPath(const CStr& name, const ExternalPath& points)
{
    if (m_paths.count(name))
    {
        KLOG(LOG_LEVEL_ERROR, "Error: duplicate path name '" + name + "' is no added in ExternalPaths");
        return false;
    }
    return SetPath(name, points);
}

bool ExternalPaths::RemovePath(const CStr& name)
{
    if (m_paths.erase(name))
        return true;
    WarnMissing(name);
    return false;
}
