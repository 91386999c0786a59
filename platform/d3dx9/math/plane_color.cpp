// Planes and colours.
#include <d3dx9math.h>

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// Planes
// ---------------------------------------------------------------------------
FLOAT WINAPI D3DXPlaneDot(const D3DXPLANE* p, const D3DXVECTOR4* v) {
  return p->a * v->x + p->b * v->y + p->c * v->z + p->d * v->w;
}
FLOAT WINAPI D3DXPlaneDotCoord(const D3DXPLANE* p, const D3DXVECTOR3* v) {
  // The point is taken with w = 1, so d counts in full. With a unit normal the result is the
  // signed distance to the plane: (0, 0, 1, -5) and the point (0, 0, 7) give 2.
  return p->a * v->x + p->b * v->y + p->c * v->z + p->d;
}
FLOAT WINAPI D3DXPlaneDotNormal(const D3DXPLANE* p, const D3DXVECTOR3* v) {
  // A direction has w = 0, so d plays no part and the result does not depend on where the plane
  // lies.
  return p->a * v->x + p->b * v->y + p->c * v->z;
}

D3DXPLANE* WINAPI D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal) {
  *out = D3DXPLANE(normal->x, normal->y, normal->z, -D3DXVec3Dot(point, normal));
  return out;
}

D3DXPLANE* WINAPI D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2,
                                      const D3DXVECTOR3* v3) {
  // The normal is edge1 x edge2, so the order of the points picks the side it faces: (0,0,0),
  // (1,0,0), (0,1,0) give +z, and swapping the last two gives -z. Points on one line have a zero
  // cross product, which D3DXVec3Normalize keeps at zero, so the plane comes out all zero.
  const D3DXVECTOR3 point = *v1, edge1 = *v2 - *v1, edge2 = *v3 - *v1;
  D3DXVECTOR3 normal;
  D3DXVec3Cross(&normal, &edge1, &edge2);
  D3DXVec3Normalize(&normal, &normal);
  return D3DXPlaneFromPointNormal(out, &point, &normal);
}

D3DXPLANE* WINAPI D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p) {
  // The length is that of the normal alone, but d is divided by it too, so the plane stays where
  // it was: (0, 0, 2, -10) becomes (0, 0, 1, -5).
  const float length = std::sqrt(p->a * p->a + p->b * p->b + p->c * p->c);
  *out = length > 0.0f ? *p / length : D3DXPLANE(0, 0, 0, 0);
  return out;
}

D3DXVECTOR3* WINAPI D3DXPlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* v1,
                                           const D3DXVECTOR3* v2) {
  const D3DXVECTOR3 start = *v1, direction = *v2 - *v1;
  const float along = D3DXPlaneDotNormal(p, &direction);
  // The line runs parallel to the plane or lies in it; out is left untouched.
  if (along == 0.0f) return nullptr;
  // t is not limited to 0..1, so the hit may lie outside the two points. Plane (0, 0, 1, -5) with
  // z running from 1 to 3 gives t = 4 / 2 = 2 and z = 5.
  const float t = -D3DXPlaneDotCoord(p, &start) / along;
  *out = start + direction * t;
  return out;
}

// ---------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------
D3DXCOLOR::D3DXCOLOR(DWORD argb)
    : r(static_cast<float>((argb >> 16) & 0xFF) / 255.0f),
      g(static_cast<float>((argb >> 8) & 0xFF) / 255.0f),
      b(static_cast<float>(argb & 0xFF) / 255.0f),
      a(static_cast<float>((argb >> 24) & 0xFF) / 255.0f) {}

namespace {

DWORD Channel(float value) {
  const float clamped = std::clamp(value, 0.0f, 1.0f);  // NaN compares false: becomes 0 below
  // Adding 0.5 before the cast rounds to the nearest step: 0.5 gives 128, and a byte divided by
  // 255 comes back as the same byte.
  return clamped >= 0.0f ? static_cast<DWORD>(clamped * 255.0f + 0.5f) : 0;
}

D3DXCOLOR* Store(D3DXCOLOR* out, const D3DXCOLOR& value) {
  *out = value;
  return out;
}

}  // namespace

D3DXCOLOR::operator DWORD() const {
  return (Channel(a) << 24) | (Channel(r) << 16) | (Channel(g) << 8) | Channel(b);
}

D3DXCOLOR* WINAPI D3DXColorAdd(D3DXCOLOR* out, const D3DXCOLOR* c1, const D3DXCOLOR* c2) {
  // Sums are not clamped, so channels may leave 0..1 until the conversion to DWORD limits them.
  return Store(out, *c1 + *c2);
}
D3DXCOLOR* WINAPI D3DXColorSubtract(D3DXCOLOR* out, const D3DXCOLOR* c1, const D3DXCOLOR* c2) {
  return Store(out, *c1 - *c2);
}
D3DXCOLOR* WINAPI D3DXColorScale(D3DXCOLOR* out, const D3DXCOLOR* c, FLOAT s) { return Store(out, *c * s); }
D3DXCOLOR* WINAPI D3DXColorModulate(D3DXCOLOR* out, const D3DXCOLOR* c1, const D3DXCOLOR* c2) {
  return Store(out, D3DXCOLOR(c1->r * c2->r, c1->g * c2->g, c1->b * c2->b, c1->a * c2->a));
}
D3DXCOLOR* WINAPI D3DXColorLerp(D3DXCOLOR* out, const D3DXCOLOR* c1, const D3DXCOLOR* c2, FLOAT s) {
  return Store(out, *c1 + (*c2 - *c1) * s);
}
D3DXCOLOR* WINAPI D3DXColorNegative(D3DXCOLOR* out, const D3DXCOLOR* c) {
  // Alpha is carried over, not inverted.
  return Store(out, D3DXCOLOR(1.0f - c->r, 1.0f - c->g, 1.0f - c->b, c->a));
}
