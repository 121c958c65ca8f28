#pragma once
// The pictures behind a CImageList, shared by the lists and trees that use them.
#include "mfc/Image.h"

#include <vector>

namespace mfc {

struct ImageListData
{
    int cx = 16;
    int cy = 16;
    UINT flags = 0;
    std::vector<Image> images;
};

}  // namespace mfc
