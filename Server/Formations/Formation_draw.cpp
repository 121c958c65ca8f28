// Formation: the slots in the debug view.
#include "Server/Formations/Formation.h"

#include "Server/Utils.h"

namespace {

const uint32_t kSlotColour = 0xFF00FFFF;
const float kSlotRadius = 3.0f;

}  // namespace

void Formation::DrawSlots()
{
    const int count = int(m_slots.size());
    for (int i = 0; i < count; ++i)
    {
        CVector position, direction;
        // Passing the table's own size as the count keeps GetSlotPosition from rebuilding it, so
        // the circles show the slots last computed.
        GetSlotPosition(i, count, position, direction);
        DrawDebugCircle(position, kSlotColour, kSlotRadius);
    }
}
