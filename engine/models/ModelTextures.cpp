/*
 * Fills the texture table from its XML file and keeps the current cube map as a path and a file
 * name. The two jobs share no state: loading touches only the table, and setting a cube map
 * replaces both strings together.
 */
#include "models/ModelTextures.h"

#include "core/Log.h"
#include "core/PathFunctions.h"
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"

TextureTable ModelTextureTable;
CStr g_CubeMapName("lobbycube.dds");
CStr g_CubeMapPath("data/models/textures/lobbycube.dds");

namespace {

const char kTextureTableFile[] = "data/models/ModelTextures.xml";

// The parsed table file, or null once the reason is logged.
XmlDocument* ReadTextureTableFile()
{
    XmlDocument* document = nullptr;
    XmlFileResult result = LoadXmlFile(kTextureTableFile, document);
    if (result == XML_FILE_NOT_OPENED)
        KLOG(LOG_LEVEL_INFO, CStr("Error: Can't open file: ") + kTextureTableFile);
    else if (result == XML_FILE_NOT_PARSED)
        KLOG(LOG_LEVEL_INFO, CStr("Error: Can't read file: ") + kTextureTableFile);
    return document;
}

}  // namespace

void LoadModelTextures()
{
    ref_ptr<XmlDocument> document(ReadTextureTableFile());
    if (!document)
        return;
    ref_ptr<XmlNode> root(document->CreateNode(0, ""));
    if (!root || !document->FirstChild(root.get(), "Textures"))
        return;
    ref_ptr<XmlNode> file(document->CreateNode(0, ""));
    if (!file)
        return;
    // One node is refilled at each step of the walk. The table isn't cleared first, so a second
    // load overwrites matching names and keeps the rest.
    for (bool more = root->FirstChild(file.get(), "file"); more; more = file->NextSibling(file.get(), "file"))
        ModelTextureTable[XmlAttributeText(file.get(), "name")] = XmlAttributeText(file.get(), "path");
}

void SetEnvironmentMap(const CStr& path)
{
    CStr normal = path;
    PathToBackslashesLower(normal);
    g_CubeMapPath = normal;
    // Cut from the normalised path, so the name is in lower case too.
    g_CubeMapName = ExtractFileName(normal);
}
