#include "support/DemoLevel.h"

#include "support/DemoLevelSections.h"
#include "support/TinyLevel.h"

namespace test {

const char* const kDemoLevelName = "data\\levels\\demo";

bool WriteDemoLevel(const std::string& folder, std::string& error)
{
    LevelContent content;
    for (LevelContent (*section)() : {DemoPlayer, DemoBosses, DemoSettlement, DemoWanderers, DemoWorld, DemoTown})
        content += section();
    TinyLevelOptions options;
    options.name = "demo";
    options.levelSize = 4;
    options.tinyScene = false;
    options.content = &content;
    return WriteTinyLevel(folder, error, options);
}

}  // namespace test
