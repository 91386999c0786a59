// Vector functions. Each result is computed into a local before it is
// stored, so the output may alias an input.
#include <d3dx9math.h>

#include <algorithm>
#include <cmath>

namespace {

// The smallest normal float, 2^-126: below it a vector has no direction.
constexpr float kSmallestNormal = 1.17549435e-38f;

// Taking a finished value lets callers write a result as one expression and hand back out, so
// calls can be nested.
template <typename V>
V* Store(V* out, const V& value) {
  *out = value;
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// 2-vectors
// ---------------------------------------------------------------------------
FLOAT WINAPI D3DXVec2Length(const D3DXVECTOR2* v) { return std::sqrt(v->x * v->x + v->y * v->y); }
// Enough for comparing lengths, and it spares the square root.
FLOAT WINAPI D3DXVec2LengthSq(const D3DXVECTOR2* v) { return v->x * v->x + v->y * v->y; }
FLOAT WINAPI D3DXVec2Dot(const D3DXVECTOR2* a, const D3DXVECTOR2* b) { return a->x * b->x + a->y * b->y; }
// The z part of the cross product: positive when b lies counterclockwise from a with y up, zero
// when they are parallel. (1, 0) and (0, 1) give 1.
FLOAT WINAPI D3DXVec2CCW(const D3DXVECTOR2* a, const D3DXVECTOR2* b) { return a->x * b->y - a->y * b->x; }

D3DXVECTOR2* WINAPI D3DXVec2Add(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b) {
  return Store(out, D3DXVECTOR2(a->x + b->x, a->y + b->y));
}
D3DXVECTOR2* WINAPI D3DXVec2Subtract(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b) {
  return Store(out, D3DXVECTOR2(a->x - b->x, a->y - b->y));
}
D3DXVECTOR2* WINAPI D3DXVec2Minimize(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b) {
  // Each component is picked on its own, so the result may be neither input: (1, 5) and (3, 2)
  // give (1, 2). If a comparison involves NaN, the component of a is kept.
  return Store(out, D3DXVECTOR2(std::min(a->x, b->x), std::min(a->y, b->y)));
}
D3DXVECTOR2* WINAPI D3DXVec2Maximize(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b) {
  return Store(out, D3DXVECTOR2(std::max(a->x, b->x), std::max(a->y, b->y)));
}
D3DXVECTOR2* WINAPI D3DXVec2Scale(D3DXVECTOR2* out, const D3DXVECTOR2* v, FLOAT s) {
  return Store(out, D3DXVECTOR2(v->x * s, v->y * s));
}
D3DXVECTOR2* WINAPI D3DXVec2Lerp(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b, FLOAT s) {
  // s is not clamped: from 2 to 10, s = 0.25 gives 4 and s = 1.5 runs on to 14.
  return Store(out, D3DXVECTOR2(a->x + s * (b->x - a->x), a->y + s * (b->y - a->y)));
}
D3DXVECTOR2* WINAPI D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v) {
  const float lengthSq = D3DXVec2LengthSq(v);
  // The limit applies to the squared length, so vectors shorter than about 1.1e-19 become zero.
  // Writing the test as a negated "greater" sends NaN this way too.
  if (!(lengthSq > kSmallestNormal)) return Store(out, D3DXVECTOR2(0.0f, 0.0f));
  // One division serves every component: (3, 4) has the squared length 25, the inverse 0.2 and the
  // result (0.6, 0.8).
  const float inverse = 1.0f / std::sqrt(lengthSq);
  return Store(out, D3DXVECTOR2(v->x * inverse, v->y * inverse));
}
D3DXVECTOR4* WINAPI D3DXVec2Transform(D3DXVECTOR4* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) {
  // The vector is a point in the z = 0 plane; w = 1 lets the matrix's translation row take effect.
  const D3DXVECTOR4 full(v->x, v->y, 0.0f, 1.0f);
  return D3DXVec4Transform(out, &full, m);
}
D3DXVECTOR2* WINAPI D3DXVec2TransformCoord(D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) {
  D3DXVECTOR4 r;
  D3DXVec2Transform(&r, v, m);
  // Dividing by w brings a projected point back to plain coordinates: x = 4 with w = 2 gives 2. An
  // affine matrix leaves w at 1 and the division changes nothing. The caller must keep to points
  // whose w is not 0.
  return Store(out, D3DXVECTOR2(r.x / r.w, r.y / r.w));
}
D3DXVECTOR2* WINAPI D3DXVec2TransformNormal(D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) {
  // Row 4 is left out, so translation has no effect on a direction. The result is not normalized
  // and takes on the matrix's scale.
  return Store(out, D3DXVECTOR2(v->x * m->_11 + v->y * m->_21, v->x * m->_12 + v->y * m->_22));
}

// ---------------------------------------------------------------------------
// 3-vectors
// ---------------------------------------------------------------------------
FLOAT WINAPI D3DXVec3Length(const D3DXVECTOR3* v) { return std::sqrt(D3DXVec3LengthSq(v)); }
FLOAT WINAPI D3DXVec3LengthSq(const D3DXVECTOR3* v) { return v->x * v->x + v->y * v->y + v->z * v->z; }
FLOAT WINAPI D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  return a->x * b->x + a->y * b->y + a->z * b->z;
}
D3DXVECTOR3* WINAPI D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  // The order of the operands sets the sign: x cross y is +z, y cross x is -z. Parallel vectors
  // give zero. The plane functions take their normal from this.
  return Store(out, D3DXVECTOR3(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x));
}
D3DXVECTOR3* WINAPI D3DXVec3Add(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  return Store(out, D3DXVECTOR3(a->x + b->x, a->y + b->y, a->z + b->z));
}
D3DXVECTOR3* WINAPI D3DXVec3Subtract(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  return Store(out, D3DXVECTOR3(a->x - b->x, a->y - b->y, a->z - b->z));
}
D3DXVECTOR3* WINAPI D3DXVec3Minimize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  // Folding this and D3DXVec3Maximize over a set of points gives the corners of its bounding box.
  return Store(out, D3DXVECTOR3(std::min(a->x, b->x), std::min(a->y, b->y), std::min(a->z, b->z)));
}
D3DXVECTOR3* WINAPI D3DXVec3Maximize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  return Store(out, D3DXVECTOR3(std::max(a->x, b->x), std::max(a->y, b->y), std::max(a->z, b->z)));
}
D3DXVECTOR3* WINAPI D3DXVec3Scale(D3DXVECTOR3* out, const D3DXVECTOR3* v, FLOAT s) {
  return Store(out, D3DXVECTOR3(v->x * s, v->y * s, v->z * s));
}
D3DXVECTOR3* WINAPI D3DXVec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, FLOAT s) {
  // s = 0 gives a, and values outside 0..1 extrapolate along the same line.
  return Store(out, D3DXVECTOR3(a->x + s * (b->x - a->x), a->y + s * (b->y - a->y), a->z + s * (b->z - a->z)));
}
D3DXVECTOR3* WINAPI D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
  const float lengthSq = D3DXVec3LengthSq(v);
  // As for 2-vectors, a vector too short to have a direction gives zero, not an error, so callers
  // that need a unit vector must check for it.
  if (!(lengthSq > kSmallestNormal)) return Store(out, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  const float inverse = 1.0f / std::sqrt(lengthSq);
  return Store(out, D3DXVECTOR3(v->x * inverse, v->y * inverse, v->z * inverse));
}
D3DXVECTOR4* WINAPI D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  // w = 1 marks a position, so the translation in row 4 is added once. The full 4-vector comes
  // back undivided, as clip-space work needs it.
  const D3DXVECTOR4 full(v->x, v->y, v->z, 1.0f);
  return D3DXVec4Transform(out, &full, m);
}
D3DXVECTOR3* WINAPI D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  D3DXVECTOR4 r;
  D3DXVec3Transform(&r, v, m);
  // The perspective divide; as in the 2-vector form, w must not be 0.
  return Store(out, D3DXVECTOR3(r.x / r.w, r.y / r.w, r.z / r.w));
}
D3DXVECTOR3* WINAPI D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  // Only the upper 3x3 part is used. To keep surface normals perpendicular under uneven scale,
  // pass the inverse transpose of the matrix.
  return Store(out, D3DXVECTOR3(v->x * m->_11 + v->y * m->_21 + v->z * m->_31,
                                v->x * m->_12 + v->y * m->_22 + v->z * m->_32,
                                v->x * m->_13 + v->y * m->_23 + v->z * m->_33));
}

namespace {

// world * view * projection, null matrices skipped.
D3DXMATRIX Combined(const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world) {
  D3DXMATRIX m;
  // Starting from the identity lets any matrix be absent; with all three null the vector passes
  // through unchanged.
  D3DXMatrixIdentity(&m);
  // Vectors are rows, so the matrix multiplied in first acts first: world, then view, then
  // projection.
  if (world) D3DXMatrixMultiply(&m, &m, world);
  if (view) D3DXMatrixMultiply(&m, &m, view);
  if (projection) D3DXMatrixMultiply(&m, &m, projection);
  return m;
}

}  // namespace

D3DXVECTOR3* WINAPI D3DXVec3Project(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* viewport,
                                    const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world) {
  const D3DXMATRIX m = Combined(projection, view, world);
  D3DXVECTOR3 p;
  D3DXVec3TransformCoord(&p, v, &m);
  if (viewport) {
    // After the divide, visible x and y lie in -1..1 and are mapped to pixels. In a 640 x 480
    // viewport at the origin, (0.5, 0.5) lands on (480, 120); y is flipped because screen rows
    // count downwards.
    p.x = static_cast<float>(viewport->X) + static_cast<float>(viewport->Width) * (1.0f + p.x) * 0.5f;
    p.y = static_cast<float>(viewport->Y) + static_cast<float>(viewport->Height) * (1.0f - p.y) * 0.5f;
    // Depth 0..1 is spread over the viewport's MinZ..MaxZ.
    p.z = viewport->MinZ + p.z * (viewport->MaxZ - viewport->MinZ);
  }
  return Store(out, p);
}

D3DXVECTOR3* WINAPI D3DXVec3Unproject(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* viewport,
                                      const D3DXMATRIX* projection, const D3DXMATRIX* view,
                                      const D3DXMATRIX* world) {
  D3DXMATRIX m = Combined(projection, view, world);
  // A combined matrix that flattens space cannot be undone; the caller gets null and out keeps its
  // old value.
  if (!D3DXMatrixInverse(&m, nullptr, &m)) return nullptr;
  D3DXVECTOR3 p = *v;
  if (viewport) {
    // The viewport step of D3DXVec3Project is undone before the matrix, the reverse of the order
    // there: (480, 120) in 640 x 480 goes back to (0.5, 0.5). The viewport needs a non-zero width
    // and height, and MaxZ must differ from MinZ.
    p.x = 2.0f * (p.x - static_cast<float>(viewport->X)) / static_cast<float>(viewport->Width) - 1.0f;
    p.y = 1.0f - 2.0f * (p.y - static_cast<float>(viewport->Y)) / static_cast<float>(viewport->Height);
    p.z = (p.z - viewport->MinZ) / (viewport->MaxZ - viewport->MinZ);
  }
  // The inverse matrix also yields a w other than 1 under perspective, so the dividing form is
  // needed here as well.
  D3DXVec3TransformCoord(&p, &p, &m);
  return Store(out, p);
}

// ---------------------------------------------------------------------------
// 4-vectors
// ---------------------------------------------------------------------------
FLOAT WINAPI D3DXVec4Length(const D3DXVECTOR4* v) { return std::sqrt(D3DXVec4LengthSq(v)); }
FLOAT WINAPI D3DXVec4LengthSq(const D3DXVECTOR4* v) { return D3DXVec4Dot(v, v); }
FLOAT WINAPI D3DXVec4Dot(const D3DXVECTOR4* a, const D3DXVECTOR4* b) {
  // w is weighted like the other components, so lengths built on this are four-dimensional.
  return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}
D3DXVECTOR4* WINAPI D3DXVec4Add(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b) {
  return Store(out, D3DXVECTOR4(a->x + b->x, a->y + b->y, a->z + b->z, a->w + b->w));
}
D3DXVECTOR4* WINAPI D3DXVec4Subtract(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b) {
  return Store(out, D3DXVECTOR4(a->x - b->x, a->y - b->y, a->z - b->z, a->w - b->w));
}
D3DXVECTOR4* WINAPI D3DXVec4Minimize(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b) {
  return Store(out, D3DXVECTOR4(std::min(a->x, b->x), std::min(a->y, b->y), std::min(a->z, b->z),
                                std::min(a->w, b->w)));
}
D3DXVECTOR4* WINAPI D3DXVec4Maximize(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b) {
  return Store(out, D3DXVECTOR4(std::max(a->x, b->x), std::max(a->y, b->y), std::max(a->z, b->z),
                                std::max(a->w, b->w)));
}
D3DXVECTOR4* WINAPI D3DXVec4Scale(D3DXVECTOR4* out, const D3DXVECTOR4* v, FLOAT s) {
  return Store(out, D3DXVECTOR4(v->x * s, v->y * s, v->z * s, v->w * s));
}
D3DXVECTOR4* WINAPI D3DXVec4Lerp(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b, FLOAT s) {
  return Store(out, D3DXVECTOR4(a->x + s * (b->x - a->x), a->y + s * (b->y - a->y), a->z + s * (b->z - a->z),
                                a->w + s * (b->w - a->w)));
}
D3DXVECTOR4* WINAPI D3DXVec4Normalize(D3DXVECTOR4* out, const D3DXVECTOR4* v) {
  const float lengthSq = D3DXVec4LengthSq(v);
  if (!(lengthSq > kSmallestNormal)) return Store(out, D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f));
  const float inverse = 1.0f / std::sqrt(lengthSq);
  // This scales to unit length over all four components; it does not divide by w to make a
  // position.
  return Store(out, D3DXVECTOR4(v->x * inverse, v->y * inverse, v->z * inverse, v->w * inverse));
}
D3DXVECTOR4* WINAPI D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m) {
  // A row vector times the matrix: each result component uses one column. The translation in row 4
  // is multiplied by v->w, so w = 1 moves a point and w = 0 leaves a direction in place. The 2-
  // and 3-vector transforms that return a 4-vector end here.
  return Store(out, D3DXVECTOR4(v->x * m->_11 + v->y * m->_21 + v->z * m->_31 + v->w * m->_41,
                                v->x * m->_12 + v->y * m->_22 + v->z * m->_32 + v->w * m->_42,
                                v->x * m->_13 + v->y * m->_23 + v->z * m->_33 + v->w * m->_43,
                                v->x * m->_14 + v->y * m->_24 + v->z * m->_34 + v->w * m->_44));
}
