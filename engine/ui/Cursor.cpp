/*
 * Loads, copies and compares UI cursors while keeping one texture reference for each cursor that
 * has a texture. LoadFromFile reads the script and hands its values to Set, which gives up the old
 * texture before loading the new one. Copy construction goes through assignment, and
 * ReleaseTexture serves destruction, reassignment and replacement alike.
 */
#include "ui/Cursor.h"

#include "core/DataSources.h"
#include "core/IniOptions.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "file/FileObject.h"
#include "plugins/RenderDevice.h"
#include "ui/Wnd.h"

// The member initialisers run first, so the assignment finds texture -1 here and not an
// indeterminate id to release.
Cursor::Cursor(const Cursor& other)
{
    *this = other;
}

Cursor& Cursor::operator=(const Cursor& other)
{
    if (this == &other)
        return *this;
    m_sizeX = other.m_sizeX;
    m_sizeY = other.m_sizeY;
    m_spotX = other.m_spotX;
    m_spotY = other.m_spotY;
    // With equal ids the reference already held serves on, so neither a release nor a new
    // reference is needed.
    if (m_texture != other.m_texture)
    {
        ReleaseTexture();
        m_texture = other.m_texture;
        RenderDevice* device = UiRenderDevice();
        if (m_texture >= 0 && device)
            device->AddRefTexture(m_texture);
        else if (!device)
            m_texture = -1;  // no reference can be held without a device
    }
    return *this;
}

Cursor::~Cursor()
{
    ReleaseTexture();
}

void Cursor::ReleaseTexture()
{
    if (RenderDevice* device = UiRenderDevice())
        device->ReleaseTexture(&m_texture);
    m_texture = -1;
}

bool Cursor::operator==(const Cursor& other) const
{
    return m_texture == other.m_texture && m_sizeX == other.m_sizeX && m_sizeY == other.m_sizeY &&
           m_spotX == other.m_spotX && m_spotY == other.m_spotY;
}

int Cursor::Set(const CStr& face, const float size[2], const float spot[2])
{
    ReleaseTexture();
    if (RenderDevice* device = UiRenderDevice())
    {
        m_texture = device->LoadTexture(face.c_str(), 12);
        if (m_texture >= 0)
        {
            device->SetTextureState(m_texture, 3, 3.0f);
            device->SetTextureState(m_texture, 4, 3.0f);
        }
        else
            m_texture = -1;
    }
    // Size and hot spot are stored even when no texture could be loaded; the id is then -1 and the
    // answer still 1.
    m_sizeX = size[0];
    m_sizeY = size[1];
    m_spotX = spot[0];
    m_spotY = spot[1];
    return 1;
}

int Cursor::LoadFromFile(const CStr& path)
{
    IniOptions* options = g_Kernel->CreateOptions();
    FileObject* file = g_Kernel->GetDataSources()->CreateFile();
    if (options)
        options->AddRef();
    // Either object may be null here, so the failure path releases the options only when they
    // exist; deleting a null file does nothing.
    if (!options || !file || !file->Open(path.c_str(), 1))
    {
        KLOG(LOG_LEVEL_INFO, CStr("Cannot load cursor script ") + path);
        delete file;
        if (options)
            options->Release();
        return 0;
    }
    options->LoadFromFile(file);
    file->Close();
    CStr face = options->GetString("CURSOR", "FACE");
    float size[2] = {options->GetFloat("CURSOR", "SIZE_X"), options->GetFloat("CURSOR", "SIZE_Y")};
    float spot[2] = {options->GetFloat("CURSOR", "SPOT_X"), options->GetFloat("CURSOR", "SPOT_Y")};
    int result = Set(face, size, spot);
    delete file;
    options->Release();
    return result;
}
