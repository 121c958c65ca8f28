#pragma once
// Pictures: the pixels behind an icon or an image-list entry, and the text
// that a drag image carries beside its picture (the display renders it).
#include "mfc/WinDef.h"

#include <string>
#include <vector>

namespace mfc {

struct Image
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows top to bottom; alpha 0 is transparent
    std::string label;             // 1251; drag images only

    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // The picture resampled (nearest pixel) to another size; the label stays.
    Image Scaled(int w, int h) const;
};

// The pixels of an icon; null for a null or destroyed icon.
const Image* IconImage(HICON icon);
// A new icon owning a copy of the picture; free it with DestroyIcon.
HICON CreateIconFromImage(const Image& image);

}  // namespace mfc

// Frees an icon made by CreateIconFromImage or CImageList::ExtractIcon;
// shared resource icons are left alone. Answers false for a null icon.
BOOL DestroyIcon(HICON icon);
