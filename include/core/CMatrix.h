#pragma once
// The engine's 4 × 4 float matrix: row-major, points are row vectors
// multiplied from the left (p' = p · M), the translation is the fourth row.

struct CMatrix
{
    float m[4][4];

    // Leaves the elements as they are, like CVector.
    CMatrix() {}

    // Inline so that plug-ins, which link no engine code, can use it.
    static CMatrix Identity()
    {
        CMatrix r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                r.m[i][j] = i == j ? 1.0f : 0.0f;
        return r;
    }
    float Get(int row, int column) const { return m[row][column]; }
    void Set(int row, int column, float value) { m[row][column] = value; }

    // The general inverse (no affine shape assumed), by Gauss-Jordan
    // elimination on floats with scaled partial pivoting. A matrix found
    // singular (a row of zeros, or a pivot of exactly 0) answers the
    // identity; nearly singular ones answer whatever the floats give.
    CMatrix Invert() const;
};

// Element [i][j] = Σ a[i][k] · b[k][j]: with row vectors, a applies first.
CMatrix operator*(const CMatrix& a, const CMatrix& b);

// out = Ry(a) · Rx(b) · Rz(c), angles in radians, no translation, with
// Ry(a) = [[cos a, 0, -sin a], [0, 1, 0], [sin a, 0, cos a]],
// Rx(b) = [[1, 0, 0], [0, cos b, sin b], [0, -sin b, cos b]],
// Rz(c) = [[cos c, sin c, 0], [-sin c, cos c, 0], [0, 0, 1]].
void MatrixFromEulerAngles(CMatrix& out, float a, float b, float c);
