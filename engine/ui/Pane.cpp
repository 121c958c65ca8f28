/*
 * Reads a pane's name and its per-state styles from an XML node, and picks the frame for a drawing
 * state. Names are resolved at once against the lists passed in, so the styles must be read before
 * the panes that use them.
 */
#include "ui/Pane.h"

#include "core/XmlFile.h"
#include "ui/BackgroundStyle.h"
#include "ui/FrameStyle.h"
#include "ui/UiXmlRead.h"

namespace {

const char* const kFrameAttributes[Pane::STATE_COUNT] = {"frameOut", "frameDown", "frameOver", "frameDisable"};
const char* const kBackgroundAttributes[Pane::STATE_COUNT] = {"bgOut", "bgDown", "bgOver", "bgDisable"};

template <class Styles>
typename Styles::value_type FindLast(const Styles& styles, const CStr& name)
{
    typename Styles::value_type found = nullptr;
    for (auto* style : styles)
        if (style->m_name == name)
            found = style;
    return found;
}

}  // namespace

bool Pane::Read(XmlNode* item, const Frames& frames, const Backgrounds& backgrounds)
{
    m_name = uixml::Text(item, "name");
    if (m_name.empty())
        return false;
    for (int state = 0; state < STATE_COUNT; ++state)
    {
        // An absent attribute leaves the state's style as it was, while a name that is not found
        // sets it to null.
        if (uixml::Has(item, kFrameAttributes[state]))
            m_frames[state] = FindLast(frames, uixml::Text(item, kFrameAttributes[state]));
        if (uixml::Has(item, kBackgroundAttributes[state]))
            m_backgrounds[state] = FindLast(backgrounds, uixml::Text(item, kBackgroundAttributes[state]));
    }
    XmlGetAttributeBool(m_innerBg, item, "innerBg");
    return true;
}

FrameStyle* Pane::FrameFor(int state) const
{
    // The range is tested before the array is indexed, so any int may be passed.
    if (state >= 0 && state < STATE_COUNT && m_frames[state])
        return m_frames[state];
    return m_frames[0];
}
