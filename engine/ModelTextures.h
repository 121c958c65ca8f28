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
// The cube map's path, '/' separators, lower case; starts as
// "data/models/textures/lobbycube.dds".
extern CStr g_CubeMapPath;

// Fills the table from "data/models/ModelTextures.xml": root Textures,
// children file with the attributes name and path; a later name replaces
// an earlier one.
void LoadModelTextures();
// The level's cube map: the path normalised ('/', lower case) and its file
// name.
void SetCubeMap(const CStr& path);
