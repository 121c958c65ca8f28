#include "support/DemoLevelSections.h"

namespace test {

LevelContent DemoWorld()
{
    return {};
}

}  // namespace test
