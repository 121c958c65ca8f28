#pragma once
// ImageWnd: shows one texture stretched over its client rectangle, with a
// pane of the theme drawn over it when the window has pane flags. It is
// also the base of the model-view windows, whose backdrop it draws.
//
// Ownership: while the image id is not negative the window holds exactly
// one device reference on it; a copy holds its own.

#include "ui/Wnd.h"

class ImageWnd : public Wnd
{
public:
    DECLARE_RTCLASS(ImageWnd)

    ImageWnd();
    ImageWnd(const ImageWnd& other);
    ~ImageWnd() override;

    Object* Clone() override;
    bool ReadFromXmlNode(XmlDocument* doc, XmlNode* node) override;
    bool SaveToXmlNode(XmlDocument* doc, XmlNode* node) override;
    // The image, also without one (id -1 goes to the device), then the
    // pane when the pane flags are not 0.
    int Draw(const WndDrawContext& ctx) override;

    using Wnd::Create;
    // Both create the window visible without pane style, id 4; 0, taking
    // nothing, when that fails. The first holds the id given (a reference
    // of its own); the second loads the file and answers 1 also when it
    // does not load.
    virtual int Create(const WndRect& rect, int texture);
    virtual int Create(const WndRect& rect, const CStr& imageName);

    // Whether the new image is there.
    bool SetImage(const CStr& imageName);
    bool SetImage(int texture);
    int GetImageTexture() const { return m_imageTexture; }
    const CStr& GetImageName() const { return m_imageName; }

private:
    void LoadImage(const CStr& imageName);

    CStr m_imageName;
    int m_imageTexture = -1;
};
