#include "support/DemoLevelSections.h"

namespace test {

LevelContent DemoPlayer()
{
    return {};
}

}  // namespace test
