// Icons, image lists and the drag image.
#include "ImageListData.h"
#include "Window.h"

#include "mfc/ImageList.h"

#include <memory>
#include <unordered_map>

// Holds icons, image lists and the picture shown during a drag. An icon handle points to one of
// these structures, owned by the LiveIcons table, where handles are looked up before use. Image
// lists keep their own copies of the pictures, so icons and lists can be destroyed independently.
// A drag lives in the single g_drag, which BeginDrag fills, the other drag calls update and
// EndDrag clears, with the display told after each change.
struct HICON__
{
    mfc::Image image;
    // Makes DestroyIcon report success without freeing the icon.
    bool shared = false;
};

namespace mfc {

namespace {

// Every live icon, owned here: shared resource icons stay until the end.
std::unordered_map<HICON, std::unique_ptr<HICON__>>& LiveIcons()
{
    static std::unordered_map<HICON, std::unique_ptr<HICON__>> icons;
    return icons;
}

// There is one drag at a time for all lists; after BeginDrag, the drag calls work on this state
// and not on the list they are called on.
DragImageState g_drag;

void DragChanged()
{
    // Keeps the rule that the image is visible only between DragEnter and DragLeave.
    g_drag.visible = g_drag.entered && g_drag.visible;
    if (Display* display = GetDisplay())
        display->DragImageChanged();
}

}  // namespace

Image Image::Scaled(int w, int h) const
{
    Image out;
    out.width = w;
    out.height = h;
    out.label = label;
    // Zero pixels are the result when the source image is empty, which also avoids reading from
    // it.
    out.pixels.assign(static_cast<size_t>(w) * h, 0);
    if (width <= 0 || height <= 0)
        return out;
    // Takes the nearest source pixel, rounding down: going from width 16 to 32, column 5 reads
    // column 5 * 16 / 32 = 2.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.pixels[static_cast<size_t>(y) * w + x] = At(x * width / w, y * height / h);
    return out;
}

// The handle is looked up by address before it is dereferenced, so one already destroyed gives
// null.
const Image* IconImage(HICON icon)
{
    if (!icon || !LiveIcons().count(icon))
        return nullptr;
    return &icon->image;
}

HICON CreateIconFromImage(const Image& image)
{
    auto owned = std::make_unique<HICON__>();
    owned->image = image;
    HICON icon = owned.get();
    LiveIcons().emplace(icon, std::move(owned));
    return icon;
}

namespace detail {
// A resource icon: never freed.
HICON CreateSharedIcon(const Image& image)
{
    HICON icon = CreateIconFromImage(image);
    icon->shared = true;
    return icon;
}
}  // namespace detail

const DragImageState& GetDragImageState() { return g_drag; }

}  // namespace mfc

BOOL DestroyIcon(HICON icon)
{
    if (!icon || !mfc::LiveIcons().count(icon))
        return FALSE;
    if (icon->shared)
        return TRUE;
    mfc::LiveIcons().erase(icon);
    return TRUE;
}

CImageList::CImageList() = default;
CImageList::~CImageList() = default;

// A valid call starts a new empty list; an invalid size leaves the existing one in place.
BOOL CImageList::Create(int cx, int cy, UINT flags, int, int)
{
    if (cx <= 0 || cy <= 0)
        return FALSE;
    m_data = std::make_shared<mfc::ImageListData>();
    m_data->cx = cx;
    m_data->cy = cy;
    m_data->flags = flags;
    return TRUE;
}

BOOL CImageList::DeleteImageList()
{
    if (!m_data)
        return FALSE;
    m_data.reset();
    return TRUE;
}

// The handle does not own the data, so it must not be used after DeleteImageList or another
// Create.
HIMAGELIST CImageList::GetSafeHandle() const { return reinterpret_cast<HIMAGELIST>(m_data.get()); }

// Stores a copy, scaled if the size differs, and returns its index, or -1 without a list or a live
// icon.
int CImageList::Add(HICON icon)
{
    const mfc::Image* image = mfc::IconImage(icon);
    if (!m_data || !image)
        return -1;
    if (image->width == m_data->cx && image->height == m_data->cy)
        m_data->images.push_back(*image);
    else
        m_data->images.push_back(image->Scaled(m_data->cx, m_data->cy));
    return static_cast<int>(m_data->images.size()) - 1;
}

int CImageList::GetImageCount() const { return m_data ? static_cast<int>(m_data->images.size()) : 0; }

// Makes a new, unshared icon, which stays in the table until the caller passes it to DestroyIcon.
HICON CImageList::ExtractIcon(int index)
{
    const mfc::Image* image = GetImage(index);
    return image ? mfc::CreateIconFromImage(*image) : nullptr;
}

BOOL CImageList::GetIconSize(int& cx, int& cy) const
{
    cx = cy = 0;
    if (!m_data)
        return FALSE;
    cx = m_data->cx;
    cy = m_data->cy;
    return TRUE;
}

// Points into the list rather than to a copy, so do not keep it across changes to the list.
const mfc::Image* CImageList::GetImage(int index) const
{
    if (!m_data || index < 0 || index >= static_cast<int>(m_data->images.size()))
        return nullptr;
    return &m_data->images[index];
}

BOOL CImageList::BeginDrag(int index, CPoint hotSpot)
{
    const mfc::Image* image = GetImage(index);
    if (!image)
        return FALSE;
    // Starting from a fresh state leaves the image hidden until DragEnter.
    mfc::g_drag = mfc::DragImageState();
    mfc::g_drag.dragging = true;
    // Copied, so the drag does not depend on the list afterwards.
    mfc::g_drag.picture = *image;
    mfc::g_drag.hotSpot = hotSpot;
    mfc::DragChanged();
    return TRUE;
}

BOOL CImageList::DragEnter(CWnd* lockWindow, CPoint point)
{
    if (!mfc::g_drag.dragging)
        return FALSE;
    mfc::g_drag.entered = true;
    mfc::g_drag.visible = true;
    mfc::g_drag.lockWindow = lockWindow ? lockWindow->m_hWnd : nullptr;
    mfc::g_drag.position = point;
    mfc::DragChanged();
    return TRUE;
}

BOOL CImageList::DragMove(CPoint point)
{
    if (!mfc::g_drag.dragging)
        return FALSE;
    mfc::g_drag.position = point;
    mfc::DragChanged();
    return TRUE;
}

BOOL CImageList::DragShowNolock(BOOL show)
{
    if (!mfc::g_drag.dragging)
        return FALSE;
    // Showing has no effect before DragEnter or after DragLeave.
    mfc::g_drag.visible = show && mfc::g_drag.entered;
    mfc::DragChanged();
    return TRUE;
}

// Only hides the image; dragging stays set, so DragEnter can show it again over another window.
BOOL CImageList::DragLeave(CWnd*)
{
    if (!mfc::g_drag.dragging)
        return FALSE;
    mfc::g_drag.entered = false;
    mfc::g_drag.visible = false;
    mfc::DragChanged();
    return TRUE;
}

void CImageList::EndDrag()
{
    mfc::g_drag = mfc::DragImageState();
    mfc::DragChanged();
}
