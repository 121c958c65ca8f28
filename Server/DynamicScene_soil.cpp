// The soil properties of the landscape's tile kinds and the tables of
// particle-effect names that wheels, weapons and the collision handlers ask
// for by index.
//
// Sections: soil records, the soil file, wheel traces, kinds and their
// names, the getters.
#include "Server/DynamicScene.h"

#include "Server/DataFile.h"
#include "core/Assert.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/PathFunctions.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "landscape/Landscape.h"
#include "landscape/roads/RoadManager.h"
#include "plugins/RenderDevice.h"
#include "scene/servers/ServerHost.h"
#include "wheelTraces/WheelTraceManager.h"
#include "world/World.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

const char kFallbackSoilType[] = "GRASS_GENERAL";

const CStr& FallbackSoilType()
{
    static const CStr name(kFallbackSoilType);
    return name;
}

const CStr& EmptyName()
{
    static const CStr empty;
    return empty;
}

// What a per-soil look-up answers for an index outside its table: an effect
// that shows something, rather than an empty name that shows nothing.
enum SoilDefault
{
    SOIL_DEFAULT_GROUND_SPLASH,
    SOIL_DEFAULT_ROAD_SMOKE,
    SOIL_DEFAULT_EXPLOSION,
    SOIL_DEFAULT_WATER_SPLASH,
    SOIL_DEFAULT_NAMED_EFFECT,
};

const CStr& SoilDefaultName(SoilDefault which)
{
    static const CStr names[] = {
        CStr("ET_PS_GROUNDSPLASH"), CStr("ET_PS_ROADSMOKE"), CStr("ET_PS_EXPLOSION"),
        CStr("ET_PS_WATERSPLASH"),  CStr("DC_TEST"),
    };
    return names[which];
}

// The name at the 16-bit unsigned index, or the empty name.
const CStr& NameAt(const EffectNameList& names, int index)
{
    const size_t i = uint16_t(index);
    return i < names.size() ? names[i] : EmptyName();
}

// The same, with the soil default for an index outside.
const CStr& NameAt(const EffectNameList& names, int index, SoilDefault outside)
{
    const size_t i = uint16_t(index);
    return i < names.size() ? names[i] : SoilDefaultName(outside);
}

const EffectNameList* RowAt(const SoilVector<EffectNameList>& rows, int index)
{
    const size_t i = uint16_t(index);
    return i < rows.size() ? &rows[i] : nullptr;
}

// One allocation per name: the tables hold thousands of them, and the
// string's append takes a new buffer at every step. The parts are joined
// on the stack first; a name too long for it is joined by appends.
CStr EffectName(const CStr& a, const CStr& b, const char* suffix)
{
    static const char kPrefix[] = "ET_PS_";
    const size_t lp = sizeof kPrefix - 1, la = size_t(a.length()), lb = size_t(b.length());
    const size_t ls = std::strlen(suffix);
    char joined[256];
    if (lp + la + lb + ls >= sizeof joined)
    {
        CStr name(kPrefix);
        name += a;
        name += b;
        name += suffix;
        return name;
    }
    std::memcpy(joined, kPrefix, lp);
    std::memcpy(joined + lp, a.c_str(), la);
    std::memcpy(joined + lp + la, b.c_str(), lb);
    std::memcpy(joined + lp + la + lb, suffix, ls);
    return CStr(joined, int(lp + la + lb + ls));
}

// The position of the name in the list; -1 when it is not there.
int FindName(const EffectNameList& names, const CStr& name)
{
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return int(i);
    return -1;
}

// The position of the name in a list sorted by byte order and holding each
// name once; -1 when it is not there.
int FindSortedName(const EffectNameList& names, const CStr& name)
{
    EffectNameList::const_iterator at = std::lower_bound(
        names.begin(), names.end(), name, [](const CStr& a, const CStr& b) { return CompareText(a.c_str(), b.c_str()) < 0; });
    return at != names.end() && *at == name ? int(at - names.begin()) : -1;
}

// The four soil attributes an element gives, each only when present.
struct SoilAttributes
{
    CStr splash, texture;
    float friction = 0, resistance = 0;
    bool hasSplash = false, hasTexture = false, hasFriction = false, hasResistance = false;

    void Read(XmlNode* element)
    {
        hasSplash = XmlGetAttributeString(splash, element, "splash");
        hasTexture = XmlGetAttributeString(texture, element, "wheeltracetexture");
        if (const char* text = element->GetAttribute("friction"))
        {
            friction = float(std::atof(text));
            hasFriction = true;
        }
        if (const char* text = element->GetAttribute("resistance"))
        {
            resistance = float(std::atof(text));
            hasResistance = true;
        }
    }
    void ApplyTo(SoilType& soil) const
    {
        if (hasSplash)
            soil.m_splash = splash;
        if (hasTexture)
            soil.m_wheelTraceTexture = texture;
        if (hasFriction)
            soil.m_friction = friction;
        if (hasResistance)
            soil.m_resistance = resistance;
    }
};

// What one "tiles" entry says: its element name, its type and its own
// overrides, read once so that every tile kind finds its entry without a
// walk of the list.
struct TileEntry
{
    CStr name;
    CStr type;
    SoilAttributes overrides;
};

// The entries in file order and their positions sorted by name, searched
// by halves: a level has hundreds of tile kinds, and a tree would take a
// node of its own for each.
struct TileEntryIndex
{
    SoilVector<TileEntry> entries;
    SoilVector<uint32_t> byName;

    const char* NameAt(uint32_t position) const { return entries[position].name.c_str(); }

    // Stable: of two entries of one name the first in the file comes first,
    // and it is the one found.
    void Sort()
    {
        byName.resize(entries.size());
        for (size_t i = 0; i < byName.size(); ++i)
            byName[i] = uint32_t(i);
        std::stable_sort(byName.begin(), byName.end(),
                         [this](uint32_t a, uint32_t b) { return CompareText(NameAt(a), NameAt(b)) < 0; });
    }
    const TileEntry* Find(const CStr& name) const
    {
        SoilVector<uint32_t>::const_iterator at =
            std::lower_bound(byName.begin(), byName.end(), name, [this](uint32_t position, const CStr& key) {
                return CompareText(NameAt(position), key.c_str()) < 0;
            });
        return at != byName.end() && entries[*at].name == name ? &entries[*at] : nullptr;
    }
};

typedef std::map<CStr, SoilType, std::less<CStr>, KernelAllocator<std::pair<const CStr, SoilType>>> SoilTypeMap;

SoilTypeMap ReadSoilTypes(XmlDocument* doc, XmlNode* root)
{
    SoilTypeMap types;
    ref_ptr<XmlNode> list = FirstChildElement(doc, root, "types");
    if (!list)
        return types;
    ForEachChildElement(doc, list.get(), "type", [&](XmlNode* element) {
        SoilType type;
        type.LoadFromXml(element);
        types[CStr(XmlAttributeText(element, "name"))] = type;
    });
    return types;
}

// Every element under "tiles" by its name; the first of a name is the one
// a lookup finds.
TileEntryIndex ReadTileEntries(XmlDocument* doc, XmlNode* root)
{
    TileEntryIndex index;
    ref_ptr<XmlNode> list = FirstChildElement(doc, root, "tiles");
    if (!list)
        return index;
    ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_NONE, nullptr));
    for (bool more = child && list->FirstChild(child.get(), nullptr); more;
         more = child->NextSibling(child.get(), nullptr))
    {
        if (!child->IsType(XML_NODE_ELEMENT))
            continue;
        index.entries.emplace_back();
        TileEntry& entry = index.entries.back();
        entry.name = CStr(child->GetValue());
        XmlGetAttributeString(entry.type, child.get(), "type");
        entry.overrides.Read(child.get());
    }
    index.Sort();
    return index;
}

// The lookup name of a texture: its file name, lower case, without folder
// and extension (a name without folder keeps its case).
CStr TileLookupName(int textureId)
{
    RenderDevice* device = ServerRenderDevice();
    const char* path = device ? device->GetTextureName(textureId) : nullptr;
    CStr name = ExtractFileName(CStr(path ? path : ""));
    const int dot = name.findChar('.');
    return dot >= 0 ? name.substr(0, dot) : name;
}

Landscape* LandscapeOfWorld(World* world)
{
    return world ? world->GetLandscape() : nullptr;
}

}  // namespace

// ---- soil records

SoilType::SoilType()
{
    if (g_Kernel && g_Kernel->GetClient())
        m_wheelTraceTexture = g_Kernel->GetClient()->skidTexName.GetText();
}

void SoilType::LoadFromXml(XmlNode* element)
{
    if (!element)
        return;
    SoilAttributes attributes;
    attributes.Read(element);
    attributes.ApplyTo(*this);
}

const SoilType& DynamicScene::GetDefaultSoilType()
{
    static const SoilType soil;
    return soil;
}

// ---- the soil file

namespace {

// The record of tile kind o: its type's, merged with its own entry. A
// texture that failed to load has no name to look up: it is plain grass.
SoilType ResolveTileSoil(const SoilTypeMap& types, const TileEntryIndex& entries, int textureId)
{
    const CStr* typeName = &FallbackSoilType();
    CStr name;
    const TileEntry* entry = nullptr;
    if (textureId >= 0)
    {
        name = TileLookupName(textureId);
        entry = entries.Find(name);
        if (!entry)
            KLOG(LOG_LEVEL_ERROR, CStr("Error: couldn't load tile props for tile '") + name + "'");
        else
            typeName = &entry->type;
    }
    SoilTypeMap::const_iterator type = types.find(*typeName);
    if (type == types.end())
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: invalid tile type: '") + *typeName + "' for texture '" + name + "'");
        AssertFailed("Error reading tileprops, see log", __FILE__, __LINE__);
        return SoilType();
    }
    SoilType soil = type->second;
    if (entry)
        entry->overrides.ApplyTo(soil);
    return soil;
}

}  // namespace

void DynamicScene::ReadSoilProps(const char* path)
{
    XmlDocument* loaded = nullptr;
    const XmlFileResult result = LoadXmlFile(path ? path : "", loaded);
    if (result == XML_FILE_NOT_OPENED)
    {
        KLOG(LOG_LEVEL_ERROR, "[Error] DynamicScene::ReadSoilProps : Can't open file. ");
        return;
    }
    ref_ptr<XmlDocument> doc(loaded);
    if (result != XML_FILE_READ || !doc)
    {
        KLOG(LOG_LEVEL_ERROR, "[Error] DynamicScene::ReadSoilProps : Can't read file. ");
        return;
    }
    ref_ptr<XmlNode> root = FindRootElement(doc.get(), "tileprops");
    if (!root)
        return;
    const SoilTypeMap types = ReadSoilTypes(doc.get(), root.get());
    const TileEntryIndex entries = ReadTileEntries(doc.get(), root.get());

    Landscape* land = LandscapeOfWorld(m_world);
    const size_t n = land ? land->GetTileTextures().size() : 0;
    // Every kind gets its record from the walk below, so none is made
    // first as a default only to be replaced.
    m_tileSoilTypes.clear();
    m_tileSoilTypes.reserve(n);
    for (size_t o = 0; o < n; ++o)
    {
        m_tileSoilTypes.push_back(ResolveTileSoil(types, entries, land->GetTileTextures()[o].textureId));
        m_tileSoilTypes[o].m_index = int32_t(o);
    }
    // The distinct splash names in byte order: the kinds' names are sorted
    // through pointers, and only the distinct ones are copied.
    SoilVector<const CStr*> splashes;
    splashes.reserve(n);
    for (const SoilType& soil : m_tileSoilTypes)
        splashes.push_back(&soil.m_splash);
    std::sort(splashes.begin(), splashes.end(),
              [](const CStr* a, const CStr* b) { return CompareText(a->c_str(), b->c_str()) < 0; });
    splashes.erase(std::unique(splashes.begin(), splashes.end(), [](const CStr* a, const CStr* b) { return *a == *b; }),
                   splashes.end());
    m_splashNames.clear();
    m_splashNames.reserve(splashes.size());
    for (const CStr* splash : splashes)
        m_splashNames.push_back(*splash);
    for (SoilType& soil : m_tileSoilTypes)
        soil.m_splashIndex = int16_t(FindSortedName(m_splashNames, soil.m_splash));

    RegisterWheelTraceTextures();
    BuildSoilGrid();
    m_sparkleNames.clear();
    for (const SoilType& soil : m_tileSoilTypes)
        m_sparkleNames.push_back(EffectName(soil.m_splash, CStr(), "SPARKLE"));
    RebuildWheelEffectNames();
    // Guns register their kinds while the prototypes load, before the
    // level's soil is known: their soil rows follow the new splash list.
    for (size_t kind = 0; kind < m_explosionKinds.size(); ++kind)
        BuildSoilExplosionNames(kind);
}

void DynamicScene::BuildSoilGrid()
{
    Landscape* land = LandscapeOfWorld(m_world);
    const KVector<Tile>* tiles = land ? &land->GetTiles() : nullptr;
    m_soilGridSize = land ? land->GetCellGridSize() : 0;
    const size_t n = size_t(m_soilGridSize);
    m_soilGrid.assign(n * n, 0);
    if (!tiles || tiles->size() < n * n)
        return;
    // Tiles run by rows of z; the grid keeps x rows.
    for (size_t x = 0; x < n; ++x)
        for (size_t z = 0; z < n; ++z)
            m_soilGrid[x * n + z] = uint16_t((*tiles)[x + z * n].texture);
}

// ---- wheel traces

void DynamicScene::RegisterWheelTraceTextures()
{
    if (!m_world)
        return;
    RoadManager& roads = m_world->GetRoadManager();
    EffectNameList roadTextures;
    for (int i = 0; i < roads.GetRoadsetCount(); ++i)
        if (Roadset* set = roads.GetRoadset(i))
            roadTextures.push_back(set->m_wheelTraceName);
    std::sort(roadTextures.begin(), roadTextures.end());
    roadTextures.erase(std::unique(roadTextures.begin(), roadTextures.end()), roadTextures.end());

    WheelTraceManager& traces = m_world->GetWheelTraceManager();
    const int tileCount = int(m_tileSoilTypes.size());
    traces.SetTextureCount(tileCount + int(roadTextures.size()));
    for (const SoilType& soil : m_tileSoilTypes)
        traces.LoadTexture(soil.m_index, soil.m_wheelTraceTexture.c_str());
    for (size_t k = 0; k < roadTextures.size(); ++k)
    {
        const int slot = tileCount + int(k);
        traces.LoadTexture(slot, roadTextures[k].c_str());
        for (int i = 0; i < roads.GetRoadsetCount(); ++i)
            if (Roadset* set = roads.GetRoadset(i))
                if (set->m_wheelTraceName == roadTextures[k])
                    set->m_wheelTraceIndex = slot;
    }
}

// ---- kinds and their names

int DynamicScene::GetWheelEffectKindIndex(const CStr& kind)
{
    const int known = FindName(m_wheelEffectKinds, kind);
    if (known >= 0)
        return known;
    m_wheelEffectKinds.push_back(kind);
    AddWheelEffectNames(kind);
    return int(m_wheelEffectKinds.size()) - 1;
}

void DynamicScene::AddWheelEffectNames(const CStr& kind)
{
    EffectNameList row;
    row.reserve(2 * m_splashNames.size());
    for (const CStr& splash : m_splashNames)
    {
        row.push_back(EffectName(kind, splash, "SPLASH"));
        row.push_back(EffectName(kind, splash, "SPLASH_BRAKE"));
    }
    m_wheelSplashNames.push_back(row);
    m_roadSmokeNames.push_back(EffectName(kind, CStr(), "ROADSMOKE"));
    m_roadSmokeNames.push_back(EffectName(kind, CStr(), "ROADSMOKE_BRAKE"));
}

void DynamicScene::RebuildWheelEffectNames()
{
    m_wheelSplashNames.clear();
    m_roadSmokeNames.clear();
    for (const CStr& kind : m_wheelEffectKinds)
        AddWheelEffectNames(kind);
}

void DynamicScene::BuildSoilExplosionNames(size_t kind)
{
    if (kind >= m_soilExplosionNames.size())
        m_soilExplosionNames.resize(kind + 1);
    EffectNameList& row = m_soilExplosionNames[kind];
    row.assign(m_tileSoilTypes.size(), CStr());
    for (const SoilType& soil : m_tileSoilTypes)
    {
        const size_t at = uint16_t(soil.m_splashIndex);
        if (at < row.size())
            row[at] = EffectName(m_explosionKinds[kind], soil.m_splash, "EXPLOSION");
    }
}

int DynamicScene::GetExplosionKindIndex(const CStr& kind)
{
    const int known = FindName(m_explosionKinds, kind);
    if (known >= 0)
        return known;
    m_explosionKinds.push_back(kind);
    BuildSoilExplosionNames(m_explosionKinds.size() - 1);
    m_waterSplashNames.push_back(EffectName(kind, CStr(), "WATERSPLASH"));
    m_roadExplosionNames.push_back(EffectName(kind, CStr(), "ROADEXPLOSION"));
    m_staticsExplosionNames.push_back(EffectName(kind, CStr(), "STATICSEXPLOSION"));
    m_vehicleExplosionNames.push_back(EffectName(kind, CStr(), "VEHICLEEXPLOSION"));
    RebuildHitEffectNames();
    return int(m_explosionKinds.size()) - 1;
}

int DynamicScene::GetHitKindIndex(const CStr& kind)
{
    const int known = FindName(m_hitKinds, kind);
    if (known >= 0)
        return known;
    m_hitKinds.push_back(kind);
    m_vehicleHitNames.push_back(EffectName(kind, CStr(), "VEHICLEHIT"));
    RebuildHitEffectNames();
    return int(m_hitKinds.size()) - 1;
}

void DynamicScene::RebuildHitEffectNames()
{
    m_hitNames.clear();
    for (const CStr& hit : m_hitKinds)
    {
        EffectNameList row;
        for (const CStr& explosion : m_explosionKinds)
            row.push_back(EffectName(explosion, hit, "HIT"));
        m_hitNames.push_back(row);
    }
}

int DynamicScene::GetNamedEffectIndex(const CStr& name)
{
    const int known = FindName(m_namedEffects, name);
    if (known >= 0)
        return known;
    m_namedEffects.push_back(name);
    return int(m_namedEffects.size()) - 1;
}

void DynamicScene::InitClashMaterial()
{
    if (DynamicScene* scene = GetInstance())
        scene->m_clashEffectIndex = scene->GetNamedEffectIndex(CStr("DC_CLASH"));
}

// ---- the getters

const SoilType& DynamicScene::GetSoilTypeAtCell(int xSquare, int zSquare) const
{
    if (xSquare < 0 || zSquare < 0 || xSquare >= m_soilGridSize || zSquare >= m_soilGridSize)
        return GetDefaultSoilType();
    const size_t kind = m_soilGrid[size_t(xSquare) * size_t(m_soilGridSize) + size_t(zSquare)];
    return kind < m_tileSoilTypes.size() ? m_tileSoilTypes[kind] : GetDefaultSoilType();
}

const CStr& DynamicScene::GetNamedEffect(int index) const
{
    return index >= 0 && size_t(index) < m_namedEffects.size() ? m_namedEffects[size_t(index)]
                                                                 : SoilDefaultName(SOIL_DEFAULT_NAMED_EFFECT);
}

const CStr& DynamicScene::GetWheelSplashEffectName(int wheelKind, int splashIndex, bool braking) const
{
    const EffectNameList* row = RowAt(m_wheelSplashNames, wheelKind);
    return row ? NameAt(*row, 2 * int(uint16_t(splashIndex)) + (braking ? 1 : 0), SOIL_DEFAULT_GROUND_SPLASH)
               : SoilDefaultName(SOIL_DEFAULT_GROUND_SPLASH);
}

const CStr& DynamicScene::GetRoadSmokeEffectName(int wheelKind, bool braking) const
{
    return NameAt(m_roadSmokeNames, 2 * int(uint16_t(wheelKind)) + (braking ? 1 : 0), SOIL_DEFAULT_ROAD_SMOKE);
}

const CStr& DynamicScene::GetSoilExplosionEffectName(int explosionKind, int splashIndex) const
{
    const EffectNameList* row = RowAt(m_soilExplosionNames, explosionKind);
    return row ? NameAt(*row, splashIndex, SOIL_DEFAULT_EXPLOSION) : SoilDefaultName(SOIL_DEFAULT_EXPLOSION);
}

const CStr& DynamicScene::GetWaterSplashEffectName(int explosionKind) const
{
    return NameAt(m_waterSplashNames, explosionKind, SOIL_DEFAULT_WATER_SPLASH);
}

const CStr& DynamicScene::GetStaticsExplosionEffectName(int explosionKind) const
{
    return NameAt(m_staticsExplosionNames, explosionKind);
}

const CStr& DynamicScene::GetVehicleExplosionEffectName(int explosionKind) const
{
    return NameAt(m_vehicleExplosionNames, explosionKind);
}

const CStr& DynamicScene::GetRoadExplosionEffectName(int explosionKind) const
{
    return NameAt(m_roadExplosionNames, explosionKind);
}

const CStr& DynamicScene::GetSparkleEffectName(int tileKind) const
{
    return NameAt(m_sparkleNames, tileKind);
}

const CStr& DynamicScene::GetHitKindName(int hitKind) const
{
    return NameAt(m_hitKinds, hitKind);
}

const CStr& DynamicScene::GetVehicleHitEffectName(int hitKind) const
{
    return NameAt(m_vehicleHitNames, hitKind);
}

const CStr& DynamicScene::GetHitEffectName(int hitKind, int explosionKind) const
{
    const EffectNameList* row = RowAt(m_hitNames, hitKind);
    return row ? NameAt(*row, explosionKind) : EmptyName();
}
