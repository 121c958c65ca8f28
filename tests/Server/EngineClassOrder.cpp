// The application frame registers the scene's node kinds and the terrain
// before any game class, so their class ids index the scene cells' 64
// class lists (a trace skips a kind whose id lies past them). This program
// registers dozens of test classes as its tests run; without the frame's
// order the terrain's id would depend on which tests ran before it.
#include "landscape/Landscape.h"
#include "scene/SceneClasses.h"
#include "scene/SceneTerrain.h"

namespace {

const bool kEngineClassesFirst = [] {
    SetSceneTerrainClass(Landscape::GetStaticClass());
    RegisterSceneClasses();
    return true;
}();

}  // namespace
