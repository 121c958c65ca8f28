// Landscape: the tile set file "TileInfo.xml" of the tile folder. It names
// the alpha sets (the mask textures the render blends ground textures with)
// and groups the tile textures into land types. Reading it loads the land
// types' textures in ascending priority, so lower priorities get the lower
// texture indices, which the tile layers use as their blend order.
//
// Layout:
//   <TileSetName>
//     <AlphaSets name="...">
//       <Set name="..."> <mask1 name="file"/> ... <mask4 name="file"/> </Set> ...
//     </AlphaSets>
//     <LandTypes name="...">
//       <type name="..." passmask="n" alphaset="set name" priority="0..9">
//         <tile file="file"/> ...
//       </type> ...
//     </LandTypes>
//   </TileSetName>
// File names are relative to the tile folder.
#include "landscape/Landscape.h"

#include "core/Kernel.h"
#include "core/Log.h"
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "plugins/RenderDevice.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

const char* const kTileSetFile = "TileInfo.xml";
const int kPriorityCount = 10;
// The fixed titles of the two groups, Russian in code page 1251.
const char* const kAlphaSetsTitle = "Наборы альфа масок";
const char* const kLandTypesTitle = "Типы почвы";

int PassMaskOf(XmlNode* node)
{
    const char* text = node->GetAttribute("passmask");
    int value = 0;
    if (!text || sscanf(text, "%d", &value) != 1)
        return 0;
    return value;
}

CStr Lowered(CStr text)
{
    text.MakeLower();
    return text;
}

// A mask's name as the file keeps it: the path below the tile folder,
// lower-cased. A texture outside the folder keeps only its file name.
CStr MaskFileName(const CStr& deviceName, const CStr& tilesPath)
{
    CStr lowered = Lowered(deviceName);
    CStr folder = Lowered(tilesPath);
    if (folder.length() > 0 && lowered.length() > folder.length() &&
        lowered.substr(0, folder.length()) == folder)
        return lowered.substr(folder.length());
    int slash = lowered.rfind('\\');
    int other = lowered.rfind('/');
    if (other > slash)
        slash = other;
    return slash < 0 ? lowered : lowered.substr(slash + 1);
}

// A tile's name as the file keeps it: the device's name with the first
// occurrence of the tile folder taken out.
CStr TileFileName(const CStr& deviceName, const CStr& tilesPath)
{
    int at = tilesPath.length() > 0 ? deviceName.find(tilesPath.c_str()) : -1;
    if (at < 0)
        return deviceName;
    return deviceName.substr(0, at) + deviceName.substr(at + tilesPath.length());
}

}  // namespace

int Landscape::FindAlphaSet(const CStr& name) const
{
    auto found = m_alphaSetIndex.find(name);
    return found == m_alphaSetIndex.end() ? -1 : found->second;
}

void Landscape::TileSet(bool loadTextures)
{
    CStr path = m_tilesPath + kTileSetFile;
    XmlDocument* read = nullptr;
    CStr reason;
    XmlFileResult result = LoadXmlFile(path.c_str(), read, &reason);
    if (result == XML_FILE_NOT_OPENED)
    {
        KLOG(LOG_LEVEL_INFO, CStr("TileSet: cannot open resources ") + path);
        return;
    }
    if (result == XML_FILE_NOT_PARSED)
    {
        KLOG(LOG_LEVEL_INFO, CStr("TileSet: cannot parse resources (") + reason + ") " + path);
        return;
    }
    ref_ptr<XmlDocument> document(read);

    ref_ptr<XmlNode> root(document->CreateNode(XML_NODE_NONE, ""));
    ref_ptr<XmlNode> group(document->CreateNode(XML_NODE_NONE, ""));
    if (!root || !group)
        return;
    // A file without one of its groups keeps what the landscape holds of
    // that group rather than reading an empty cursor.
    if (!document->FirstChild(root.get(), "TileSetName"))
    {
        KLOG(LOG_LEVEL_INFO, CStr("TileSet: no TileSetName element in ") + path);
        return;
    }
    if (!root->FirstChild(group.get(), "AlphaSets"))
        KLOG(LOG_LEVEL_INFO, CStr("TileSet: no AlphaSets element in ") + path);
    else if (m_alphaSets.empty())
        ReadAlphaSets(document.get(), group.get());
    if (!root->FirstChild(group.get(), "LandTypes"))
    {
        KLOG(LOG_LEVEL_INFO, CStr("TileSet: no LandTypes element in ") + path);
        return;
    }
    ReadLandTypes(document.get(), group.get(), loadTextures);
    AllocateTileDrawLists(m_tileTextures.size());
}

// Alpha sets load once in the landscape's life: a later reading keeps them
// and their textures.
void Landscape::ReadAlphaSets(XmlDocument* document, XmlNode* alphaSets)
{
    RenderDevice* device = Device();
    ref_ptr<XmlNode> set(document->CreateNode(XML_NODE_NONE, ""));
    ref_ptr<XmlNode> mask(document->CreateNode(XML_NODE_NONE, ""));
    if (!set || !mask)
        return;
    int counter = 0;
    for (bool more = alphaSets->FirstChild(set.get(), "Set"); more; more = set->NextSibling(set.get(), "Set"))
    {
        TileSetEntry entry;
        entry.name = XmlAttributeText(set.get(), "name");
        for (int k = 0; k < 4; ++k)
        {
            char element[6] = {'m', 'a', 's', 'k', char('1' + k), 0};
            for (bool found = set->FirstChild(mask.get(), element); found;
                 found = mask->NextSibling(mask.get(), element))
            {
                CStr name = m_tilesPath + XmlAttributeText(mask.get(), "name");
                int id = device ? device->LoadTexture(name.c_str(), 2) : -1;
                entry.masks[k].push_back(id);
                if (device)
                {
                    device->SetTextureState(id, 3, 3);
                    device->SetTextureState(id, 4, 3);
                    device->SetTextureState(id, 7, -1.0f);
                }
            }
        }
        m_alphaSetIndex[entry.name] = counter++;
        m_alphaSets.push_back(std::move(entry));
    }
}

// Land types load in ten passes by priority, file order within a pass; a
// type outside 0 ... 9 is left out.
void Landscape::ReadLandTypes(XmlDocument* document, XmlNode* landTypes, bool loadTextures)
{
    ref_ptr<XmlNode> type(document->CreateNode(XML_NODE_NONE, ""));
    ref_ptr<XmlNode> tile(document->CreateNode(XML_NODE_NONE, ""));
    if (!type || !tile)
        return;
    m_landTypes.clear();
    for (int pass = 0; pass < kPriorityCount; ++pass)
        for (bool more = landTypes->FirstChild(type.get(), "type"); more; more = type->NextSibling(type.get(), "type"))
        {
            const char* priority = type->GetAttribute("priority");
            if ((priority ? atoi(priority) : 0) != pass)
                continue;
            LandType land;
            land.priority = pass;
            land.passMask = PassMaskOf(type.get());
            int alphaSet = FindAlphaSet(XmlAttributeText(type.get(), "alphaset"));
            land.alphaSet = alphaSet < 0 ? 0 : alphaSet;
            land.name = XmlAttributeText(type.get(), "name");
            int landIndex = static_cast<int>(m_landTypes.size());
            for (bool found = type->FirstChild(tile.get(), "tile"); found; found = tile->NextSibling(tile.get(), "tile"))
            {
                CStr file = XmlAttributeText(tile.get(), "file");
                if (!loadTextures || (!m_loadAllTiles && !m_usedTileNames.count(file)))
                    continue;
                int index = AddTileTexture(m_tilesPath + file);
                land.tiles.push_back(index);
                m_textureLandType[index] = landIndex;
                m_texturePassMask[index] = land.passMask;
            }
            m_landTypes.push_back(std::move(land));
        }
}

void Landscape::SaveTileSet()
{
    CStr path = m_tilesPath + kTileSetFile;
    RenderDevice* device = Device();
    ref_ptr<XmlDocument> document(g_Kernel->NewXmlDocument());
    if (!document)
    {
        KLOG(LOG_LEVEL_INFO, CStr("TileSet: out of memory, cannot save ") + path);
        return;
    }
    ref_ptr<XmlNode> root(document->CreateNode(XML_NODE_ELEMENT, "TileSetName"));
    ref_ptr<XmlNode> alphaSets(document->CreateNode(XML_NODE_ELEMENT, "AlphaSets"));
    ref_ptr<XmlNode> landTypes(document->CreateNode(XML_NODE_ELEMENT, "LandTypes"));
    if (!root || !alphaSets || !landTypes)
        return;
    alphaSets->SetAttribute("name", kAlphaSetsTitle);
    landTypes->SetAttribute("name", kLandTypesTitle);

    // A texture whose name the device cannot tell would be written as an
    // empty name that loads the folder next time: it is left out.
    auto deviceName = [&](int id, CStr& out) {
        const char* name = device ? device->GetTextureName(id) : nullptr;
        if (!name || !*name)
        {
            KLOG(LOG_LEVEL_INFO, CStr("TileSet: texture ") + CStr(id) + " has no name, not saved in " + path);
            return false;
        }
        out = name;
        return true;
    };

    for (const TileSetEntry& entry : m_alphaSets)
    {
        ref_ptr<XmlNode> set(document->CreateNode(XML_NODE_ELEMENT, "Set"));
        if (!set)
            return;
        set->SetAttribute("name", entry.name.c_str());
        for (int k = 0; k < 4; ++k)
        {
            char element[6] = {'m', 'a', 's', 'k', char('1' + k), 0};
            for (int id : entry.masks[k])
            {
                CStr name;
                if (!deviceName(id, name))
                    continue;
                ref_ptr<XmlNode> mask(document->CreateNode(XML_NODE_ELEMENT, element));
                if (!mask)
                    return;
                mask->SetAttribute("name", MaskFileName(name, m_tilesPath).c_str());
                set->AppendChild(mask.get());
            }
        }
        alphaSets->AppendChild(set.get());
    }

    for (const LandType& land : m_landTypes)
    {
        ref_ptr<XmlNode> type(document->CreateNode(XML_NODE_ELEMENT, "type"));
        if (!type)
            return;
        type->SetAttribute("name", land.name.c_str());
        type->SetAttribute("passmask", CStr(land.passMask).c_str());
        bool known = land.alphaSet >= 0 && size_t(land.alphaSet) < m_alphaSets.size();
        type->SetAttribute("alphaset", known ? m_alphaSets[land.alphaSet].name.c_str() : "");
        type->SetAttribute("priority", CStr(land.priority).c_str());
        for (int index : land.tiles)
        {
            bool loaded = index >= 0 && size_t(index) < m_tileTextures.size();
            CStr name;
            if (!loaded || !deviceName(m_tileTextures[index].textureId, name))
                continue;
            ref_ptr<XmlNode> tile(document->CreateNode(XML_NODE_ELEMENT, "tile"));
            if (!tile)
                return;
            tile->SetAttribute("file", TileFileName(name, m_tilesPath).c_str());
            type->AppendChild(tile.get());
        }
        landTypes->AppendChild(type.get());
    }

    root->AppendChild(alphaSets.get());
    root->AppendChild(landTypes.get());
    document->AppendChild(root.get());
    CStr error;
    if (!WriteXmlFile(path.c_str(), document.get(), error))
        KLOG(LOG_LEVEL_INFO, error);
}
