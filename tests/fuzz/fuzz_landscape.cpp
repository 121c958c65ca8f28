// The landscape's readers of level files from arbitrary bytes: the first
// byte picks the reader and the level size (1 or 2), the rest is the file.
// Raw rasters at any size, the normal-map and shore-line containers and
// the tile map in both forms must refuse or read without touching memory
// outside what they were given.
#include "FuzzLevel.h"
#include "FuzzSupport.h"
#include "landscape/Landscape.h"

#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size < 1)
        return 0;
    // A landscape per input: one kept across inputs would carry a tile
    // table from one file into the next and outlive the kernel at exit.
    static FuzzLevel level;
    std::unique_ptr<Landscape> land(new Landscape);
    land->SetHost(&level);
    level.size = 1 + (data[0] >> 7);
    if (!land->PrepareGrids(level.size))
        abort();
    const unsigned char* body = data + 1;
    size_t length = size - 1;
    const std::string& path = FuzzFile("landscape");
    switch (data[0] & 7)
    {
    case 0:
        land->ParseColorMap(body, length);
        land->ParseHeightField(body, length);
        land->ParseWaterMap(body, length, 6.0f);
        land->ComputeSquareBounds();
        break;
    case 1:
        WriteFuzzFile(path, body, length);
        land->LoadNormalMap(path.c_str());
        break;
    case 2:
        WriteFuzzFile(path, body, length);
        SetLandscapeEditing(length & 1);
        land->LoadShoreLines(path.c_str());
        SetLandscapeEditing(0);
        break;
    default:
        WriteFuzzFile(path, body, length);
        if (land->ReadTiles(path.c_str()))
            land->BuildTileBatches();
        break;
    }
    return 0;
}
