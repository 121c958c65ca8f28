#pragma once
// Pane: the skin of a window, a frame style and a background style for each
// of the four drawing states (0 out, 1 down, 2 over, 3 disable). The pane
// points into the UI server's styles and owns none of them.

#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <vector>

class BackgroundStyle;
class FrameStyle;
class XmlNode;

class Pane
{
public:
    KERNEL_ALLOCATED

    enum
    {
        STATE_COUNT = 4
    };

    typedef std::vector<FrameStyle*, KernelAllocator<FrameStyle*>> Frames;
    typedef std::vector<BackgroundStyle*, KernelAllocator<BackgroundStyle*>> Backgrounds;

    Pane() = default;
    Pane(const Pane&) = delete;
    Pane& operator=(const Pane&) = delete;

    // Style names are looked up among the styles read so far; of several of
    // one name the last wins, and a name none has leaves its state null.
    // False when the pane's name is missing or empty.
    bool Read(XmlNode* item, const Frames& frames, const Backgrounds& backgrounds);

    // The state's style, else state 0's; null with neither.
    FrameStyle* FrameFor(int state) const;

    CStr m_name;
    FrameStyle* m_frames[STATE_COUNT] = {};
    BackgroundStyle* m_backgrounds[STATE_COUNT] = {};
    bool m_innerBg = false;  // the background stays inside the bars
};
