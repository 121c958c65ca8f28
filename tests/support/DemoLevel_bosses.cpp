#include "support/DemoLevelSections.h"

namespace test {

LevelContent DemoBosses()
{
    return {};
}

}  // namespace test
