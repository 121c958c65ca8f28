#pragma once
// GlyphButton: a push button that shows a small square picture, the glyph,
// left of its caption, the pair centred in the button; it also makes the
// four standard buttons (ok, cancel, yes, no) from the UI strings and the
// theme's glyphs, and fits its size to its caption. Everything else is
// ButtonWnd's.
//
// Ownership: each glyph id held (not negative) carries one device
// reference, given back when replaced and when the button goes.

#include "ui/ButtonWnd.h"

class GlyphButton : public ButtonWnd
{
public:
    DECLARE_RTCLASS(GlyphButton)

    enum Kind
    {
        KIND_OK = 0,
        KIND_CANCEL = 1,
        KIND_YES = 2,
        KIND_NO = 3,
        KIND_NONE = 4,
    };

    GlyphButton();
    ~GlyphButton() override;

    // A new button as constructed: nothing of this one is copied.
    Object* Clone() override;
    int Draw(const WndDrawContext& ctx) override;

    // Kinds 0-3: caption "^ok^", "^cancel^", "^yes^" or "^no^", the
    // theme's glyph of that name and the ids 1, 3, 1, 2; any other kind
    // an empty caption, no glyph and id 0. ButtonWnd::Create's answer.
    virtual int CreateStandard(const WndRect& rect, int kind);
    // A standard button when id is -1, glyph is not negative, the caption
    // is empty and kind is not KIND_NONE (a non-zero style then replaces
    // its style); otherwise a button of the caption and id holding both
    // glyphs. 1 when created, else 0.
    virtual int CreateWithGlyphs(uint32_t style, const WndRect& rect, int kind, const CStr& caption, int id,
                                 int glyph, int disabledGlyph);
    // The same with the glyphs loaded from the files.
    virtual int CreateWithGlyphFiles(uint32_t style, const WndRect& rect, int kind, const CStr& caption, int id,
                                     const CStr& glyphFile, const CStr& disabledGlyphFile);

    // Loads both files in place of the held glyphs; whether the glyph
    // loaded.
    bool SetGlyphFiles(const CStr& glyphFile, const CStr& disabledGlyphFile);
    // Holds both ids, a reference on each that is not negative.
    void SetGlyphs(int glyph, int disabledGlyph);
    int GetGlyph() const { return m_glyph; }
    int GetDisabledGlyph() const { return m_disabledGlyph; }
    float GetGlyphSize() const { return m_glyphSize; }
    void SetGlyphSize(float size) { m_glyphSize = size; }
    // Resizes the button around its centre to its glyph and caption (the
    // caption wrapped at maxWidth); the base origin stays.
    void FitToCaption(float maxWidth);

private:
    // The create of both public forms; takeLoaded: the ids already carry
    // the reference the button keeps.
    int CreateGlyphButton(uint32_t style, const WndRect& rect, int kind, const CStr& caption, int id, int glyph,
                          int disabledGlyph, bool takeLoaded);

    int m_glyph = -1;
    int m_disabledGlyph = -1;
    float m_glyphSize;
    float m_glyphGap = 5.0f;
};
