#include "support/DemoLevelSections.h"

namespace test {

LevelContent DemoWanderers()
{
    return {};
}

int DemoGeneratedMost()
{
    return 0;
}

}  // namespace test
