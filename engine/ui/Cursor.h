#pragma once
// Cursor: one mouse cursor of the in-game UI, a texture drawn at a size
// with a hot spot, in virtual units.
//
// A cursor is a value: every copy holds one render-device reference on its
// texture and gives it back when it is replaced or destroyed (only while
// the UI host has a render device). The cursor script is an options file
// (root "Ini") with the section CURSOR and the keys FACE, SIZE_X, SIZE_Y,
// SPOT_X and SPOT_Y.

#include "core/KernelAlloc.h"
#include "core/stringqel.h"

class Cursor
{
public:
    KERNEL_ALLOCATED

    Cursor() {}
    Cursor(const Cursor& other);
    Cursor& operator=(const Cursor& other);
    ~Cursor();

    // Texture, both sizes and both hot-spot values equal.
    bool operator==(const Cursor& other) const;
    bool operator!=(const Cursor& other) const { return !(*this == other); }

    // Replaces the texture by face (loaded with flags 12, clamped in both
    // directions) and stores size and hot spot; answers 1.
    int Set(const CStr& face, const float size[2], const float spot[2]);
    // Reads a cursor script; 0, logged, with the cursor unchanged when the
    // file cannot be opened.
    int LoadFromFile(const CStr& path);
    // Gives back the texture reference (the id becomes -1).
    void ReleaseTexture();

    int m_texture = -1;
    float m_sizeX = 0.0f;
    float m_sizeY = 0.0f;
    float m_spotX = 0.0f;
    float m_spotY = 0.0f;
};
