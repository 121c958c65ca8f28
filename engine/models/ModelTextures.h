#pragma once
// The process-wide tables of model textures: the texture table that maps a
// material's texture name to a file, and the current environment cube map
// that kind-3 material textures show.
//
// All three objects are built by static initialisation (after the kernel)
// and live until exit. Main thread only. LoadModelTextures logs and leaves
// the table as it was when its file is missing or does not parse.

#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <map>

typedef std::map<CStr, CStr, std::less<CStr>, KernelAllocator<std::pair<const CStr, CStr>>> TextureTable;

// Texture name (byte for byte, as the file writes it) to file path.
extern TextureTable ModelTextureTable;
// The cube map's file name; starts as "lobbycube.dds".
extern CStr g_CubeMapName;
// The cube map's path, starting as "data/models/textures/lobbycube.dds";
// once a level sets one, with '\' separators and in lower case.
extern CStr g_CubeMapPath;

// Fills the table from "data/models/ModelTextures.xml": root Textures,
// children file with the attributes name and path (missing ones read as
// empty); a later name replaces an earlier one. A file that does not open
// or parse is logged (level 18) and changes nothing.
void LoadModelTextures();
// Makes path the level's cube map: the path with '\' separators, lower
// case, and its file name. Models already loaded follow with
// AnimatedModel::RebindEnvironmentMaps.
void SetEnvironmentMap(const CStr& path);
