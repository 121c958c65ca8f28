#include "support/DemoLevelSections.h"

namespace test {

LevelContent DemoSettlement()
{
    return {};
}

}  // namespace test
