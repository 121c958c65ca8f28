/*
 * Fills the texture table from an XML file and keeps the current cube map as a path and a file
 * name. Loading does not clear the table first, so older names stay unless the file repeats them.
 */
#include "ModelTextures.h"

#include "core/DataSources.h"
#include "core/Log.h"
#include "core/PathFunctions.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"

TextureTable ModelTextureTable;
CStr g_CubeMapName("lobbycube.dds");
CStr g_CubeMapPath("data/models/textures/lobbycube.dds");

namespace {

const char kTextureTableFile[] = "data/models/ModelTextures.xml";

}  // namespace

void LoadModelTextures()
{
    DataSources* sources = g_Kernel ? g_Kernel->GetDataSources() : nullptr;
    if (!sources || !sources->FileExists(kTextureTableFile))
    {
        KLOG(LOG_LEVEL_INFO, CStr("Error: Can't open file: ") + kTextureTableFile);
        return;
    }
    ref_ptr<XmlDocument> document(ReadXmlFile(kTextureTableFile));
    if (!document)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Error: Can't read file: ") + kTextureTableFile);
        return;
    }
    ref_ptr<XmlNode> root(document->CreateNode(0, ""));
    if (!root || !document->FirstChild(root.get(), "Textures"))
        return;
    ref_ptr<XmlNode> file(document->CreateNode(0, ""));
    // One node serves as the cursor: NextSibling moves it on to the next element.
    for (bool more = root->FirstChild(file.get(), "file"); more; more = file->NextSibling(file.get(), "file"))
    {
        const char* name = file->GetAttribute("name");
        const char* path = file->GetAttribute("path");
        // A missing attribute is stored as empty text.
        ModelTextureTable[CStr(name ? name : "")] = CStr(path ? path : "");
    }
}

void SetCubeMap(const CStr& path)
{
    CStr normal = path;
    // Normalising comes first so that both globals agree: "Sky\Cube.DDS" gives "sky/cube.dds" and
    // "cube.dds".
    PathToSlashesLower(normal);
    g_CubeMapPath = normal;
    g_CubeMapName = ExtractFileName(normal);
}
