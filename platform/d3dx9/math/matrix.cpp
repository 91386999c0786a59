// Matrix functions, in the published D3DX layouts (row vectors, p * M).
// Each result is built in a local and stored last, so the output may alias
// an input.
#include <d3dx9math.h>

#include <cmath>

namespace {

// Returns the output pointer, as the D3DX functions do, so that calls can be nested.
D3DXMATRIX* Store(D3DXMATRIX* out, const D3DXMATRIX& value) {
  *out = value;
  return out;
}

// Takes the elements in reading order, one row after another; translation therefore sits in the
// last four arguments.
D3DXMATRIX Rows(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24, float m31,
                float m32, float m33, float m34, float m41, float m42, float m43, float m44) {
  return D3DXMATRIX(m11, m12, m13, m14, m21, m22, m23, m24, m31, m32, m33, m34, m41, m42, m43, m44);
}

// Basis vectors x, y, z as the first three columns, the eye moved to the
// origin in the last row.
D3DXMATRIX View(const D3DXVECTOR3& x, const D3DXVECTOR3& y, const D3DXVECTOR3& z, const D3DXVECTOR3& eye) {
  // With row vectors, each output coordinate is the dot product of one axis with (p - eye); the
  // last row holds the -eye part of it.
  return Rows(x.x, y.x, z.x, 0.0f,  //
              x.y, y.y, z.y, 0.0f,  //
              x.z, y.z, z.z, 0.0f,  //
              -D3DXVec3Dot(&x, &eye), -D3DXVec3Dot(&y, &eye), -D3DXVec3Dot(&z, &eye), 1.0f);
}

// Builds a view from the direction that becomes +z, which lets the left- and right-handed versions
// share it. `up` need not be perpendicular to `forward`, but must not be parallel to it, or the
// cross product gives no x axis.
D3DXMATRIX LookAt(const D3DXVECTOR3& eye, const D3DXVECTOR3& forward, const D3DXVECTOR3& up) {
  D3DXVECTOR3 z, x, y;
  D3DXVec3Normalize(&z, &forward);
  D3DXVec3Cross(&x, &up, &z);
  D3DXVec3Normalize(&x, &x);
  // z and x are already perpendicular unit vectors, so y needs no normalizing.
  D3DXVec3Cross(&y, &z, &x);
  return View(x, y, z, eye);
}

}  // namespace

D3DXMATRIX* WINAPI D3DXMatrixIdentity(D3DXMATRIX* out) {
  return Store(out, Rows(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
}

// Compares exactly, without a tolerance: a product that is off by one rounding step is not
// identity. Negative zero passes as zero, and a NaN fails.
BOOL WINAPI D3DXMatrixIsIdentity(const D3DXMATRIX* m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (m->m[r][c] != (r == c ? 1.0f : 0.0f)) return FALSE;
  return TRUE;
}

// Since vectors multiply from the left, the product applies `a` first and `b` second.
D3DXMATRIX* WINAPI D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] +
                  a->m[i][3] * b->m[3][j];
  return Store(out, r);
}

D3DXMATRIX* WINAPI D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
  return Store(out, r);
}

// Gives the transpose of a * b, the arrangement in which each register of a column-major shader
// matrix receives one column of the product.
D3DXMATRIX* WINAPI D3DXMatrixMultiplyTranspose(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
  D3DXMATRIX r;
  D3DXMatrixMultiply(&r, a, b);
  return D3DXMatrixTranspose(out, &r);
}

namespace {

// The cofactor matrix's pieces: the 2x2 minors of the lower and upper row
// pairs, from which every 3x3 minor is one dot product.
struct Minors {
  // Both arrays use the column pairs 12, 13, 14, 23, 24, 34 in this order; Determinant and the
  // inverse rely on it.
  float s[6];  // rows 0-1
  float c[6];  // rows 2-3
};

Minors PairMinors(const D3DXMATRIX& m) {
  Minors k;
  k.s[0] = m._11 * m._22 - m._21 * m._12;
  k.s[1] = m._11 * m._23 - m._21 * m._13;
  k.s[2] = m._11 * m._24 - m._21 * m._14;
  k.s[3] = m._12 * m._23 - m._22 * m._13;
  k.s[4] = m._12 * m._24 - m._22 * m._14;
  k.s[5] = m._13 * m._24 - m._23 * m._14;
  k.c[5] = m._33 * m._44 - m._43 * m._34;
  k.c[4] = m._32 * m._44 - m._42 * m._34;
  k.c[3] = m._32 * m._43 - m._42 * m._33;
  k.c[2] = m._31 * m._44 - m._41 * m._34;
  k.c[1] = m._31 * m._43 - m._41 * m._33;
  k.c[0] = m._31 * m._42 - m._41 * m._32;
  return k;
}

// Expands along the upper two rows: each minor is paired with the one from the complementary
// columns below, as s[0] (columns 1, 2) with c[5] (columns 3, 4), with alternating signs set by
// the column order.
float Determinant(const Minors& k) {
  return k.s[0] * k.c[5] - k.s[1] * k.c[4] + k.s[2] * k.c[3] + k.s[3] * k.c[2] - k.s[4] * k.c[1] +
         k.s[5] * k.c[0];
}

}  // namespace

FLOAT WINAPI D3DXMatrixDeterminant(const D3DXMATRIX* m) { return Determinant(PairMinors(*m)); }

// Inverts by dividing the adjugate by the determinant. On failure it returns null and leaves `out`
// untouched, so callers that reuse the matrix must check the result.
D3DXMATRIX* WINAPI D3DXMatrixInverse(D3DXMATRIX* out, FLOAT* determinant, const D3DXMATRIX* in) {
  // Working from a copy keeps the input intact even if `determinant` points into it.
  const D3DXMATRIX m = *in;
  const Minors k = PairMinors(m);
  const float det = Determinant(k);
  // Stored before the test, so the caller also receives the value that made the inversion fail.
  if (determinant) *determinant = det;
  // Only an exact zero or a non-finite determinant is refused; a tiny one still inverts. For
  // example, a uniform scale of 0.01 has a determinant of about 1e-6 and is valid.
  if (det == 0.0f || !std::isfinite(det)) return nullptr;
  const float inv = 1.0f / det;
  const float* s = k.s;
  const float* c = k.c;
  D3DXMATRIX r;
  // The adjugate is the transposed cofactor matrix, so the first two columns of the result use the
  // minors of rows 3-4, and the last two those of rows 1-2.
  r._11 = (m._22 * c[5] - m._23 * c[4] + m._24 * c[3]) * inv;
  r._12 = (-m._12 * c[5] + m._13 * c[4] - m._14 * c[3]) * inv;
  r._13 = (m._42 * s[5] - m._43 * s[4] + m._44 * s[3]) * inv;
  r._14 = (-m._32 * s[5] + m._33 * s[4] - m._34 * s[3]) * inv;
  r._21 = (-m._21 * c[5] + m._23 * c[2] - m._24 * c[1]) * inv;
  r._22 = (m._11 * c[5] - m._13 * c[2] + m._14 * c[1]) * inv;
  r._23 = (-m._41 * s[5] + m._43 * s[2] - m._44 * s[1]) * inv;
  r._24 = (m._31 * s[5] - m._33 * s[2] + m._34 * s[1]) * inv;
  r._31 = (m._21 * c[4] - m._22 * c[2] + m._24 * c[0]) * inv;
  r._32 = (-m._11 * c[4] + m._12 * c[2] - m._14 * c[0]) * inv;
  r._33 = (m._41 * s[4] - m._42 * s[2] + m._44 * s[0]) * inv;
  r._34 = (-m._31 * s[4] + m._32 * s[2] - m._34 * s[0]) * inv;
  r._41 = (-m._21 * c[3] + m._22 * c[1] - m._23 * c[0]) * inv;
  r._42 = (m._11 * c[3] - m._12 * c[1] + m._13 * c[0]) * inv;
  r._43 = (-m._41 * s[3] + m._42 * s[1] - m._43 * s[0]) * inv;
  r._44 = (m._31 * s[3] - m._32 * s[1] + m._33 * s[0]) * inv;
  return Store(out, r);
}

D3DXMATRIX* WINAPI D3DXMatrixScaling(D3DXMATRIX* out, FLOAT sx, FLOAT sy, FLOAT sz) {
  return Store(out, Rows(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1));
}

// The offsets go in the fourth row, so they move points with w = 1 and leave directions with w = 0
// alone.
D3DXMATRIX* WINAPI D3DXMatrixTranslation(D3DXMATRIX* out, FLOAT x, FLOAT y, FLOAT z) {
  return Store(out, Rows(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1));
}

// A positive angle turns +y toward +z: at 90 degrees, (0, 1, 0) becomes (0, 0, 1). Angles are in
// radians.
D3DXMATRIX* WINAPI D3DXMatrixRotationX(D3DXMATRIX* out, FLOAT angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return Store(out, Rows(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1));
}

// A positive angle turns +z toward +x, which is why the minus sign is in the first row here and
// not in the third.
D3DXMATRIX* WINAPI D3DXMatrixRotationY(D3DXMATRIX* out, FLOAT angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return Store(out, Rows(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1));
}

// A positive angle turns +x toward +y.
D3DXMATRIX* WINAPI D3DXMatrixRotationZ(D3DXMATRIX* out, FLOAT angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return Store(out, Rows(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
}

// The axis may have any nonzero length, as it is normalized first. With the axis (0, 0, 1) the
// terms reduce to the matrix of D3DXMatrixRotationZ.
D3DXMATRIX* WINAPI D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, FLOAT angle) {
  D3DXVECTOR3 n;
  D3DXVec3Normalize(&n, axis);
  const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
  return Store(out, Rows(t * n.x * n.x + c, t * n.x * n.y + s * n.z, t * n.x * n.z - s * n.y, 0,  //
                         t * n.x * n.y - s * n.z, t * n.y * n.y + c, t * n.y * n.z + s * n.x, 0,  //
                         t * n.x * n.z + s * n.y, t * n.y * n.z - s * n.x, t * n.z * n.z + c, 0,  //
                         0, 0, 0, 1));
}

// Expects a unit quaternion; it is not normalized here, and another length would distort the
// result. For z = w = 0.7071, a quarter turn about z, the first row comes out as (0, 1, 0).
D3DXMATRIX* WINAPI D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q) {
  const float x = q->x, y = q->y, z = q->z, w = q->w;
  return Store(out, Rows(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,  //
                         2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,  //
                         2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,  //
                         0, 0, 0, 1));
}

D3DXMATRIX* WINAPI D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, FLOAT yaw, FLOAT pitch, FLOAT roll) {
  D3DXMATRIX z, x, y;
  D3DXMatrixRotationZ(&z, roll);
  D3DXMatrixRotationX(&x, pitch);
  D3DXMatrixRotationY(&y, yaw);
  // The order matters: roll is applied first, then pitch, then yaw. D3DXMatrixMultiply allows its
  // output to be an input, so z can accumulate the product.
  D3DXMatrixMultiply(&z, &z, &x);
  D3DXMatrixMultiply(&z, &z, &y);
  return Store(out, z);
}

D3DXMATRIX* WINAPI D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                                      const D3DXVECTOR3* up) {
  // The viewing direction becomes +z, so points in front of the eye have positive view depth.
  return Store(out, LookAt(*eye, *at - *eye, *up));
}

D3DXMATRIX* WINAPI D3DXMatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                                      const D3DXVECTOR3* up) {
  // The direction is reversed, so +z points back at the viewer and visible points have negative
  // depth.
  return Store(out, LookAt(*eye, *eye - *at, *up));
}

// `w` and `h` are the size of the view volume at the near plane. The 1 in the third row copies z
// into w for the perspective divide, and depth runs from 0 at zn to 1 at zf. With zn = 1 and zf =
// 3, z = 3 gives (4.5 - 1.5) / 3 = 1.
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveLH(D3DXMATRIX* out, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) {
  return Store(out, Rows(2 * zn / w, 0, 0, 0, 0, 2 * zn / h, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0,
                         zn * zf / (zn - zf), 0));
}

// Here w becomes -z, since visible points have negative z; depth still runs from 0 at z = -zn to 1
// at z = -zf.
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveRH(D3DXMATRIX* out, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) {
  return Store(out, Rows(2 * zn / w, 0, 0, 0, 0, 2 * zn / h, 0, 0, 0, 0, zf / (zn - zf), -1, 0, 0,
                         zn * zf / (zn - zf), 0));
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf) {
  // `fovy` is the full vertical angle in radians and `aspect` is width over height. At 90 degrees
  // and aspect 2, h is 1 and w is 0.5, so the horizontal view is twice as wide.
  const float h = 1.0f / std::tan(fovy / 2), w = h / aspect;
  return Store(out, Rows(w, 0, 0, 0, 0, h, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0));
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovRH(D3DXMATRIX* out, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf) {
  const float h = 1.0f / std::tan(fovy / 2), w = h / aspect;
  // The depth terms are those of D3DXMatrixPerspectiveRH; zn and zf must differ, or they divide by
  // zero.
  return Store(out, Rows(w, 0, 0, 0, 0, h, 0, 0, 0, 0, zf / (zn - zf), -1, 0, 0, zn * zf / (zn - zf), 0));
}

D3DXMATRIX* WINAPI D3DXMatrixOrthoLH(D3DXMATRIX* out, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) {
  // The last column stays (0, 0, 0, 1), so w remains 1 and size does not depend on distance. Depth
  // is (z - zn) / (zf - zn).
  return Store(out, Rows(2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, 1 / (zf - zn), 0, 0, 0, zn / (zn - zf), 1));
}

D3DXMATRIX* WINAPI D3DXMatrixOrthoRH(D3DXMATRIX* out, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) {
  // Only the sign of the z scale differs from the left-handed form, which maps z = -zn to 0 and z
  // = -zf to 1.
  return Store(out, Rows(2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, 1 / (zn - zf), 0, 0, 0, zn / (zn - zf), 1));
}

D3DXMATRIX* WINAPI D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                              FLOAT zf) {
  // The fourth row recentres the volume: with l = 0 and r = 800, x is scaled by 0.0025 and shifted
  // by -1, so 400 lands on 0. Passing b = 600 and t = 0 makes y grow downward, as in screen
  // coordinates.
  return Store(out, Rows(2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, 1 / (zf - zn), 0, (l + r) / (l - r),
                         (t + b) / (b - t), zn / (zn - zf), 1));
}

D3DXMATRIX* WINAPI D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* out, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                              FLOAT zf) {
  // The x and y terms match the left-handed version; only the z scale is negated for a view
  // looking down -z.
  return Store(out, Rows(2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, 1 / (zn - zf), 0, (l + r) / (l - r),
                         (t + b) / (b - t), zn / (zn - zf), 1));
}
