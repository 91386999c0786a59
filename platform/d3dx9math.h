// D3DX 9 math: vectors, matrices, quaternions, planes, colours and 16-bit
// floats, with the row-vector convention of Direct3D: a point p is
// transformed as p * M, and A * B applies A first.
//
// Every function writes its result into the output pointer and returns that
// pointer. The output may be the same object as any input: results are
// computed into locals before they are stored.
//
// Sections
//   1. Constants and helpers
//   2. Types: FLOAT16, VECTOR2/3/4, MATRIX, QUATERNION, PLANE, COLOR
//   3. Functions: 16-bit floats, vectors, matrices, quaternions, planes, colours
#pragma once

#include "d3dx9core.h"

// ---------------------------------------------------------------------------
// 1. Constants and helpers
// ---------------------------------------------------------------------------
#define D3DX_PI ((FLOAT)3.141592654f)
// The reciprocal of pi, so a division by pi can be written as a multiplication.
#define D3DX_1BYPI ((FLOAT)0.318309886f)
// The factor has type FLOAT, so an integer argument still gives a fractional result:
// D3DXToRadian(90) is about 1.5708. The angle parameters of the functions in section 3 are in
// radians, so degrees have to pass through here first.
#define D3DXToRadian(degree) ((degree) * (D3DX_PI / 180.0f))
#define D3DXToDegree(radian) ((radian) * (180.0f / D3DX_PI))

// Limits of the 16-bit format, which has 1 sign bit, 5 exponent bits and 10 stored mantissa bits.
// Ten bits carry 3 decimal digits that survive a round trip.
#define D3DX_16F_DIG 3
// Just over 2^-11, half the gap between 1 and the next 16-bit value. Being above the halfway
// point, 1 plus this rounds up to 1 + 2^-10 rather than back to 1.
#define D3DX_16F_EPSILON 4.8875809e-4f
// Counts the implicit leading 1 beside the 10 stored bits.
#define D3DX_16F_MANT_DIG 11
// 65504, which is (2 - 2^-10) * 2^15. The literal has no f suffix, so unlike the epsilon and the
// minimum it is a double and widens the expressions it is used in.
#define D3DX_16F_MAX 6.550400e+004
#define D3DX_16F_MAX_10_EXP 4
// The exponent of the largest finite value itself, since 2^15 <= 65504 < 2^16. The FLT_ constants
// of the C library count one higher, so the two conventions must not be mixed; the same goes for
// D3DX_16F_MIN_EXP.
#define D3DX_16F_MAX_EXP 15
// 2^-14, the smallest normal value; subnormals continue below it down to 2^-24 with fewer
// significant bits.
#define D3DX_16F_MIN 6.1035156e-5f
#define D3DX_16F_MIN_10_EXP (-4)
#define D3DX_16F_MIN_EXP (-14)
#define D3DX_16F_RADIX 2
#define D3DX_16F_ROUNDS 1

// Prototypes may name pointers to these types before the structs are complete. D3DXMatrixMultiply
// depends on it, being declared ahead of D3DXMATRIX.
struct D3DXFLOAT16;
struct D3DXVECTOR2;
struct D3DXVECTOR3;
struct D3DXVECTOR4;
struct D3DXMATRIX;
struct D3DXQUATERNION;
struct D3DXPLANE;
struct D3DXCOLOR;

// ---------------------------------------------------------------------------
// 2. Types
// ---------------------------------------------------------------------------

// One IEEE 754 binary16 value; conversions from float round to nearest even.
WORD WINAPI D3DXFloat32To16Bits(FLOAT value);
// Widening needs no rounding, because a float can represent each finite 16-bit value exactly.
FLOAT WINAPI D3DXFloat16BitsTo32(WORD bits);

// A storage type of two bytes with no arithmetic of its own: sums and products happen in FLOAT
// through the conversion below, and precision is lost only when a result is stored back.
struct D3DXFLOAT16 {
  D3DXFLOAT16() = default;
  // Implicit, so a float can be assigned straight to a 16-bit element; 1.0f is stored as 0x3C00.
  D3DXFLOAT16(FLOAT f) : value(D3DXFloat32To16Bits(f)) {}
  D3DXFLOAT16(const D3DXFLOAT16& f) = default;
  D3DXFLOAT16& operator=(const D3DXFLOAT16& f) = default;
  operator FLOAT() const { return D3DXFloat16BitsTo32(value); }
  // Bit patterns compare; +0 and -0 count as equal, a NaN as unequal.
  bool operator==(const D3DXFLOAT16& f) const {
    // 0x7FFF masks off the sign, and magnitudes above 0x7C00 (infinity) are NaNs, so 0x7E00 does
    // not equal itself. Testing one operand is enough, as the bits are already known to match. The
    // second half accepts 0x0000 against 0x8000: their OR has no bit left under the mask.
    return (value == f.value && (value & 0x7FFF) <= 0x7C00) || ((value | f.value) & 0x7FFF) == 0;
  }
  bool operator!=(const D3DXFLOAT16& f) const { return !(*this == f); }

  // The raw bits, not a number: assigning 1 here gives the smallest subnormal, not 1.0.
  WORD value;
};
typedef D3DXFLOAT16* LPD3DXFLOAT16;

struct D3DXVECTOR2 {
  // A plain declaration leaves the components indeterminate, while D3DXVECTOR2() or empty braces
  // zero them. The other defaulted constructors in this section behave the same way.
  D3DXVECTOR2() = default;
  // Reads two consecutive floats without a null test. It is explicit so that a float pointer does
  // not turn into a vector unnoticed in a call or comparison.
  explicit D3DXVECTOR2(const FLOAT* f) : x(f[0]), y(f[1]) {}
  D3DXVECTOR2(FLOAT fx, FLOAT fy) : x(fx), y(fy) {}

  // Gives v[0] and v[1] as well as passing the vector where a FLOAT* is expected. The pointer
  // refers into this object, so it is valid only as long as the object lives.
  operator FLOAT*() { return &x; }
  operator const FLOAT*() const { return &x; }

  D3DXVECTOR2& operator+=(const D3DXVECTOR2& v) { x += v.x; y += v.y; return *this; }
  D3DXVECTOR2& operator-=(const D3DXVECTOR2& v) { x -= v.x; y -= v.y; return *this; }
  D3DXVECTOR2& operator*=(FLOAT f) { x *= f; y *= f; return *this; }
  // Divides each component directly, with no test for zero: by the IEEE rules f == 0 gives
  // infinities, or NaN for a component that is itself zero.
  D3DXVECTOR2& operator/=(FLOAT f) { x /= f; y /= f; return *this; }
  D3DXVECTOR2 operator+() const { return *this; }
  D3DXVECTOR2 operator-() const { return D3DXVECTOR2(-x, -y); }
  D3DXVECTOR2 operator+(const D3DXVECTOR2& v) const { return D3DXVECTOR2(x + v.x, y + v.y); }
  D3DXVECTOR2 operator-(const D3DXVECTOR2& v) const { return D3DXVECTOR2(x - v.x, y - v.y); }
  D3DXVECTOR2 operator*(FLOAT f) const { return D3DXVECTOR2(x * f, y * f); }
  D3DXVECTOR2 operator/(FLOAT f) const { return D3DXVECTOR2(x / f, y / f); }
  // The left operand is a plain float, so this cannot be a member. As a friend defined in the
  // class it is found through the vector argument.
  friend D3DXVECTOR2 operator*(FLOAT f, const D3DXVECTOR2& v) { return D3DXVECTOR2(f * v.x, f * v.y); }
  // Exact comparison without a tolerance: values that differ in the last bit after rounding are
  // unequal, and a NaN component makes a vector unequal even to itself.
  bool operator==(const D3DXVECTOR2& v) const { return x == v.x && y == v.y; }
  bool operator!=(const D3DXVECTOR2& v) const { return !(*this == v); }

  // The order and adjacency of the fields are part of the interface, since the FLOAT* conversions
  // index from x onwards.
  FLOAT x, y;
};
typedef D3DXVECTOR2* LPD3DXVECTOR2;

// Adds no data to D3DVECTOR, so it has the same size and layout and its address can be passed
// where Direct3D takes a D3DVECTOR pointer. A virtual function or a new field would break that.
struct D3DXVECTOR3 : public D3DVECTOR {
  D3DXVECTOR3() = default;
  explicit D3DXVECTOR3(const FLOAT* f) : D3DVECTOR{f[0], f[1], f[2]} {}
  // Implicit, so a plain D3DVECTOR taken from a Direct3D structure can be used directly with the
  // operators below.
  D3DXVECTOR3(const D3DVECTOR& v) : D3DVECTOR(v) {}
  D3DXVECTOR3(FLOAT fx, FLOAT fy, FLOAT fz) : D3DVECTOR{fx, fy, fz} {}

  operator FLOAT*() { return &x; }
  operator const FLOAT*() const { return &x; }

  D3DXVECTOR3& operator+=(const D3DXVECTOR3& v) { x += v.x; y += v.y; z += v.z; return *this; }
  D3DXVECTOR3& operator-=(const D3DXVECTOR3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  D3DXVECTOR3& operator*=(FLOAT f) { x *= f; y *= f; z *= f; return *this; }
  D3DXVECTOR3& operator/=(FLOAT f) { x /= f; y /= f; z /= f; return *this; }
  D3DXVECTOR3 operator+() const { return *this; }
  D3DXVECTOR3 operator-() const { return D3DXVECTOR3(-x, -y, -z); }
  D3DXVECTOR3 operator+(const D3DXVECTOR3& v) const { return D3DXVECTOR3(x + v.x, y + v.y, z + v.z); }
  D3DXVECTOR3 operator-(const D3DXVECTOR3& v) const { return D3DXVECTOR3(x - v.x, y - v.y, z - v.z); }
  D3DXVECTOR3 operator*(FLOAT f) const { return D3DXVECTOR3(x * f, y * f, z * f); }
  D3DXVECTOR3 operator/(FLOAT f) const { return D3DXVECTOR3(x / f, y / f, z / f); }
  friend D3DXVECTOR3 operator*(FLOAT f, const D3DXVECTOR3& v) { return D3DXVECTOR3(f * v.x, f * v.y, f * v.z); }
  bool operator==(const D3DXVECTOR3& v) const { return x == v.x && y == v.y && z == v.z; }
  bool operator!=(const D3DXVECTOR3& v) const { return !(*this == v); }
};
typedef D3DXVECTOR3* LPD3DXVECTOR3;

struct D3DXVECTOR4 {
  D3DXVECTOR4() = default;
  explicit D3DXVECTOR4(const FLOAT* f) : x(f[0]), y(f[1]), z(f[2]), w(f[3]) {}
  // The choice of fw decides how a matrix acts on the result: with 1 it is a point and picks up
  // the translation row, with 0 it is a direction and ignores it.
  D3DXVECTOR4(const D3DVECTOR& v, FLOAT fw) : x(v.x), y(v.y), z(v.z), w(fw) {}
  D3DXVECTOR4(FLOAT fx, FLOAT fy, FLOAT fz, FLOAT fw) : x(fx), y(fy), z(fz), w(fw) {}

  operator FLOAT*() { return &x; }
  operator const FLOAT*() const { return &x; }

  D3DXVECTOR4& operator+=(const D3DXVECTOR4& v) { x += v.x; y += v.y; z += v.z; w += v.w; return *this; }
  D3DXVECTOR4& operator-=(const D3DXVECTOR4& v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; return *this; }
  D3DXVECTOR4& operator*=(FLOAT f) { x *= f; y *= f; z *= f; w *= f; return *this; }
  // Divides w along with the rest, so this is no projection step; v /= v.w does perform one, but f
  // is a copy and therefore keeps the old w throughout.
  D3DXVECTOR4& operator/=(FLOAT f) { x /= f; y /= f; z /= f; w /= f; return *this; }
  D3DXVECTOR4 operator+() const { return *this; }
  D3DXVECTOR4 operator-() const { return D3DXVECTOR4(-x, -y, -z, -w); }
  D3DXVECTOR4 operator+(const D3DXVECTOR4& v) const { return D3DXVECTOR4(x + v.x, y + v.y, z + v.z, w + v.w); }
  D3DXVECTOR4 operator-(const D3DXVECTOR4& v) const { return D3DXVECTOR4(x - v.x, y - v.y, z - v.z, w - v.w); }
  D3DXVECTOR4 operator*(FLOAT f) const { return D3DXVECTOR4(x * f, y * f, z * f, w * f); }
  D3DXVECTOR4 operator/(FLOAT f) const { return D3DXVECTOR4(x / f, y / f, z / f, w / f); }
  friend D3DXVECTOR4 operator*(FLOAT f, const D3DXVECTOR4& v) {
    return D3DXVECTOR4(f * v.x, f * v.y, f * v.z, f * v.w);
  }
  bool operator==(const D3DXVECTOR4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
  bool operator!=(const D3DXVECTOR4& v) const { return !(*this == v); }

  FLOAT x, y, z, w;
};
typedef D3DXVECTOR4* LPD3DXVECTOR4;

// Declared before the struct because the inline product operators in its body call it.
D3DXMATRIX* WINAPI D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2);

// The base holds the same 16 floats under two names, _11 to _44 and m[0][0] to m[3][3], stored row
// after row. Constructors and operators here use whichever is handier, and a write through one is
// visible through the other.
struct D3DXMATRIX : public D3DMATRIX {
  D3DXMATRIX() = default;
  // Takes the 16 floats row by row: f[7] goes to m[7 / 4][7 % 4], which is m[1][3] or _24. Data
  // stored by columns has to be transposed afterwards.
  explicit D3DXMATRIX(const FLOAT* f) {
    for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = f[i];
  }
  D3DXMATRIX(const D3DMATRIX& mat) : D3DMATRIX(mat) {}
  // The arguments read like the matrix on paper, one row after another. With row vectors the
  // translation is the last row, so it goes in f41, f42 and f43.
  D3DXMATRIX(FLOAT f11, FLOAT f12, FLOAT f13, FLOAT f14, FLOAT f21, FLOAT f22, FLOAT f23, FLOAT f24, FLOAT f31,
             FLOAT f32, FLOAT f33, FLOAT f34, FLOAT f41, FLOAT f42, FLOAT f43, FLOAT f44) {
    _11 = f11; _12 = f12; _13 = f13; _14 = f14;
    _21 = f21; _22 = f22; _23 = f23; _24 = f24;
    _31 = f31; _32 = f32; _33 = f33; _34 = f34;
    _41 = f41; _42 = f42; _43 = f43; _44 = f44;
  }

  // Indices count from zero while the field names count from one, so (3, 0) is _41. There is no
  // range check, and an index above 3 is outside the array.
  FLOAT& operator()(UINT row, UINT col) { return m[row][col]; }
  FLOAT operator()(UINT row, UINT col) const { return m[row][col]; }
  operator FLOAT*() { return &_11; }
  operator const FLOAT*() const { return &_11; }

  // This matrix is output and left factor at once, which works only while D3DXMatrixMultiply
  // finishes reading before it stores. A *= B applies the old A first and B after it.
  D3DXMATRIX& operator*=(const D3DXMATRIX& mat) { D3DXMatrixMultiply(this, this, &mat); return *this; }
  // Each element depends only on the same position in both matrices, so adding a matrix to itself
  // doubles it correctly even though it is updated in place.
  D3DXMATRIX& operator+=(const D3DXMATRIX& mat) { return Each([&](int r, int c) { return m[r][c] + mat.m[r][c]; }); }
  D3DXMATRIX& operator-=(const D3DXMATRIX& mat) { return Each([&](int r, int c) { return m[r][c] - mat.m[r][c]; }); }
  D3DXMATRIX& operator*=(FLOAT f) { return Each([&](int r, int c) { return m[r][c] * f; }); }
  D3DXMATRIX& operator/=(FLOAT f) { return Each([&](int r, int c) { return m[r][c] / f; }); }

  D3DXMATRIX operator+() const { return *this; }
  // The compound operator returns a reference to the temporary copy; returning by value copies it
  // out before the temporary dies. The binary operators below use the same pattern, which leaves
  // their operands unchanged.
  D3DXMATRIX operator-() const { return D3DXMATRIX(*this) *= -1.0f; }
  D3DXMATRIX operator*(const D3DXMATRIX& mat) const {
    // Left uninitialised on purpose of speed only in effect: the multiplication fills all 16
    // elements before the value is returned.
    D3DXMATRIX out;
    D3DXMatrixMultiply(&out, this, &mat);
    return out;
  }
  D3DXMATRIX operator+(const D3DXMATRIX& mat) const { return D3DXMATRIX(*this) += mat; }
  D3DXMATRIX operator-(const D3DXMATRIX& mat) const { return D3DXMATRIX(*this) -= mat; }
  D3DXMATRIX operator*(FLOAT f) const { return D3DXMATRIX(*this) *= f; }
  D3DXMATRIX operator/(FLOAT f) const { return D3DXMATRIX(*this) /= f; }
  friend D3DXMATRIX operator*(FLOAT f, const D3DXMATRIX& mat) { return mat * f; }

  bool operator==(const D3DXMATRIX& mat) const {
    // Compares numbers, not memory, so +0 matches -0 and a NaN anywhere makes the matrices
    // unequal. The first difference ends the loop.
    for (int i = 0; i < 16; ++i)
      if (m[i / 4][i % 4] != mat.m[i / 4][i % 4]) return false;
    return true;
  }
  bool operator!=(const D3DXMATRIX& mat) const { return !(*this == mat); }

 private:
  // Stores f(r, c) into each element in row order. Since every result is written at once, f may
  // read this matrix only at (r, c): at any earlier position it would see a new value. A matrix
  // product therefore cannot be built on it.
  template <typename F>
  D3DXMATRIX& Each(F f) {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) m[r][c] = f(r, c);
    return *this;
  }
};
typedef D3DXMATRIX* LPD3DXMATRIX;

// (x, y, z) the vector part, w the scalar part.
struct D3DXQUATERNION {
  // Uninitialised, not the identity rotation; D3DXQuaternionIdentity or (0, 0, 0, 1) gives that.
  D3DXQUATERNION() = default;
  explicit D3DXQUATERNION(const FLOAT* f) : x(f[0]), y(f[1]), z(f[2]), w(f[3]) {}
  D3DXQUATERNION(FLOAT fx, FLOAT fy, FLOAT fz, FLOAT fw) : x(fx), y(fy), z(fz), w(fw) {}

  operator FLOAT*() { return &x; }
  operator const FLOAT*() const { return &x; }

  D3DXQUATERNION& operator+=(const D3DXQUATERNION& q) { x += q.x; y += q.y; z += q.z; w += q.w; return *this; }
  D3DXQUATERNION& operator-=(const D3DXQUATERNION& q) { x -= q.x; y -= q.y; z -= q.z; w -= q.w; return *this; }
  // Only declared here, because D3DXQuaternionMultiply has not been declared at this point.
  D3DXQUATERNION& operator*=(const D3DXQUATERNION& q);
  D3DXQUATERNION& operator*=(FLOAT f) { x *= f; y *= f; z *= f; w *= f; return *this; }
  D3DXQUATERNION& operator/=(FLOAT f) { x /= f; y /= f; z /= f; w /= f; return *this; }
  D3DXQUATERNION operator+() const { return *this; }
  // Negating all four components leaves the rotation the same, unlike D3DXQuaternionConjugate,
  // which keeps w and so reverses it.
  D3DXQUATERNION operator-() const { return D3DXQUATERNION(-x, -y, -z, -w); }
  D3DXQUATERNION operator+(const D3DXQUATERNION& q) const { return D3DXQUATERNION(*this) += q; }
  D3DXQUATERNION operator-(const D3DXQUATERNION& q) const { return D3DXQUATERNION(*this) -= q; }
  // Quaternion products do not commute, so swapping the operands generally gives another rotation.
  // The order is the one operator*= defines, since this only applies it to a copy.
  D3DXQUATERNION operator*(const D3DXQUATERNION& q) const { return D3DXQUATERNION(*this) *= q; }
  D3DXQUATERNION operator*(FLOAT f) const { return D3DXQUATERNION(*this) *= f; }
  D3DXQUATERNION operator/(FLOAT f) const { return D3DXQUATERNION(*this) /= f; }
  friend D3DXQUATERNION operator*(FLOAT f, const D3DXQUATERNION& q) { return q * f; }
  // Compares components, not rotations: q and -q turn a vector alike but are unequal here.
  bool operator==(const D3DXQUATERNION& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
  bool operator!=(const D3DXQUATERNION& q) const { return !(*this == q); }

  FLOAT x, y, z, w;
};
typedef D3DXQUATERNION* LPD3DXQUATERNION;

// The plane a*x + b*y + c*z + d*w = 0.
struct D3DXPLANE {
  D3DXPLANE() = default;
  explicit D3DXPLANE(const FLOAT* f) : a(f[0]), b(f[1]), c(f[2]), d(f[3]) {}
  D3DXPLANE(FLOAT fa, FLOAT fb, FLOAT fc, FLOAT fd) : a(fa), b(fb), c(fc), d(fd) {}

  operator FLOAT*() { return &a; }
  operator const FLOAT*() const { return &a; }

  // Scales d together with the normal, so for a nonzero f the plane keeps the same points. The
  // values of the dot functions grow by f, and a negative f swaps the two sides.
  D3DXPLANE& operator*=(FLOAT f) { a *= f; b *= f; c *= f; d *= f; return *this; }
  D3DXPLANE& operator/=(FLOAT f) { a /= f; b /= f; c /= f; d /= f; return *this; }
  D3DXPLANE operator+() const { return *this; }
  // The same plane facing the other way: points that were in front are now behind.
  D3DXPLANE operator-() const { return D3DXPLANE(-a, -b, -c, -d); }
  D3DXPLANE operator*(FLOAT f) const { return D3DXPLANE(*this) *= f; }
  D3DXPLANE operator/(FLOAT f) const { return D3DXPLANE(*this) /= f; }
  friend D3DXPLANE operator*(FLOAT f, const D3DXPLANE& p) { return p * f; }
  // Compares coefficients, not geometry. (0, 1, 0, -2) and (0, 2, 0, -4) both describe y = 2 but
  // are unequal; normalising both first removes the difference in scale, though not in facing.
  bool operator==(const D3DXPLANE& p) const { return a == p.a && b == p.b && c == p.c && d == p.d; }
  bool operator!=(const D3DXPLANE& p) const { return !(*this == p); }

  FLOAT a, b, c, d;
};
typedef D3DXPLANE* LPD3DXPLANE;

// Colour channels as floats, 0 to 1 for the displayable range.
struct D3DXCOLOR {
  D3DXCOLOR() = default;
  // Implicit, so a packed colour can stand wherever a D3DXCOLOR is expected. It is the counterpart
  // of operator DWORD below.
  D3DXCOLOR(DWORD argb);
  // The float order is red, green, blue, alpha, whereas the packed form has alpha in the highest
  // byte.
  explicit D3DXCOLOR(const FLOAT* f) : r(f[0]), g(f[1]), b(f[2]), a(f[3]) {}
  D3DXCOLOR(const D3DCOLORVALUE& c) : r(c.r), g(c.g), b(c.b), a(c.a) {}
  D3DXCOLOR(FLOAT fr, FLOAT fg, FLOAT fb, FLOAT fa) : r(fr), g(fg), b(fb), a(fa) {}

  // A8R8G8B8, each channel clamped to [0, 1] and rounded to nearest.
  operator DWORD() const;
  operator FLOAT*() { return &r; }
  operator const FLOAT*() const { return &r; }
  // D3DXCOLOR does not derive from D3DCOLORVALUE, so these casts rest on both having four floats
  // r, g, b, a in the same order. Changing the fields below would break them without a compile
  // error.
  operator D3DCOLORVALUE*() { return reinterpret_cast<D3DCOLORVALUE*>(&r); }
  operator const D3DCOLORVALUE*() const { return reinterpret_cast<const D3DCOLORVALUE*>(&r); }
  // A view of this object, not a copy, so writes through the reference change the colour. It also
  // lets a colour be assigned to a D3DCOLORVALUE field such as those of a material.
  operator D3DCOLORVALUE&() { return *reinterpret_cast<D3DCOLORVALUE*>(&r); }
  operator const D3DCOLORVALUE&() const { return *reinterpret_cast<const D3DCOLORVALUE*>(&r); }

  // Channels are not clamped here: 0.75 + 0.5 stays 1.25, so intermediate results may leave the
  // displayable range and come back. Clamping happens on conversion to DWORD.
  D3DXCOLOR& operator+=(const D3DXCOLOR& c) { r += c.r; g += c.g; b += c.b; a += c.a; return *this; }
  D3DXCOLOR& operator-=(const D3DXCOLOR& c) { r -= c.r; g -= c.g; b -= c.b; a -= c.a; return *this; }
  D3DXCOLOR& operator*=(FLOAT f) { r *= f; g *= f; b *= f; a *= f; return *this; }
  D3DXCOLOR& operator/=(FLOAT f) { r /= f; g /= f; b /= f; a /= f; return *this; }
  D3DXCOLOR operator+() const { return *this; }
  // Negates every channel, alpha included; the photographic negative that keeps alpha is
  // D3DXColorNegative.
  D3DXCOLOR operator-() const { return D3DXCOLOR(-r, -g, -b, -a); }
  D3DXCOLOR operator+(const D3DXCOLOR& c) const { return D3DXCOLOR(*this) += c; }
  D3DXCOLOR operator-(const D3DXCOLOR& c) const { return D3DXCOLOR(*this) -= c; }
  D3DXCOLOR operator*(FLOAT f) const { return D3DXCOLOR(*this) *= f; }
  D3DXCOLOR operator/(FLOAT f) const { return D3DXCOLOR(*this) /= f; }
  friend D3DXCOLOR operator*(FLOAT f, const D3DXCOLOR& c) { return c * f; }
  bool operator==(const D3DXCOLOR& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
  bool operator!=(const D3DXCOLOR& c) const { return !(*this == c); }

  FLOAT r, g, b, a;
};
typedef D3DXCOLOR* LPD3DXCOLOR;

// ---------------------------------------------------------------------------
// 3. Functions
// ---------------------------------------------------------------------------

// 16-bit floats: n values each way.
D3DXFLOAT16* WINAPI D3DXFloat32To16Array(D3DXFLOAT16* pOut, const FLOAT* pIn, UINT n);
// n counts values, not bytes: pOut needs room for n * 4 bytes and pIn supplies n * 2.
FLOAT* WINAPI D3DXFloat16To32Array(FLOAT* pOut, const D3DXFLOAT16* pIn, UINT n);

// 2-vectors
FLOAT WINAPI D3DXVec2Length(const D3DXVECTOR2* pV);
// Saves the square root, which is enough for comparing lengths: (3, 4) gives 25 here and 5 from
// D3DXVec2Length. A limit compared with it must be squared too.
FLOAT WINAPI D3DXVec2LengthSq(const D3DXVECTOR2* pV);
FLOAT WINAPI D3DXVec2Dot(const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2);
// The z component of the 3D cross product (counter-clockwise test).
FLOAT WINAPI D3DXVec2CCW(const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2);
D3DXVECTOR2* WINAPI D3DXVec2Add(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2);
D3DXVECTOR2* WINAPI D3DXVec2Subtract(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2);
// Works per component rather than picking the shorter vector: (1, 5) and (3, 2) give (1, 2).
// Folding points through Minimize and Maximize yields their bounding box.
D3DXVECTOR2* WINAPI D3DXVec2Minimize(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2);
D3DXVECTOR2* WINAPI D3DXVec2Maximize(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2);
D3DXVECTOR2* WINAPI D3DXVec2Scale(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, FLOAT s);
// V1 + s * (V2 - V1): s = 0 gives V1 and s = 1 gives V2.
D3DXVECTOR2* WINAPI D3DXVec2Lerp(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2, FLOAT s);
D3DXVECTOR2* WINAPI D3DXVec2Normalize(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV);
// Treats the vector as (x, y, 0, 1) and keeps all four results, leaving the division by w to the
// caller.
D3DXVECTOR4* WINAPI D3DXVec2Transform(D3DXVECTOR4* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM);
// The same product followed by the division by w, for positions under a projection.
D3DXVECTOR2* WINAPI D3DXVec2TransformCoord(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM);
// Uses (x, y, 0, 0), so the translation row has no effect; meant for directions.
D3DXVECTOR2* WINAPI D3DXVec2TransformNormal(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM);

// 3-vectors
FLOAT WINAPI D3DXVec3Length(const D3DXVECTOR3* pV);
FLOAT WINAPI D3DXVec3LengthSq(const D3DXVECTOR3* pV);
FLOAT WINAPI D3DXVec3Dot(const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2);
// The order of the inputs sets the sign: (1, 0, 0) x (0, 1, 0) is (0, 0, 1), and swapped it is (0,
// 0, -1). Parallel inputs give the zero vector.
D3DXVECTOR3* WINAPI D3DXVec3Cross(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2);
D3DXVECTOR3* WINAPI D3DXVec3Add(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2);
D3DXVECTOR3* WINAPI D3DXVec3Subtract(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2);
D3DXVECTOR3* WINAPI D3DXVec3Minimize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2);
D3DXVECTOR3* WINAPI D3DXVec3Maximize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2);
D3DXVECTOR3* WINAPI D3DXVec3Scale(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, FLOAT s);
D3DXVECTOR3* WINAPI D3DXVec3Lerp(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2, FLOAT s);
// A squared length not above 2^-126 (the smallest normal float) gives the
// zero vector.
D3DXVECTOR3* WINAPI D3DXVec3Normalize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV);
// (x, y, z, 1) * M.
D3DXVECTOR4* WINAPI D3DXVec3Transform(D3DXVECTOR4* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM);
// (x, y, z, 1) * M, divided by its w.
D3DXVECTOR3* WINAPI D3DXVec3TransformCoord(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM);
// (x, y, z, 0) * M.
D3DXVECTOR3* WINAPI D3DXVec3TransformNormal(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM);
// Object space to the viewport and back; a null matrix counts as identity.
D3DXVECTOR3* WINAPI D3DXVec3Project(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DVIEWPORT9* pViewport,
                                    const D3DXMATRIX* pProjection, const D3DXMATRIX* pView,
                                    const D3DXMATRIX* pWorld);
// The z of pV is a viewport depth. Unprojecting one screen position at the near and the far depth
// gives two points on the line of sight, as needed for picking.
D3DXVECTOR3* WINAPI D3DXVec3Unproject(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DVIEWPORT9* pViewport,
                                      const D3DXMATRIX* pProjection, const D3DXMATRIX* pView,
                                      const D3DXMATRIX* pWorld);

// 4-vectors
FLOAT WINAPI D3DXVec4Length(const D3DXVECTOR4* pV);
FLOAT WINAPI D3DXVec4LengthSq(const D3DXVECTOR4* pV);
FLOAT WINAPI D3DXVec4Dot(const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2);
D3DXVECTOR4* WINAPI D3DXVec4Add(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2);
D3DXVECTOR4* WINAPI D3DXVec4Subtract(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2);
D3DXVECTOR4* WINAPI D3DXVec4Minimize(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2);
D3DXVECTOR4* WINAPI D3DXVec4Maximize(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2);
D3DXVECTOR4* WINAPI D3DXVec4Scale(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV, FLOAT s);
D3DXVECTOR4* WINAPI D3DXVec4Lerp(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2, FLOAT s);
// Scales by the length of all four components, which is not the division by w: (0, 0, 3, 4)
// becomes (0, 0, 0.6, 0.8), not (0, 0, 0.75, 1).
D3DXVECTOR4* WINAPI D3DXVec4Normalize(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV);
// v * M for a row 4-vector.
D3DXVECTOR4* WINAPI D3DXVec4Transform(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV, const D3DXMATRIX* pM);

// Matrices
D3DXMATRIX* WINAPI D3DXMatrixIdentity(D3DXMATRIX* pOut);
BOOL WINAPI D3DXMatrixIsIdentity(const D3DXMATRIX* pM);
// Zero means that the matrix has no inverse; a negative value means that it mirrors, which
// reverses triangle winding.
FLOAT WINAPI D3DXMatrixDeterminant(const D3DXMATRIX* pM);
D3DXMATRIX* WINAPI D3DXMatrixTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM);
// Transpose(M1 * M2), the layout shader constants take.
D3DXMATRIX* WINAPI D3DXMatrixMultiplyTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2);
// Null (and *pOut untouched) when the determinant is zero.
D3DXMATRIX* WINAPI D3DXMatrixInverse(D3DXMATRIX* pOut, FLOAT* pDeterminant, const D3DXMATRIX* pM);
D3DXMATRIX* WINAPI D3DXMatrixScaling(D3DXMATRIX* pOut, FLOAT sx, FLOAT sy, FLOAT sz);
// The offsets go into the fourth row, where the implied w = 1 of a point picks them up. In a
// product S * T the scaling S therefore leaves the offset alone, while T * S scales it.
D3DXMATRIX* WINAPI D3DXMatrixTranslation(D3DXMATRIX* pOut, FLOAT x, FLOAT y, FLOAT z);
// Left-handed rotations: clockwise about the axis when looking along it
// towards the origin.
D3DXMATRIX* WINAPI D3DXMatrixRotationX(D3DXMATRIX* pOut, FLOAT angle);
// A quarter turn takes +z to +x; about z, in the next function, it takes +x to +y.
D3DXMATRIX* WINAPI D3DXMatrixRotationY(D3DXMATRIX* pOut, FLOAT angle);
D3DXMATRIX* WINAPI D3DXMatrixRotationZ(D3DXMATRIX* pOut, FLOAT angle);
D3DXMATRIX* WINAPI D3DXMatrixRotationAxis(D3DXMATRIX* pOut, const D3DXVECTOR3* pV, FLOAT angle);
// The result is a pure rotation for a unit quaternion, so one that has drifted through many
// products should be normalised first.
D3DXMATRIX* WINAPI D3DXMatrixRotationQuaternion(D3DXMATRIX* pOut, const D3DXQUATERNION* pQ);
// Roll about z, then pitch about x, then yaw about y.
D3DXMATRIX* WINAPI D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* pOut, FLOAT yaw, FLOAT pitch, FLOAT roll);
// Moves the eye to the origin with the view direction along +z. The up vector must not be parallel
// to that direction, since the side axis comes from their cross product and would vanish.
D3DXMATRIX* WINAPI D3DXMatrixLookAtLH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                                      const D3DXVECTOR3* pUp);
// As above, but the view direction becomes -z, so it has to be paired with a right-handed
// projection.
D3DXMATRIX* WINAPI D3DXMatrixLookAtRH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                                      const D3DXVECTOR3* pUp);
// w and h are the size of the view volume at the near plane, not in pixels, so changing zn alone
// also changes the field of view.
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveLH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf);
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveRH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf);
// fovy is the full vertical angle and aspect is width over height. The y scale is cot(fovy / 2)
// and the x scale is that over aspect: 90 degrees at 4/3 gives 1 and 0.75. Depth zn maps to 0 and
// zf to 1, so the two must differ.
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf);
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovRH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf);
D3DXMATRIX* WINAPI D3DXMatrixOrthoLH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf);
D3DXMATRIX* WINAPI D3DXMatrixOrthoRH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf);
// The order is left, right, bottom, top. With l = 0, r = 640, b = 480, t = 0, y runs downwards as
// in screen coordinates.
D3DXMATRIX* WINAPI D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                              FLOAT zf);
D3DXMATRIX* WINAPI D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                              FLOAT zf);

// Quaternions
FLOAT WINAPI D3DXQuaternionLength(const D3DXQUATERNION* pQ);
FLOAT WINAPI D3DXQuaternionLengthSq(const D3DXQUATERNION* pQ);
// For unit quaternions this is the cosine of half the angle between the rotations; a negative
// value means that negating one of them gives the shorter path.
FLOAT WINAPI D3DXQuaternionDot(const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2);
D3DXQUATERNION* WINAPI D3DXQuaternionIdentity(D3DXQUATERNION* pOut);
BOOL WINAPI D3DXQuaternionIsIdentity(const D3DXQUATERNION* pQ);
D3DXQUATERNION* WINAPI D3DXQuaternionConjugate(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ);
// The rotation of Q1 followed by that of Q2 (the product Q2 Q1).
D3DXQUATERNION* WINAPI D3DXQuaternionMultiply(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1,
                                              const D3DXQUATERNION* pQ2);
D3DXQUATERNION* WINAPI D3DXQuaternionNormalize(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ);
// The conjugate divided by the squared length; for a unit quaternion the conjugate alone gives the
// same result more cheaply.
D3DXQUATERNION* WINAPI D3DXQuaternionInverse(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ);
// Stores half the angle: the axis times sin(angle / 2), with w = cos(angle / 2). A quarter turn
// about z is about (0, 0, 0.7071, 0.7071).
D3DXQUATERNION* WINAPI D3DXQuaternionRotationAxis(D3DXQUATERNION* pOut, const D3DXVECTOR3* pV, FLOAT angle);
// Expects a pure rotation; scaling in the matrix has to be removed beforehand, as it distorts the
// elements the components are derived from.
D3DXQUATERNION* WINAPI D3DXQuaternionRotationMatrix(D3DXQUATERNION* pOut, const D3DXMATRIX* pM);
D3DXQUATERNION* WINAPI D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* pOut, FLOAT yaw, FLOAT pitch,
                                                          FLOAT roll);
// Moves from Q1 at t = 0 to Q2 at t = 1 at a constant turning rate, given unit inputs.
D3DXQUATERNION* WINAPI D3DXQuaternionSlerp(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1,
                                           const D3DXQUATERNION* pQ2, FLOAT t);
void WINAPI D3DXQuaternionToAxisAngle(const D3DXQUATERNION* pQ, D3DXVECTOR3* pAxis, FLOAT* pAngle);

// Planes
FLOAT WINAPI D3DXPlaneDot(const D3DXPLANE* pP, const D3DXVECTOR4* pV);
// Takes w as 1, so d counts. On a normalised plane the result is the signed distance: (0, 1, 0,
// -2) and the point (0, 5, 0) give 3.
FLOAT WINAPI D3DXPlaneDotCoord(const D3DXPLANE* pP, const D3DXVECTOR3* pV);
// Takes w as 0, so d drops out and only the angle between the direction and the normal matters.
FLOAT WINAPI D3DXPlaneDotNormal(const D3DXPLANE* pP, const D3DXVECTOR3* pV);
// d is minus the dot product of point and normal: the point (0, 2, 0) with normal (0, 1, 0) gives
// (0, 1, 0, -2).
D3DXPLANE* WINAPI D3DXPlaneFromPointNormal(D3DXPLANE* pOut, const D3DXVECTOR3* pPoint, const D3DXVECTOR3* pNormal);
// The plane through three points, its normal (v2 - v1) x (v3 - v1) normalised.
D3DXPLANE* WINAPI D3DXPlaneFromPoints(D3DXPLANE* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2,
                                      const D3DXVECTOR3* pV3);
// Scales the plane so that (a, b, c) has unit length.
D3DXPLANE* WINAPI D3DXPlaneNormalize(D3DXPLANE* pOut, const D3DXPLANE* pP);
// Where the line through v1 and v2 meets the plane; null when parallel.
D3DXVECTOR3* WINAPI D3DXPlaneIntersectLine(D3DXVECTOR3* pOut, const D3DXPLANE* pP, const D3DXVECTOR3* pV1,
                                           const D3DXVECTOR3* pV2);

// Colours
D3DXCOLOR* WINAPI D3DXColorAdd(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2);
D3DXCOLOR* WINAPI D3DXColorSubtract(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2);
D3DXCOLOR* WINAPI D3DXColorScale(D3DXCOLOR* pOut, const D3DXCOLOR* pC, FLOAT s);
// Multiplies channel by channel, alpha included, so opaque white leaves the other colour
// unchanged.
D3DXCOLOR* WINAPI D3DXColorModulate(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2);
D3DXCOLOR* WINAPI D3DXColorLerp(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2, FLOAT s);
// 1 - r, 1 - g, 1 - b; alpha kept.
D3DXCOLOR* WINAPI D3DXColorNegative(D3DXCOLOR* pOut, const D3DXCOLOR* pC);
