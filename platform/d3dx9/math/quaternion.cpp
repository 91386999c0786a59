// Quaternion functions. (x, y, z) is the vector part, w the scalar part;
// unit quaternions stand for rotations in the matrices' convention.
#include <d3dx9math.h>

#include <cmath>

namespace {

// The value is complete before out is written, so out may be one of the inputs.
D3DXQUATERNION* Store(D3DXQUATERNION* out, const D3DXQUATERNION& value) {
  *out = value;
  return out;
}

}  // namespace

D3DXQUATERNION& D3DXQUATERNION::operator*=(const D3DXQUATERNION& q) {
  // The rotation already held is applied first, then q. Passing this as both output and input
  // works because the multiply copies its operands.
  D3DXQuaternionMultiply(this, this, &q);
  return *this;
}

FLOAT WINAPI D3DXQuaternionLength(const D3DXQUATERNION* q) { return std::sqrt(D3DXQuaternionLengthSq(q)); }
FLOAT WINAPI D3DXQuaternionLengthSq(const D3DXQUATERNION* q) { return D3DXQuaternionDot(q, q); }
FLOAT WINAPI D3DXQuaternionDot(const D3DXQUATERNION* a, const D3DXQUATERNION* b) {
  return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

D3DXQUATERNION* WINAPI D3DXQuaternionIdentity(D3DXQUATERNION* out) {
  return Store(out, D3DXQUATERNION(0, 0, 0, 1));
}

BOOL WINAPI D3DXQuaternionIsIdentity(const D3DXQUATERNION* q) {
  // The comparison is exact: a value off by rounding fails, and so does (0, 0, 0, -1), although it
  // stands for the same rotation.
  return q->x == 0.0f && q->y == 0.0f && q->z == 0.0f && q->w == 1.0f;
}

D3DXQUATERNION* WINAPI D3DXQuaternionConjugate(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
  return Store(out, D3DXQUATERNION(-q->x, -q->y, -q->z, q->w));
}

D3DXQUATERNION* WINAPI D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* q1,
                                              const D3DXQUATERNION* q2) {
  // The operands are swapped so that rotations chain in the order they are passed, as matrices do:
  // q1 = (1, 0, 0, 0) and q2 = (0, 1, 0, 0) give (0, 0, -1, 0).
  const D3DXQUATERNION a = *q2, b = *q1;  // the product a b, b applied first
  return Store(out, D3DXQUATERNION(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                                   a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                                   a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                                   a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z));
}

D3DXQUATERNION* WINAPI D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
  const float length = D3DXQuaternionLength(q);
  // A zero quaternion stays zero and does not become the identity, so the result has unit length
  // only for non-zero input.
  if (length == 0.0f) return Store(out, D3DXQUATERNION(0, 0, 0, 0));
  return Store(out, *q / length);
}

D3DXQUATERNION* WINAPI D3DXQuaternionInverse(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
  const float lengthSq = D3DXQuaternionLengthSq(q);
  if (lengthSq == 0.0f) return Store(out, D3DXQUATERNION(0, 0, 0, 0));
  // The conjugate over the squared length also inverts quaternions that are not of unit length:
  // (0, 0, 0, 2) gives (0, 0, 0, 0.5). For unit input it equals the conjugate.
  return Store(out, D3DXQUATERNION(-q->x, -q->y, -q->z, q->w) / lengthSq);
}

D3DXQUATERNION* WINAPI D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, FLOAT angle) {
  D3DXVECTOR3 n;
  // The axis may have any length, since it is normalized here. A zero axis stays zero and leaves
  // only the w term, cos(angle / 2).
  D3DXVec3Normalize(&n, axis);
  // Half the angle is used because a quaternion acts twice in a rotation: a quarter turn about z
  // gives (0, 0, 0.7071, 0.7071).
  const float s = std::sin(angle / 2);
  return Store(out, D3DXQUATERNION(n.x * s, n.y * s, n.z * s, std::cos(angle / 2)));
}

D3DXQUATERNION* WINAPI D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m) {
  // The largest of w, x, y, z is found from the diagonal first, so the
  // division is by a value not near zero.
  const float trace = m->_11 + m->_22 + m->_33;
  D3DXQUATERNION q;
  if (trace > 0.0f) {
    // In each branch s is four times the chosen component, so s / 4 is that component and the sums
    // or differences of mirrored entries over s give the others. This holds for a pure rotation
    // only; scale in the matrix distorts the result.
    const float s = std::sqrt(trace + 1.0f) * 2;
    q = D3DXQUATERNION((m->_23 - m->_32) / s, (m->_31 - m->_13) / s, (m->_12 - m->_21) / s, s / 4);
  } else if (m->_11 >= m->_22 && m->_11 >= m->_33) {
    const float s = std::sqrt(1.0f + m->_11 - m->_22 - m->_33) * 2;
    q = D3DXQUATERNION(s / 4, (m->_12 + m->_21) / s, (m->_13 + m->_31) / s, (m->_23 - m->_32) / s);
  } else if (m->_22 >= m->_33) {
    const float s = std::sqrt(1.0f + m->_22 - m->_11 - m->_33) * 2;
    q = D3DXQUATERNION((m->_12 + m->_21) / s, s / 4, (m->_23 + m->_32) / s, (m->_31 - m->_13) / s);
  } else {
    // A half turn about z has the diagonal (-1, -1, 1) and ends here: s = 4, giving (0, 0, 1, 0).
    const float s = std::sqrt(1.0f + m->_33 - m->_11 - m->_22) * 2;
    q = D3DXQUATERNION((m->_13 + m->_31) / s, (m->_23 + m->_32) / s, s / 4, (m->_12 - m->_21) / s);
  }
  return Store(out, q);
}

D3DXQUATERNION* WINAPI D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, FLOAT yaw, FLOAT pitch,
                                                          FLOAT roll) {
  const D3DXVECTOR3 xAxis(1, 0, 0), yAxis(0, 1, 0), zAxis(0, 0, 1);
  D3DXQUATERNION z, x, y;
  D3DXQuaternionRotationAxis(&z, &zAxis, roll);
  D3DXQuaternionRotationAxis(&x, &xAxis, pitch);
  D3DXQuaternionRotationAxis(&y, &yAxis, yaw);
  // Roll is applied first, then pitch, then yaw; another order would give another rotation.
  D3DXQuaternionMultiply(&z, &z, &x);
  D3DXQuaternionMultiply(&z, &z, &y);
  return Store(out, z);
}

D3DXQUATERNION* WINAPI D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* q1,
                                           const D3DXQUATERNION* q2, FLOAT t) {
  D3DXQUATERNION b = *q2;
  float cosine = D3DXQuaternionDot(q1, q2);
  // q and -q stand for the same rotation, so flipping one end changes the path but not the target.
  if (cosine < 0.0f) {  // the shorter way round
    cosine = -cosine;
    b = -b;
  }
  float wa = 1.0f - t, wb = t;
  // Near-equal rotations keep the linear weights, because sine would approach 0 as a divisor. This
  // also keeps a cosine rounded above 1 away from acos. At a right angle and t = 0.5 both weights
  // are 0.7071.
  if (cosine < 0.9999f) {
    const float angle = std::acos(cosine);
    const float sine = std::sin(angle);
    wa = std::sin((1.0f - t) * angle) / sine;
    wb = std::sin(t * angle) / sine;
  }
  return Store(out, *q1 * wa + b * wb);
}

void WINAPI D3DXQuaternionToAxisAngle(const D3DXQUATERNION* q, D3DXVECTOR3* axis, FLOAT* angle) {
  // Either output may be null. The axis is the vector part as it stands, so for a unit quaternion
  // its length is sin(angle / 2), not 1.
  if (axis) *axis = D3DXVECTOR3(q->x, q->y, q->z);
  if (angle) *angle = 2.0f * std::acos(q->w);
}
