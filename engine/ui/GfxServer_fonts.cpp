// The UI server's fonts: lookups through the font manager and the current
// font of text drawing.
#include "ui/GfxServer.h"

#include "ui/FontManager.h"

int GfxServer::GetFontIndex(const CStr& face, float height, int useNameAsIs, unsigned styleOrFallback,
                            unsigned codePage)
{
    return m_fontManager ? m_fontManager->GetFont(face, height, useNameAsIs, styleOrFallback, codePage) : -1;
}

Font* GfxServer::GetFont(int index) const { return m_fontManager ? m_fontManager->GetFontByIndex(index) : nullptr; }

// Validation may rewrite the caller's index, so the font is looked up only afterwards, with the
// new value. The current font is replaced last, once both steps have succeeded.
bool GfxServer::SelectFontIndex(int& index)
{
    if (!m_fontManager || !m_fontManager->ValidateFont(index))
        return false;
    Font* font = m_fontManager->GetFontByIndex(index);
    if (!font)
        return false;
    m_curFont = font;
    return true;
}

bool GfxServer::SetFont(const CStr& face, float height, int useNameAsIs, unsigned styleOrFallback, unsigned codePage)
{
    // The index is local, so a change made by SelectFontIndex does not reach the caller; use
    // GetFontIndex when the index is to be kept.
    int index = GetFontIndex(face, height, useNameAsIs, styleOrFallback, codePage);
    return index != -1 && SelectFontIndex(index);
}
