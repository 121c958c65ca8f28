#include "support/DemoLevelSections.h"

namespace test {

LevelContent DemoTown()
{
    return {};
}

}  // namespace test
