// What the demo should compute, written again here from the formulas and
// not taken from the demo: the three tables, the row-vector matrices of the
// camera, and the effect's reflectance model in closed form (pow and exp in
// place of the tables), with the constants that hlsl.fx states.
#pragma once

#include <algorithm>
#include <cmath>

namespace demo_reference {

constexpr double kPi = 3.14159265358979323846;

// --- Tables, as the fill functions write them (single-precision inputs) ----
inline float Diffuse(float u, float v) {
  const float a = 1.0f - float(std::pow(double(1.0f - u / 2.0f), 5.0));
  const float b = 1.0f - float(std::pow(double(1.0f - v / 2.0f), 5.0));
  return a * b;
}
inline float Gp(float u, float v) { return (1.0f - float(std::pow(double(u), 5.0)) / 2.0f) / (u * v + 1.0f / 256.0f); }
inline float Gs(float u, float v) {
  const float c = v - 0.5f;
  if (u > 255.0f / 256.0f) return float(std::exp(double(-12.5f * c * c)));
  return float(std::pow(double(u), double(25.0f * c * c / (1.0f - u * u))));
}
// Texel centre of column (or row) i.
inline float Centre(int i) { return (float(i) + 0.5f) / 256.0f; }

// --- Vectors and row-vector matrices ---------------------------------------
struct Vec3 {
  double x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
inline Vec3 Normalized(Vec3 a) {
  const double l = Length(a);
  return l > 1e-300 ? a * (1.0 / l) : Vec3{};
}

struct Mat4 {
  double m[4][4] = {};
};
inline Mat4 Identity() {
  Mat4 r;
  for (int i = 0; i < 4; ++i) r.m[i][i] = 1;
  return r;
}
inline Mat4 operator*(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
  return r;
}
inline Mat4 Transposed(const Mat4& a) {
  Mat4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = a.m[j][i];
  return r;
}
// p . M for a row vector (x, y, z, w).
inline void Transform(const double in[4], const Mat4& m, double out[4]) {
  for (int j = 0; j < 4; ++j) out[j] = in[0] * m.m[0][j] + in[1] * m.m[1][j] + in[2] * m.m[2][j] + in[3] * m.m[3][j];
}
inline Vec3 TransformDirection(Vec3 v, const Mat4& m) {
  const double in[4] = {v.x, v.y, v.z, 0};
  double out[4];
  Transform(in, m, out);
  return {out[0], out[1], out[2]};
}
inline Vec3 TransformPoint(Vec3 v, const Mat4& m) {
  const double in[4] = {v.x, v.y, v.z, 1};
  double out[4];
  Transform(in, m, out);
  return {out[0], out[1], out[2]};
}

// Left-handed rotations: rows [1 0 0; 0 c s; 0 -s c] and [c 0 -s; 0 1 0; s 0 c].
inline Mat4 RotationX(double a) {
  Mat4 r = Identity();
  r.m[1][1] = std::cos(a);
  r.m[1][2] = std::sin(a);
  r.m[2][1] = -std::sin(a);
  r.m[2][2] = std::cos(a);
  return r;
}
inline Mat4 RotationY(double a) {
  Mat4 r = Identity();
  r.m[0][0] = std::cos(a);
  r.m[0][2] = -std::sin(a);
  r.m[2][0] = std::sin(a);
  r.m[2][2] = std::cos(a);
  return r;
}
// Eye on the z axis looking at the origin, up +y: a translation by +distance.
inline Mat4 ViewFromDistance(double distance) {
  Mat4 r = Identity();
  r.m[3][2] = distance;
  return r;
}
inline Mat4 PerspectiveFovLH(double fovY, double aspect, double zn, double zf) {
  const double h = 1.0 / std::tan(fovY / 2), w = h / aspect;
  Mat4 r;
  r.m[0][0] = w;
  r.m[1][1] = h;
  r.m[2][2] = zf / (zf - zn);
  r.m[2][3] = 1;
  r.m[3][2] = -zn * zf / (zf - zn);
  return r;
}

// The demo's start position and light.
constexpr double kPitch = -0.41271535;
constexpr double kYaw = 1.5707964;
constexpr double kDistance = 2.5;
const Vec3 kLight{3, 3, -3};
// The ball of ball.x.
constexpr double kBallRadius = 0.5;

// --- The effect's model, in closed form --------------------------------------
// Constants as hlsl.fx states them.
constexpr double kNu = 100, kNv = 10, kRd = 1.0, kRs = 0.2, kLightColour = 3.0, kAmbient = 0.15;

struct Rgb {
  double r = 0, g = 0, b = 0;
};

// Colour (0..1, clamped) of a point with unit normal n at p (model space),
// material colour `col`, light direction towards the light `toLight`,
// camera at `camera`; the frame is tangent = n x up, binormal = n x tangent.
inline Rgb Shade(Vec3 n, Vec3 p, Vec3 toLight, Vec3 camera, Rgb col) {
  const Vec3 t = Normalized(Cross(n, Vec3{0, 1, 0}));
  const Vec3 b = Normalized(Cross(n, t));
  const Vec3 l = Normalized(toLight);
  const Vec3 v = Normalized(camera - p);
  const Vec3 h = Normalized(l + v);
  const double nl = Dot(n, l), nv = Dot(n, v), nh = Dot(n, h), hk = Dot(h, l);
  Rgb out{kAmbient * col.r, kAmbient * col.g, kAmbient * col.b};
  if (nl > 0) {
    const double diffuseTable = (1 - std::pow(1 - nl / 2, 5)) * (1 - std::pow(1 - std::max(nv, 0.0) / 2, 5));
    const double rhoD = 28 * kRd / (23 * kPi) * (1 - kRs) * diffuseTable;
    double ht = Dot(h, t), hb = Dot(h, b);
    if (Length(t) == 0) ht = hb = std::sqrt(std::max(0.0, 1 - nh * nh) / 2);
    const double lobe = nh <= 0 ? 0 : std::pow(nh, (kNu * ht * ht + kNv * hb * hb) / std::max(1e-12, 1 - nh * nh));
    const double fresnel = 1 - std::pow(hk, 5) / 2;
    const double gp = fresnel / (hk * std::max(nl, nv) + 1.0 / 256);
    const double rhoS = kRs * std::sqrt((kNu + 1) * (kNv + 1)) / (8 * kPi) * lobe * gp;
    out.r += kLightColour * nl * (col.r * rhoD + rhoS);
    out.g += kLightColour * nl * (col.g * rhoD + rhoS);
    out.b += kLightColour * nl * (col.b * rhoD + rhoS);
  }
  auto clamp01 = [](double x) { return std::clamp(x, 0.0, 1.0); };
  return {clamp01(out.r), clamp01(out.g), clamp01(out.b)};
}

}  // namespace demo_reference
