#pragma once
// CImageList: a list of equally sized pictures, and the drag image.
//
// The pictures live in a shared list object: a tree that was given the list
// keeps using it after the CImageList is deleted. Add scales a picture of
// another size to the list's size.
//
// The drag image is one process-wide state (as the framework's): BeginDrag
// picks the picture and its hot spot, DragEnter shows it over a window at a
// point in that window's coordinates (relative to its window rectangle),
// DragMove moves it, DragShowNolock hides or shows it, DragLeave hides it,
// EndDrag ends the drag.
#include "mfc/Image.h"
#include "mfc/WinDef.h"

#include <memory>

class CWnd;

namespace mfc {
struct ImageListData;
}

class CImageList
{
public:
    CImageList();
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;
    ~CImageList();

    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    BOOL DeleteImageList();
    HIMAGELIST GetSafeHandle() const;
    // Answers the new picture's index, -1 for a null icon or no list.
    int Add(HICON icon);
    int GetImageCount() const;
    // A new icon from the picture; free it with DestroyIcon.
    HICON ExtractIcon(int index);
    BOOL GetIconSize(int& cx, int& cy) const;
    // The picture, null for a bad index.
    const mfc::Image* GetImage(int index) const;

    BOOL BeginDrag(int index, CPoint hotSpot);
    static BOOL DragEnter(CWnd* lockWindow, CPoint point);
    static BOOL DragMove(CPoint point);
    static BOOL DragShowNolock(BOOL show);
    static BOOL DragLeave(CWnd* lockWindow);
    static void EndDrag();

    // For the tree and the display.
    const std::shared_ptr<mfc::ImageListData>& Data() const { return m_data; }
    void Attach(std::shared_ptr<mfc::ImageListData> data) { m_data = std::move(data); }

private:
    std::shared_ptr<mfc::ImageListData> m_data;
};

namespace mfc {

// What the display needs to show the drag image.
struct DragImageState
{
    bool dragging = false;  // between BeginDrag and EndDrag
    bool entered = false;   // between DragEnter and DragLeave
    bool visible = false;   // entered and not hidden by DragShowNolock
    Image picture;
    CPoint hotSpot;
    HWND lockWindow = nullptr;
    CPoint position;  // in lockWindow's window coordinates
};
const DragImageState& GetDragImageState();

}  // namespace mfc
