#include "support/DemoLevelSections.h"

namespace test {

LevelContent DemoWanderers()
{
    return {};
}

}  // namespace test
