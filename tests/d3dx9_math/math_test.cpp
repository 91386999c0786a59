// Math against values worked out by hand or from first principles (not by
// the formulas under test), aliasing of outputs with inputs, and the
// degenerate cases the callers meet.
#include <d3dx9math.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Calls the D3DX math functions on small inputs and compares what comes back with literal numbers.
// Table-driven tests copy each function's returned matrix into a row of cases, then check the rows
// in a loop with a label that names the failing one. Matrices and vectors go through two
// comparison helpers, and geometric checks first send a point through the matrix, so a failure
// reads as a point in the wrong place. The tests share constants and helpers but no mutable state,
// so they can run in any order.
constexpr float kTolerance = 1e-5f;

// Uses EXPECT rather than ASSERT, so one run reports each wrong element with its row and column. A
// NaN element fails too, because its difference from the expected value is never within the
// tolerance.
void ExpectMatrix(const D3DXMATRIX& actual, const D3DXMATRIX& expected, const std::string& what) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(actual.m[r][c], expected.m[r][c], 1e-4f) << what << " at [" << r << "][" << c << "]";
}

// The tolerance is absolute and wider than kTolerance: it has to absorb the rounding of a whole
// transform, not of one scalar.
void ExpectVector(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// Takes p as a row vector with w = 1 and divides by the resulting w. Translations therefore count,
// which makes this helper right for positions and wrong for directions.
D3DXVECTOR3 Point(const D3DXVECTOR3& p, const D3DXMATRIX& m) {
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &p, &m);
  return out;
}

// Pi / 2 rounded to a float, so its cosine is about -4e-8 and not 0. Points turned by it must be
// compared with a tolerance, not exactly.
const float kHalfPi = 1.5707963f;

TEST(D3DXMathTest, MatricesMatchTheirPublishedLayouts) {
  // One scratch matrix serves the whole table. Each call returns the address of m, and
  // dereferencing it copies the result into the row before the next row overwrites m; brace
  // initialisers run left to right.
  D3DXMATRIX m;
  // At 0.3 radians the cosine (0.955) and the sine (0.296) are different and nonzero, so a swapped
  // pair or a wrong sign shows up.
  const float c = std::cos(0.3f), s = std::sin(0.3f);
  // The projection rows work out by hand. For width 4, height 2, near 1 and far 3, the perspective
  // scales are 2*1/4 = 0.5 and 2*1/2 = 1, with depth terms 3/(3-1) = 1.5 and -1*3/(3-1) = -1.5.
  // The orthographic scales are 2/4 and 2/2, with depth 1/(3-1) = 0.5. The field-of-view row has
  // cot(pi/8) = 2.4142 for y, and half of that for x because the aspect ratio is 2.
  struct Case {
    const char* what;
    // Held by value. A pointer would leave each row looking at the last matrix written to m.
    D3DXMATRIX actual;
    D3DXMATRIX expected;
  } cases[] = {
      {"identity", *D3DXMatrixIdentity(&m), D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)},
      {"translation", *D3DXMatrixTranslation(&m, 2, 3, 4), D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 3, 4, 1)},
      {"scaling", *D3DXMatrixScaling(&m, 2, 3, 4), D3DXMATRIX(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1)},
      {"rotation x", *D3DXMatrixRotationX(&m, 0.3f), D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1)},
      {"rotation y", *D3DXMatrixRotationY(&m, 0.3f), D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1)},
      {"rotation z", *D3DXMatrixRotationZ(&m, 0.3f), D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)},
      {"perspective fov lh (the demo's)", *D3DXMatrixPerspectiveFovLH(&m, D3DX_PI / 4, 2.0f, 1.0f, 100.0f),
       D3DXMATRIX(1.2071068f, 0, 0, 0, 0, 2.4142136f, 0, 0, 0, 0, 100.0f / 99, 1, 0, 0, -100.0f / 99, 0)},
      {"perspective fov rh", *D3DXMatrixPerspectiveFovRH(&m, D3DX_PI / 2, 1.0f, 1.0f, 3.0f),
       D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.5f, -1, 0, 0, -1.5f, 0)},
      {"perspective lh", *D3DXMatrixPerspectiveLH(&m, 4, 2, 1, 3),
       D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.5f, 1, 0, 0, -1.5f, 0)},
      {"perspective rh", *D3DXMatrixPerspectiveRH(&m, 4, 2, 1, 3),
       D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.5f, -1, 0, 0, -1.5f, 0)},
      {"ortho lh", *D3DXMatrixOrthoLH(&m, 4, 2, 1, 3),
       D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 0, 0, 0, -0.5f, 1)},
      {"ortho rh", *D3DXMatrixOrthoRH(&m, 4, 2, 1, 3),
       D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.5f, 0, 0, 0, -0.5f, 1)},
      {"ortho off-centre lh", *D3DXMatrixOrthoOffCenterLH(&m, 0, 4, 0, 2, 1, 3),
       D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 0, -1, -1, -0.5f, 1)},
      {"ortho off-centre rh", *D3DXMatrixOrthoOffCenterRH(&m, 0, 4, 0, 2, 1, 3),
       D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.5f, 0, -1, -1, -0.5f, 1)},
  };
  for (const Case& k : cases) ExpectMatrix(k.actual, k.expected, k.what);
}

TEST(D3DXMathTest, RotationsTurnPointsTheLeftHandedWay) {
  D3DXMATRIX m;
  const D3DXVECTOR3 axis(0, 0, 2);  // not unit: the function normalises
  // Scratch for the quaternion row: the inner call fills q and returns its address, which feeds
  // the matrix conversion.
  D3DXQUATERNION q;
  // The rows for z, for the axis and for the quaternion expect the same quarter turn, so three
  // routes to one rotation are held to one answer.
  struct Case {
    const char* what;
    D3DXMATRIX matrix;
    D3DXVECTOR3 in, out;
  } cases[] = {
      // Looking from +x towards the origin, +y turns towards +z.
      {"x", *D3DXMatrixRotationX(&m, kHalfPi), {0, 1, 0}, {0, 0, 1}},
      {"y", *D3DXMatrixRotationY(&m, kHalfPi), {0, 0, 1}, {1, 0, 0}},
      {"z", *D3DXMatrixRotationZ(&m, kHalfPi), {1, 0, 0}, {0, 1, 0}},
      {"axis z", *D3DXMatrixRotationAxis(&m, &axis, kHalfPi), {1, 0, 0}, {0, 1, 0}},
      {"quaternion about z",
       *D3DXMatrixRotationQuaternion(&m, D3DXQuaternionRotationAxis(&q, &axis, kHalfPi)), {1, 0, 0}, {0, 1, 0}},
      // Roll first, then pitch, then yaw: x -> y (roll) -> z (pitch) -> x (yaw);
      // y -> -x (roll) -> -x (pitch) -> z (yaw).
      {"yaw pitch roll", *D3DXMatrixRotationYawPitchRoll(&m, kHalfPi, kHalfPi, kHalfPi), {1, 0, 0}, {1, 0, 0}},
      {"yaw pitch roll (y)", *D3DXMatrixRotationYawPitchRoll(&m, kHalfPi, kHalfPi, kHalfPi), {0, 1, 0}, {0, 0, 1}},
  };
  for (const Case& k : cases) ExpectVector(Point(k.in, k.matrix), k.out, k.what);
}

TEST(D3DXMathTest, ProductsApplyTheLeftMatrixFirst) {
  D3DXMATRIX rotate, move, both;
  D3DXMatrixRotationZ(&rotate, kHalfPi);
  D3DXMatrixTranslation(&move, 10, 0, 0);
  D3DXMatrixMultiply(&both, &rotate, &move);
  // The point turns from (1,0,0) to (0,1,0) and then moves by 10 to (10,1,0). In the opposite
  // order, below, it moves to (11,0,0) first and the turn carries it to (0,11,0).
  ExpectVector(Point({1, 0, 0}, both), {10, 1, 0}, "rotate then move");
  ExpectVector(Point({1, 0, 0}, move * rotate), {0, 11, 0}, "operator*: move then rotate");

  D3DXMATRIX transposed;
  // Gives the transpose of rotate * move, so the translation leaves the fourth row for the fourth
  // column: the 10 is found in _14 and _41 holds 0.
  D3DXMatrixMultiplyTranspose(&transposed, &rotate, &move);
  EXPECT_EQ(transposed._41, 0.0f);
  EXPECT_EQ(transposed._14, 10.0f);

  // Output aliasing either input.
  D3DXMATRIX a = rotate;
  // Each element of the product needs a full row and column of the inputs. Writing results
  // straight into an output that is also an input would spoil elements still to be read.
  D3DXMatrixMultiply(&a, &a, &move);
  ExpectMatrix(a, both, "out aliases the first input");
  D3DXMATRIX b = move;
  D3DXMatrixMultiply(&b, &rotate, &b);
  ExpectMatrix(b, both, "out aliases the second input");
  D3DXMATRIX c = both;
  // Swapping in place needs both values of a pair before either is written. Here _41 is 10 and _14
  // is 0, so a one-way copy would leave them equal.
  D3DXMatrixTranspose(&c, &c);
  EXPECT_EQ(c._14, both._41);
  EXPECT_EQ(c._41, both._14);
}

TEST(D3DXMathTest, InverseUndoesAndReportsTheDeterminant) {
  const D3DXMATRIX m(2, 0, 1, 0, 1, 3, 0, 0, 0, 1, 4, 0, 5, 6, 7, 1);
  // det of the upper 3x3 by the rule of Sarrus: 2*3*4 + 0*0*0 + 1*1*1 - 1*3*0 - 0*1*4 - 2*0*1 = 25.
  EXPECT_NEAR(D3DXMatrixDeterminant(&m), 25.0f, kTolerance);
  D3DXMATRIX inverse;
  float det = 0;
  // Success is reported by returning the output pointer, failure by returning null.
  ASSERT_EQ(D3DXMatrixInverse(&inverse, &det, &m), &inverse);
  EXPECT_NEAR(det, 25.0f, kTolerance);
  D3DXMATRIX identity;
  // The nested call also fills identity, which the next check and the end of the test depend on.
  ExpectMatrix(m * inverse, *D3DXMatrixIdentity(&identity), "M * inverse");
  ExpectMatrix(inverse * m, identity, "inverse * M");

  D3DXMATRIX inPlace = m;
  // The determinant pointer is optional, and the output may be the input itself.
  ASSERT_EQ(D3DXMatrixInverse(&inPlace, nullptr, &inPlace), &inPlace);
  ExpectMatrix(inPlace, inverse, "in place");

  // The second row is twice the first, so the determinant is exactly zero.
  const D3DXMATRIX singular(1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 1, 1, 1, 1);
  // The nines in the last row are markers: even a partial write by the failing call would change
  // this matrix.
  D3DXMATRIX untouched(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 9, 9, 9, 1);
  const D3DXMATRIX before = untouched;
  // A nonzero start value proves that the zero determinant is written even though the inverse
  // fails.
  det = 7;
  EXPECT_EQ(D3DXMatrixInverse(&untouched, &det, &singular), nullptr);
  EXPECT_EQ(det, 0.0f);
  EXPECT_EQ(untouched, before) << "a failed inverse writes nothing";

  EXPECT_TRUE(D3DXMatrixIsIdentity(&identity));
  // An error of 1e-7 is enough for the identity test to say no: it compares exactly, with no
  // tolerance.
  identity._43 = 1e-7f;
  EXPECT_FALSE(D3DXMatrixIsIdentity(&identity));
}

// Dense matrices with every entry and the last column in play (none is
// affine), built as L * U from a unit lower and an upper triangle, so the
// determinant is the product of U's diagonal. A sign slip in a cofactor
// that only the last column reaches shows here, not on affine matrices.
TEST(D3DXMathTest, InverseOfDenseGeneralMatrices) {
  // The expected determinants come to -36, -1 and 3.75, so both signs and different sizes are
  // covered.
  struct Case {
    const char* what;
    D3DXMATRIX lower, upper;
    float determinant;
  } cases[] = {
      {"L1 * U1", D3DXMATRIX(1, 0, 0, 0, 2, 1, 0, 0, -1, 3, 1, 0, 0.5f, -2, 4, 1),
       D3DXMATRIX(2, 1, -1, 3, 0, -3, 2, 1, 0, 0, 1.5f, -2, 0, 0, 0, 4), 2 * -3 * 1.5f * 4},
      {"L2 * U2", D3DXMATRIX(1, 0, 0, 0, -0.5f, 1, 0, 0, 0.25f, 2, 1, 0, 3, -1, 0.5f, 1),
       D3DXMATRIX(1, 2, 3, 4, 0, 1, -1, 2, 0, 0, -2, 1, 0, 0, 0, 0.5f), 1 * 1 * -2 * 0.5f},
      {"L3 * U3", D3DXMATRIX(1, 0, 0, 0, 0.3f, 1, 0, 0, -0.7f, 0.2f, 1, 0, 0.9f, -0.4f, 0.6f, 1),
       D3DXMATRIX(-1.5f, 0.5f, 2, -1, 0, 2.5f, -0.5f, 1.5f, 0, 0, 0.8f, 0.3f, 0, 0, 0, -1.25f),
       -1.5f * 2.5f * 0.8f * -1.25f},
  };
  for (const Case& c : cases) {
    D3DXMATRIX m;
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) {
        // Summing in double rounds each entry of m to float once, at the end. Rounding at each
        // step would move m away from the matrix whose determinant is known.
        double sum = 0;
        for (int j = 0; j < 4; ++j) sum += double(c.lower.m[r][j]) * double(c.upper.m[j][k]);
        m.m[r][k] = float(sum);
      }
    // The tolerance scales with the determinant: 0.0036 for -36, but 0.0001 for -1.
    EXPECT_NEAR(D3DXMatrixDeterminant(&m), c.determinant, 1e-4f * std::fabs(c.determinant)) << c.what;
    D3DXMATRIX inverse;
    float det = 0;
    // ASSERT, because a failed inverse writes nothing and the products below would then use a
    // matrix without values.
    ASSERT_EQ(D3DXMatrixInverse(&inverse, &det, &m), &inverse) << c.what;
    EXPECT_NEAR(det, c.determinant, 1e-4f * std::fabs(c.determinant)) << c.what;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    ExpectMatrix(m * inverse, identity, std::string(c.what) + ", M * inverse");
    ExpectMatrix(inverse * m, identity, std::string(c.what) + ", inverse * M");
  }
}

TEST(D3DXMathTest, LookAtBuildsTheCameraBasis) {
  const D3DXVECTOR3 eye(0, 0, -5), at(0, 0, 0), up(0, 1, 0);
  D3DXMATRIX view;
  // The last row holds minus the eye's position along each camera axis, so an eye at z = -5 gives
  // +5 and the origin lands 5 units ahead.
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  ExpectMatrix(view, D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1), "the demo's camera");

  // A camera on +x looking at the origin: the target lies straight ahead.
  const D3DXVECTOR3 side(3, 0, 0);
  // Forward is (-1,0,0), and up cross forward gives (0,0,1) as the right-hand axis. The target is
  // 3 units ahead, and a point at world z = 1 appears at x = 1.
  D3DXMatrixLookAtLH(&view, &side, &at, &up);
  ExpectVector(Point({0, 0, 0}, view), {0, 0, 3}, "left-handed: ahead is +z");
  ExpectVector(Point({0, 0, 1}, view), {1, 0, 3}, "world +z is on the right");
  D3DXMatrixLookAtRH(&view, &side, &at, &up);
  ExpectVector(Point({0, 0, 0}, view), {0, 0, -3}, "right-handed: ahead is -z");

  // eye = target: the forward vector normalises to zero; the matrix is
  // degenerate but finite.
  D3DXMatrixLookAtLH(&view, &at, &at, &up);
  // Dividing by the zero length of the forward vector would fill the matrix with NaN. A zero
  // forward vector instead makes both cross products zero, which leaves just the 1 in the corner.
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(view.m[i / 4][i % 4]));
  ExpectMatrix(view, D3DXMATRIX(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1), "eye = target");
}

TEST(D3DXMathTest, VectorFunctionsAndAliasing) {
  D3DXVECTOR3 a(1, 2, 3), b(4, 5, 6), r;
  ExpectVector(*D3DXVec3Add(&r, &a, &b), {5, 7, 9}, "add");
  ExpectVector(*D3DXVec3Subtract(&r, &a, &b), {-3, -3, -3}, "subtract");
  ExpectVector(*D3DXVec3Scale(&r, &a, 2), {2, 4, 6}, "scale");
  ExpectVector(*D3DXVec3Lerp(&r, &a, &b, 0.5f), {2.5f, 3.5f, 4.5f}, "lerp");
  const D3DXVECTOR3 other(3, 1, 9);
  // The second vector is larger in x and z but smaller in y, so picking a whole vector instead of
  // choosing per component would fail.
  ExpectVector(*D3DXVec3Minimize(&r, &a, &other), {1, 1, 3}, "minimize");
  ExpectVector(*D3DXVec3Maximize(&r, &a, &other), {3, 2, 9}, "maximize");
  // 4 + 10 + 18 = 32 and 1 + 4 + 9 = 14 are exact in float, so these two compare for equality.
  EXPECT_EQ(D3DXVec3Dot(&a, &b), 32.0f);
  EXPECT_EQ(D3DXVec3LengthSq(&a), 14.0f);
  EXPECT_NEAR(D3DXVec3Length(&a), std::sqrt(14.0f), kTolerance);
  ExpectVector(*D3DXVec3Cross(&r, &a, &b), {-3, 6, -3}, "cross");

  D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0);
  // The z component needs the old x.x. If the result's x of 0 were stored first, z would come out
  // as 0 instead of 1.
  D3DXVec3Cross(&x, &x, &y);
  ExpectVector(x, {0, 0, 1}, "cross into its first input");
  D3DXVECTOR3 p(0, 1, 0), q(0, 0, 1);
  // Here z needs the old q.x. With the new x of 1 already stored, z would become -1 instead of 0.
  D3DXVec3Cross(&q, &p, &q);
  ExpectVector(q, {1, 0, 0}, "cross into its second input");

  D3DXVECTOR3 n(3, 0, 4);
  D3DXVec3Normalize(&n, &n);
  ExpectVector(n, {0.6f, 0, 0.8f}, "normalize in place");
  // Squared length 2^-126 exactly: no direction, the zero vector.
  const float tiny = std::sqrt(1.17549435e-38f);
  D3DXVECTOR3 small(tiny, 0, 0);
  D3DXVec3Normalize(&small, &small);
  EXPECT_EQ(small, D3DXVECTOR3(0, 0, 0));
  // Doubling the length gives a squared length of 2^-124, above the cut-off, so this vector does
  // get a direction.
  D3DXVECTOR3 bigger(tiny * 2, 0, 0);
  D3DXVec3Normalize(&bigger, &bigger);
  EXPECT_NEAR(bigger.x, 1.0f, kTolerance);

  D3DXVECTOR2 u(3, 4), w;
  EXPECT_EQ(D3DXVec2Length(&u), 5.0f);
  const D3DXVECTOR2 xAxis(1, 0);
  // 3*0 - 4*1 = -4; the sign is negative because the x axis lies clockwise from u.
  EXPECT_EQ(D3DXVec2CCW(&u, &xAxis), -4.0f);
  D3DXVec2Normalize(&w, &u);
  EXPECT_NEAR(w.x, 0.6f, kTolerance);
  D3DXVECTOR4 v4(1, 2, 2, 4), n4;
  EXPECT_EQ(D3DXVec4Length(&v4), 5.0f);
  D3DXVec4Normalize(&n4, &v4);
  EXPECT_NEAR(n4.w, 0.8f, kTolerance);
}

TEST(D3DXMathTest, TransformsTreatWAsTheyShould) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, 1, 2, 3);
  m._44 = 2;  // so that TransformCoord's division shows
  D3DXVECTOR3 p(1, 1, 1), r;
  D3DXVECTOR4 r4;
  // The point counts as w = 1, giving (1+1, 1+2, 1+3) and w = 2. TransformCoord then divides by
  // that 2, and TransformNormal takes w as 0.
  D3DXVec3Transform(&r4, &p, &m);
  EXPECT_EQ(r4, D3DXVECTOR4(2, 3, 4, 2));
  ExpectVector(*D3DXVec3TransformCoord(&r, &p, &m), {1, 1.5f, 2}, "coord");
  ExpectVector(*D3DXVec3TransformNormal(&r, &p, &m), {1, 1, 1}, "normal ignores the translation");
  D3DXVECTOR4 direction(1, 1, 1, 0), point(1, 1, 1, 1);
  D3DXVec4Transform(&direction, &direction, &m);
  EXPECT_EQ(direction, D3DXVECTOR4(1, 1, 1, 0)) << "w = 0: no translation";
  D3DXVec4Transform(&point, &point, &m);
  EXPECT_EQ(point, D3DXVECTOR4(2, 3, 4, 2)) << "w = 1: a point, in place";
  D3DXVECTOR2 p2(1, 1);
  D3DXVec2TransformCoord(&p2, &p2, &m);
  EXPECT_EQ(p2, D3DXVECTOR2(1, 1.5f));
}

TEST(D3DXMathTest, ProjectAndUnprojectAreInverse) {
  const D3DVIEWPORT9 viewport{10, 20, 640, 480, 0.0f, 1.0f};
  D3DXMATRIX projection, view, world;
  D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4, 640.0f / 480.0f, 1.0f, 100.0f);
  const D3DXVECTOR3 eye(0, 0, -5), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixIdentity(&world);

  // The origin lies on the camera's axis, so it lands in the middle of the viewport: 10 + 640/2 =
  // 330 and 20 + 480/2 = 260.
  D3DXVECTOR3 centre(0, 0, 0), screen;
  D3DXVec3Project(&screen, &centre, &viewport, &projection, &view, &world);
  EXPECT_NEAR(screen.x, 330.0f, 1e-3f);
  EXPECT_NEAR(screen.y, 260.0f, 1e-3f);
  // z of a point 5 ahead: (zf/(zf-zn)) - zn*zf/((zf-zn)*5).
  EXPECT_NEAR(screen.z, 100.0f / 99 - 20.0f / 99, 1e-5f);

  const D3DXVECTOR3 corner(1, 1, 1);
  // A null world matrix stands for the identity. The way back must be given the same matrices and
  // viewport, or it does not return to the corner.
  D3DXVec3Project(&screen, &corner, &viewport, &projection, &view, nullptr);
  D3DXVECTOR3 back = screen;
  ASSERT_NE(D3DXVec3Unproject(&back, &back, &viewport, &projection, &view, nullptr), nullptr);
  ExpectVector(back, corner, "unproject in place");
}

TEST(D3DXMathTest, QuaternionsAgreeWithMatrices) {
  const D3DXVECTOR3 yAxis(0, 1, 0), zAxis(0, 0, 1);
  D3DXQUATERNION aboutZ, aboutY, both, fromMatrix;
  D3DXQuaternionRotationAxis(&aboutZ, &zAxis, kHalfPi);
  D3DXQuaternionRotationAxis(&aboutY, &yAxis, kHalfPi);
  // The product turns about z first and then about y, the same order as rz * ry below.
  D3DXQuaternionMultiply(&both, &aboutZ, &aboutY);

  D3DXMATRIX rz, ry, fromQuaternion;
  D3DXMatrixRotationZ(&rz, kHalfPi);
  D3DXMatrixRotationY(&ry, kHalfPi);
  D3DXMatrixRotationQuaternion(&fromQuaternion, &both);
  ExpectMatrix(fromQuaternion, rz * ry, "Q1 * Q2 matches M1 * M2");

  // The trace of the rotation part is about 2.8 at 0.4 but about -0.6 at 2.0 and 3.1. The larger
  // angles therefore reach the case where w is not the dominant component and cannot simply be
  // divided by.
  for (float angle : {0.4f, 2.0f, 3.1f}) {
    D3DXMATRIX m;
    D3DXMatrixRotationYawPitchRoll(&m, angle, -angle / 2, angle / 3);
    D3DXQuaternionRotationMatrix(&fromMatrix, &m);
    D3DXMATRIX again;
    D3DXMatrixRotationQuaternion(&again, &fromMatrix);
    ExpectMatrix(again, m, "matrix -> quaternion -> matrix at " + std::to_string(angle));
    D3DXQUATERNION ypr;
    D3DXQuaternionRotationYawPitchRoll(&ypr, angle, -angle / 2, angle / 3);
    // q and -q are the same rotation, so the two quaternions may differ in sign; the absolute
    // value of their dot product is 1 either way.
    EXPECT_NEAR(std::fabs(D3DXQuaternionDot(&ypr, &fromMatrix)), 1.0f, 1e-5f);
  }

  D3DXQUATERNION inverse, product;
  D3DXQuaternionInverse(&inverse, &both);
  D3DXQuaternionMultiply(&product, &both, &inverse);
  EXPECT_NEAR(product.w, 1.0f, kTolerance);
  D3DXQUATERNION identity, half;
  D3DXQuaternionIdentity(&identity);
  EXPECT_TRUE(D3DXQuaternionIsIdentity(&identity));
  // Halfway to a quarter turn is 45 degrees, and a quaternion stores half its angle. The expected
  // parts are thus the sine and cosine of 22.5 degrees, which is kHalfPi / 4.
  D3DXQuaternionSlerp(&half, &identity, &aboutZ, 0.5f);
  EXPECT_NEAR(half.z, std::sin(kHalfPi / 4), kTolerance);
  EXPECT_NEAR(half.w, std::cos(kHalfPi / 4), kTolerance);
  D3DXVECTOR3 axis;
  float angle = 0;
  D3DXQuaternionToAxisAngle(&aboutZ, &axis, &angle);
  EXPECT_NEAR(angle, kHalfPi, kTolerance);
}

TEST(D3DXMathTest, PlanesAndColours) {
  const D3DXVECTOR3 a(0, 0, 2), b(1, 0, 2), c(0, 1, 2);
  D3DXPLANE plane;
  // The normal is (b-a) cross (c-a) = (0,0,1), and d = -2 puts the plane at z = 2. The point at z
  // = 7 is then 7 - 2 = 5 in front of it.
  D3DXPlaneFromPoints(&plane, &a, &b, &c);
  EXPECT_EQ(plane, D3DXPLANE(0, 0, 1, -2));
  const D3DXVECTOR3 above(5, 5, 7);
  EXPECT_EQ(D3DXPlaneDotCoord(&plane, &above), 5.0f);
  D3DXPLANE scaled(0, 3, 4, 10);
  // The normal (0,3,4) has length 5 and d must shrink with it: 10/5 = 2. Scaling the normal alone
  // would move the plane.
  D3DXPlaneNormalize(&scaled, &scaled);
  EXPECT_NEAR(scaled.b, 0.6f, kTolerance);
  EXPECT_NEAR(scaled.d, 2.0f, kTolerance);
  D3DXVECTOR3 hit;
  const D3DXVECTOR3 from(1, 1, 0), to(1, 1, 4);
  ASSERT_NE(D3DXPlaneIntersectLine(&hit, &plane, &from, &to), nullptr);
  ExpectVector(hit, {1, 1, 2}, "line meets plane");
  // The line from a to this point runs inside the plane, at right angles to its normal, so there
  // is no single crossing point to return.
  const D3DXVECTOR3 along(2, 1, 2);
  EXPECT_EQ(D3DXPlaneIntersectLine(&hit, &plane, &a, &along), nullptr) << "parallel";

  const D3DXCOLOR colour(0xFF804020u);
  EXPECT_NEAR(colour.r, 128.0f / 255, kTolerance);
  EXPECT_EQ(static_cast<DWORD>(colour), 0xFF804020u);
  // Red clamps to 255 and green to 0, blue rounds 127.5 up to 128 (0x80), and a NaN alpha becomes
  // 0.
  EXPECT_EQ(static_cast<DWORD>(D3DXCOLOR(2.0f, -1.0f, 0.5f, NAN)), 0x00FF0080u) << "clamped, rounded";
  D3DXCOLOR out;
  const D3DXCOLOR half(0.5f, 0.5f, 0.5f, 0.5f);
  D3DXColorModulate(&out, &colour, &half);
  EXPECT_NEAR(out.a, 0.5f, kTolerance);
  // Negating flips red, green and blue but keeps alpha. Red was 128/255 * 0.5 = 64/255 after the
  // modulation.
  D3DXColorNegative(&out, &out);
  EXPECT_NEAR(out.a, 0.5f, kTolerance);
  EXPECT_NEAR(out.r, 1.0f - 64.0f / 255, kTolerance);
}

}  // namespace
