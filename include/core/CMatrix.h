#pragma once
// The engine's 4 x 4 float matrix: m[row][column], rows of four floats, the
// translation in the fourth row; points are row vectors multiplied from the
// left (p' = p * M). Only the layout and the identity live here; the
// algebra belongs to the engine's math code.

struct CMatrix
{
    float m[4][4];

    // Leaves the elements as they are, like the engine's vector.
    CMatrix() {}

    static CMatrix Identity()
    {
        CMatrix r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                r.m[i][j] = i == j ? 1.0f : 0.0f;
        return r;
    }
};
