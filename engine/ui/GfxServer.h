#pragma once
// GfxServer: the in-game UI server, the one owner of what the windows share
// for their looks.
//
// Owns: the colour palette, the standard textures (8-11 the slider's), the
// theme read from the theme file (frame styles, background styles, panes,
// scroll styles, glyph textures), the schema's layout metrics and font
// descriptions, and the UI sounds. Windows draw their panes, textures and
// flat rectangles through it and ask it for styles and sounds.
//
// Lifetime: exactly one server, reached through g_GfxServer; the window
// station creates it, hands it the application's UiHost, calls SetCreated
// and Create, and at the end Shutdown and deletes it. Every texture id the
// server's records and tables keep holds render-device references (one; two
// for a glyph id), every stored sound one sound-device handle; Shutdown
// gives them all back, after which lookups answer their "none" values.
// Pointers to panes and styles stay valid until ReleaseResources.
//
// Errors: Create answers 0 only when the schema cannot be read or lacks its
// "resource" or "schema" element; a missing theme, texture or sound is
// logged by its loader and left out. Drawing never fails: a missing pane or
// texture is skipped or substituted, and without a host or render device
// nothing is drawn. Main thread only.

#include "core/KernelAlloc.h"
#include "core/stringqel.h"
#include "ui/WndRect.h"

#include <map>
#include <vector>

class BackgroundStyle;
class Font;
class FontManager;
class FrameStyle;
class Pane;
class RenderDevice;
class ScrollStyle;
class SoundDevice;
class UiHost;
class Wnd;
class XmlDocument;
class XmlNode;
struct TabStyle;

// One UI sound of the schema.
struct SoundInfo
{
    KERNEL_ALLOCATED

    CStr name;
    CStr file;          // handed to the sound device
    int soundId = -1;   // never -1 for a stored record
    bool looped = false;
};

class GfxServer
{
public:
    KERNEL_ALLOCATED

    enum
    {
        PALETTE_SIZE = 255,
        STD_TEXTURE_COUNT = 14,
        STD_SLIDER_BODY = 8,
        STD_SLIDER_THUMB = 9,
        STD_SLIDER_LEFT = 10,
        STD_SLIDER_RIGHT = 11,
        FONT_COUNT = 4,  // title, window, tooltip, miscellaneous
    };

    // Drawing flags of the pane operations.
    enum
    {
        PANE_BACKGROUND = 1,
        PANE_BARS = 2,
        PANE_CORNERS = 4,
    };

    template <class T>
    using Vector = std::vector<T, KernelAllocator<T>>;
    template <class V>
    using NameMap = std::map<CStr, V, std::less<CStr>, KernelAllocator<std::pair<const CStr, V>>>;

    GfxServer();
    ~GfxServer();
    GfxServer(const GfxServer&) = delete;
    GfxServer& operator=(const GfxServer&) = delete;

    // The application's services; set before Create, kept until the server
    // is gone.
    void SetHost(UiHost* host);
    UiHost* GetHost() const { return m_host; }

    // ---- life cycle (GfxServer.cpp, GfxServer_schema.cpp)
    void SetCreated() { m_created = true; }
    bool IsCreated() const { return m_created; }
    // Reads the schema and everything hanging on it; 1, or 0 when the file
    // cannot be read or lacks "resource" or "schema".
    int Create(const CStr& schemaPath);
    // ReleaseResources and clears the created flag; answers 1.
    int Shutdown();
    // Gives back every texture and sound and empties the theme.
    void ReleaseResources();

    // ---- colours
    // Below 255 with a zero top byte: a palette entry; otherwise ARGB.
    unsigned MapColor(unsigned colour) const;

    // ---- fonts (GfxServer_fonts.cpp); the manager lives from construction
    // to Shutdown, and the font operations answer -1, null or false
    // without it.
    // FontManager::GetFont's index, -1 on failure.
    int GetFontIndex(const CStr& face, float height, int useNameAsIs, unsigned styleOrFallback, unsigned codePage);
    Font* GetFont(int index) const;
    Font* GetCurrentFont() const { return m_curFont; }
    // Validates the index (it may move to a re-made font of the display's
    // pixel height) and makes its font current; false keeps the current
    // font.
    bool SelectFontIndex(int& index);
    bool SetFont(const CStr& face, float height, int useNameAsIs, unsigned styleOrFallback, unsigned codePage);
    FontManager* GetFontManager() const { return m_fontManager; }

    // ---- theme (GfxServer_theme.cpp)
    // Reads the file of "ui_pathToFrames"; true when all five sections read.
    bool LoadThemes();
    Pane* FindPane(const CStr& name) const;
    // -1 when no glyph has the name.
    int GetGlyph(const CStr& name) const;
    // The first style of the name in file order, else the first "Scroll1".
    ScrollStyle* GetScrollPane(const CStr& name) const;
    // The caller keeps index within 0-13.
    int GetStdTexture(int index) const { return m_stdTextures[index]; }

    int GetCornerSize() const { return m_cornerSize; }
    int GetSliderHeight() const { return m_sliderHeight; }
    float GetSliderNotchWidthRatio() const { return m_sliderNotchWidthRatio; }

    // ---- drawing (GfxServer_draw.cpp, _pane.cpp, _tabs.cpp)
    // Rectangles are relative to ctx.screenRect's origin; colours go
    // through MapColor; state is 0 out, 1 down, 2 over, 3 disable.
    void DrawQuad(const WndDrawContext& ctx, const WndRect& rect, unsigned colour, float uLeft, float vTop,
                  float uRight, float vBottom);
    void FillRect(const WndDrawContext& ctx, const WndRect& rect, unsigned colour);
    // A negative uRight or vBottom is a size in texture pixels.
    void DrawTextureUV(const WndDrawContext& ctx, const WndRect& rect, unsigned colour, int texture, float uLeft,
                       float vTop, float uRight, float vBottom);
    void DrawTexture(const WndDrawContext& ctx, const WndRect& rect, unsigned colour, int texture);
    // ---- text (GfxServer_text.cpp); the font of fontIndex is made current
    // first, an invalid index keeps the current one.
    // The size of text on one line (wrap 0) or wrapped at width.
    void MeasureText(const CStr& text, int fontIndex, int wrap, float width, float& w, float& h);
    // Draws text from the screen client rectangle's origin plus offset;
    // DrawTextBlock's answer.
    int DrawText(const WndDrawContext& ctx, const float offset[2], const CStr& text, int fontIndex, int wrap,
                 int alignment);
    // Falls back to "defaultWnd"; without either nothing happens.
    void DrawPane(const WndDrawContext& ctx, const WndRect& rect, unsigned colour, unsigned flags,
                  const CStr& paneName, int state);
    // rect is (0, 0, w, h); tabs lie along its top edge. Falls back to
    // "defaultTab". selected -1 is none.
    void DrawTabPane(const WndDrawContext& ctx, const WndRect& rect, unsigned colour, const TabStyle& metrics,
                     const Vector<WndRect>& tabs, int selected, unsigned flags, const CStr& paneName, int state);
    // One texture per tab; nothing when the counts differ or selected is
    // no tab.
    void DrawTabButtons(const WndDrawContext& ctx, const WndRect& rect, unsigned colour, const TabStyle& metrics,
                        const Vector<WndRect>& tabs, const Vector<int>& textures, int selected, unsigned flags,
                        const CStr& paneName, int state);

    // Called after each window the station draws; nothing to do.
    void OnDrawWindow(Wnd*) {}

    // ---- sounds (GfxServer_sounds.cpp)
    // The SoundInfo children of the node, replacing what was loaded; false
    // without a document, a node or a sound device.
    bool LoadSoundsFromXml(XmlDocument* document, XmlNode* soundsNode);
    // The device's answer, or -1 when nothing can play. looped may be null:
    // then the sound's own flag.
    int PlaySound(const CStr& name, const bool* looped);
    void ClearSounds();

    // ---- schema metrics, read by the window classes
    int m_cornerSize = 32;
    int m_btnWidth = 50;
    int m_btnHeight = 140;
    int m_sliderHeight = 32;
    float m_sliderNotchWidthRatio = 0.75f;
    float m_glyphHeight = 15.0f;
    float m_tabBtnMinWidth = 10.0f;
    float m_tabBtnMaxWidth = 50.0f;
    float m_tabBtnHeight = 30.0f;
    float m_tabBtnSpace = 5.0f;

    // ---- the standard fonts as the schema describes them
    CStr m_fontFace[FONT_COUNT];
    int m_fontSize[FONT_COUNT] = {};
    int m_fontStyle[FONT_COUNT] = {};  // 0 normal, 1 bold, 2 italic, 3 other
    int m_fontType[FONT_COUNT] = {};   // 0 a system face, else a font of the fonts file
    int m_forcedFontIndex = -1;
    int m_textTexture = -1;

private:
    RenderDevice* Device() const;
    SoundDevice* Sounds() const;
    void ReadSchemaTextures(XmlNode* schema);
    void ReadSchemaColours(XmlNode* schema);
    void ReadSchemaFonts(XmlNode* schema);
    // The fonts file, then the four standard fonts placed at 0-3, font 0
    // current.
    void MakeStandardFonts();
    // One section of the theme; false when the section is missing.
    bool ReadThemeSection(XmlDocument* document, XmlNode* themes, const char* section, int kind);
    void ReadGlyph(XmlNode* item);
    void StoreGlyph(const CStr& name, int texture);

    // The bracket every textured UI drawing opens and closes.
    void OpenTexturedBracket(RenderDevice& device, int samplerValue);
    void CloseTexturedBracket(RenderDevice& device);
    // Length over the texture's size in virtual units (horizontal or
    // vertical); 1 for a texture the device reports empty.
    float RepeatCount(RenderDevice& device, int texture, float length, bool horizontal);
    void DrawTexturedQuad(RenderDevice& device, const WndDrawContext& ctx, int texture, const WndRect& rect,
                          unsigned colour, float uLeft, float vTop, float uRight, float vBottom);
    void DrawPaneBackground(RenderDevice& device, const WndDrawContext& ctx, const WndRect& rect, unsigned colour,
                            unsigned flags, const Pane& pane, int state);
    void DrawPaneBars(RenderDevice& device, const WndDrawContext& ctx, const WndRect& rect, unsigned colour,
                      const FrameStyle& frame, float c);
    void DrawPaneCorners(RenderDevice& device, const WndDrawContext& ctx, const WndRect& rect, unsigned colour,
                         const FrameStyle& frame, float c);

    struct TabLayout;
    void DrawTabBackground(RenderDevice& device, const WndDrawContext& ctx, const TabLayout& t);
    // The body's sides and edges, then the tabs' (DrawTabEdges).
    void DrawTabBars(RenderDevice& device, const WndDrawContext& ctx, const TabLayout& t);
    void DrawTabEdges(RenderDevice& device, const WndDrawContext& ctx, const TabLayout& t);
    void DrawTabCorners(RenderDevice& device, const WndDrawContext& ctx, const TabLayout& t);

    UiHost* m_host = nullptr;
    unsigned m_palette[PALETTE_SIZE] = {};
    int m_stdTextures[STD_TEXTURE_COUNT];
    Vector<BackgroundStyle*> m_backgrounds;
    Vector<FrameStyle*> m_frames;
    NameMap<Pane*> m_paneMap;
    Vector<Pane*> m_panes;
    Vector<ScrollStyle*> m_scrollStyles;
    NameMap<int> m_glyphs;
    bool m_created = false;
    FontManager* m_fontManager = nullptr;
    Font* m_curFont = nullptr;
    NameMap<SoundInfo*> m_sounds;
};

// The one server; null until the window station makes it.
extern GfxServer* g_GfxServer;

// The application frame's start-up and shut-down hooks of the UI server.
int UiSrvStartupHook();
void UiSrvShutdownHook();
