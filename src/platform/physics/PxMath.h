/*
 * Supplies the vector, rotation, pose, bounds, flag and stride types that the physics layer passes
 * around by value. Poses combine a PxQuat with a PxVec3, and their operations assume the
 * quaternion has unit length; constructors do not enforce this, so isValid and getNormalized are
 * there to test and restore it. Vectors are single precision, with PxExtendedVec3 as the double
 * precision form for positions. The stride views and data descriptions only point at memory owned
 * elsewhere, and neither carries out bounds checks.
 */
#pragma once
// Value types of the physics layer: vectors, rotations, poses, bounds, flag sets and strided
// views. Poses are rigid transforms (rotation then translation), rotations unit quaternions.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace px {

using PxReal = float;
using PxF32 = float;
using PxF64 = double;
using PxU8 = std::uint8_t;
using PxU16 = std::uint16_t;
using PxU32 = std::uint32_t;
using PxU64 = std::uint64_t;
using PxI16 = std::int16_t;
using PxI32 = std::int32_t;

// One byte for each part, highest first: 3, 3, 4 gives 0x03030400. Plain integer comparison
// therefore orders versions correctly.
constexpr PxU32 PX_PHYSICS_VERSION = (3u << 24) | (3u << 16) | (4u << 8);
// The largest finite float, not infinity, so a value meaning "no limit" still passes isFinite
// tests.
constexpr PxReal PX_MAX_F32 = std::numeric_limits<float>::max();
constexpr PxReal PxPi = 3.141592653589793f;
constexpr PxReal PxHalfPi = PxPi * 0.5f;

// The three floats are declared in x, y, z order because operator[] counts from x. The index must
// be 0, 1 or 2 and is not checked.
struct PxVec3
{
    PxReal x = 0, y = 0, z = 0;
    constexpr PxVec3() = default;
    constexpr PxVec3(PxReal a, PxReal b, PxReal c) : x(a), y(b), z(c) {}
    // Explicit, so that a lone number does not silently turn into a vector with three equal
    // components.
    constexpr explicit PxVec3(PxReal v) : x(v), y(v), z(v) {}
    PxReal& operator[](unsigned i) { return (&x)[i]; }
    PxReal operator[](unsigned i) const { return (&x)[i]; }
    constexpr PxVec3 operator+(const PxVec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr PxVec3 operator-(const PxVec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr PxVec3 operator-() const { return {-x, -y, -z}; }
    constexpr PxVec3 operator*(PxReal s) const { return {x * s, y * s, z * s}; }
    PxVec3 operator/(PxReal s) const
    {
        // Divides once and multiplies three times, so a result may differ in its last bit from a
        // direct division. A zero divisor yields infinities or NaNs; getNormalized and normalize
        // test the length first.
        const PxReal i = 1.0f / s;
        return {x * i, y * i, z * i};
    }
    PxVec3& operator+=(const PxVec3& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    PxVec3& operator-=(const PxVec3& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    PxVec3& operator*=(PxReal s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    // Exact comparison with no tolerance, and a vector holding a NaN does not equal even itself.
    constexpr bool operator==(const PxVec3& o) const { return x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!=(const PxVec3& o) const { return !(*this == o); }
    constexpr PxReal dot(const PxVec3& o) const { return x * o.x + y * o.y + z * o.z; }
    // Right-handed order: X cross Y gives Z, and swapping the operands flips the sign.
    constexpr PxVec3 cross(const PxVec3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    constexpr PxVec3 multiply(const PxVec3& o) const { return {x * o.x, y * o.y, z * o.z}; }
    constexpr PxReal magnitudeSquared() const { return dot(*this); }
    PxReal magnitude() const { return std::sqrt(magnitudeSquared()); }
    PxVec3 getNormalized() const
    {
        const PxReal m = magnitude();
        // A zero vector comes back as zero rather than as a unit vector, so callers that need a
        // direction must check for that. A NaN length also takes this branch.
        return m > 0 ? *this / m : PxVec3(0);
    }
    // Returns the length from before the change, which lets a caller normalize and detect a zero
    // vector in one call.
    PxReal normalize()
    {
        const PxReal m = magnitude();
        if (m > 0)
            *this = *this / m;
        return m;
    }
    constexpr bool isZero() const { return x == 0 && y == 0 && z == 0; }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
    PxReal minElement() const { return std::fmin(x, std::fmin(y, z)); }
    PxReal maxElement() const { return std::fmax(x, std::fmax(y, z)); }
    PxVec3 abs() const { return {std::fabs(x), std::fabs(y), std::fabs(z)}; }
    // std::fmin and std::fmax return the other operand when one is NaN, so a single NaN component
    // does not spread into the result.
    PxVec3 minimum(const PxVec3& o) const { return {std::fmin(x, o.x), std::fmin(y, o.y), std::fmin(z, o.z)}; }
    PxVec3 maximum(const PxVec3& o) const { return {std::fmax(x, o.x), std::fmax(y, o.y), std::fmax(z, o.z)}; }
};
inline PxVec3 operator*(PxReal s, const PxVec3& v) { return v * s; }

// Positions of character controllers are kept in double precision so that large worlds do
// not lose the small per-frame moves.
struct PxExtendedVec3
{
    double x = 0, y = 0, z = 0;
    constexpr PxExtendedVec3() = default;
    constexpr PxExtendedVec3(double a, double b, double c) : x(a), y(b), z(c) {}
};
// Narrowing to float rounds: 16777217.0 becomes 16777216. Do arithmetic on large positions in
// double and convert only the result.
inline PxVec3 toVec3(const PxExtendedVec3& v) { return {PxReal(v.x), PxReal(v.y), PxReal(v.z)}; }
inline PxExtendedVec3 toExtended(const PxVec3& v) { return {v.x, v.y, v.z}; }

// A rotation stored with its vector part first and w last; the default is the identity. q and -q
// describe the same rotation but compare differently component by component.
struct PxQuat
{
    PxReal x = 0, y = 0, z = 0, w = 1;
    constexpr PxQuat() = default;
    // Takes the components as given, without normalizing; fromTo relies on this and normalizes
    // afterwards.
    constexpr PxQuat(PxReal nx, PxReal ny, PxReal nz, PxReal nw) : x(nx), y(ny), z(nz), w(nw) {}
    // Rotation by angleRadians about a unit axis.
    PxQuat(PxReal angleRadians, const PxVec3& unitAxis)
    {
        // Quaternions hold half the angle. A half turn about Z gives sin(pi/2) = 1 and cos(pi/2)
        // close to 0, so roughly (0, 0, 1, 0). An axis that is not of unit length gives a
        // quaternion that is not either.
        const PxReal s = std::sin(angleRadians * 0.5f);
        x = unitAxis.x * s;
        y = unitAxis.y * s;
        z = unitAxis.z * s;
        w = std::cos(angleRadians * 0.5f);
    }
    static constexpr PxQuat identity() { return {0, 0, 0, 1}; }
    // An exact test: a rotation that rounding has moved slightly off the identity fails it, as
    // does (0, 0, 0, -1), which rotates nothing either.
    constexpr bool isIdentity() const { return x == 0 && y == 0 && z == 0 && w == 1; }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w); }
    PxReal magnitudeSquared() const { return x * x + y * y + z * z + w * w; }
    // The tolerance applies to the squared length, so the length itself may be off by about
    // 0.0005.
    bool isUnit() const { return isFinite() && std::fabs(magnitudeSquared() - 1.0f) < 1e-3f; }
    PxQuat getNormalized() const
    {
        const PxReal m = std::sqrt(magnitudeSquared());
        // A zero quaternion has no direction to keep and becomes the identity.
        return m > 0 ? PxQuat(x / m, y / m, z / m, w / m) : PxQuat();
    }
    // Equals the inverse only for a unit quaternion, which rotateInv and PxTransform::getInverse
    // depend on.
    constexpr PxQuat getConjugate() const { return {-x, -y, -z, w}; }
    // Hamilton product: in a * b, the rotation b is applied first and a second.
    constexpr PxQuat operator*(const PxQuat& q) const
    {
        return {w * q.x + q.w * x + y * q.z - q.y * z, w * q.y + q.w * y + z * q.x - q.z * x,
                w * q.z + q.w * z + x * q.y - q.x * y, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    PxVec3 rotate(const PxVec3& v) const
    {
        const PxVec3 u(x, y, z);
        // Expands q * v * conjugate(q) into two cross products, valid for unit q. Turning X by 90
        // degrees about Z: t is (0, 1.414, 0), t * w is (0, 1, 0) and u cross t is (-1, 0, 0), so
        // the sum is (0, 1, 0).
        const PxVec3 t = u.cross(v) * 2.0f;
        return v + t * w + u.cross(t);
    }
    PxVec3 rotateInv(const PxVec3& v) const { return getConjugate().rotate(v); }
    PxVec3 getBasisVector0() const { return rotate({1, 0, 0}); }
    PxVec3 getBasisVector1() const { return rotate({0, 1, 0}); }
    PxVec3 getBasisVector2() const { return rotate({0, 0, 1}); }
    // Shortest rotation taking unit vector a onto unit vector b.
    static PxQuat fromTo(const PxVec3& a, const PxVec3& b);
};

// The rotation is stored before the position, yet the constructor taking both expects the position
// first.
struct PxTransform
{
    PxQuat q;
    PxVec3 p;
    constexpr PxTransform() = default;
    constexpr explicit PxTransform(const PxVec3& pos) : q(), p(pos) {}
    constexpr explicit PxTransform(const PxQuat& rot) : q(rot), p() {}
    constexpr PxTransform(const PxVec3& pos, const PxQuat& rot) : q(rot), p(pos) {}
    constexpr PxTransform(PxReal x, PxReal y, PxReal z, const PxQuat& rot = PxQuat()) : q(rot), p(x, y, z) {}
    static constexpr PxTransform identity() { return PxTransform(); }
    PxVec3 transform(const PxVec3& v) const { return q.rotate(v) + p; }
    // Undoes transform in reverse order: the translation comes off first, then the rotation.
    PxVec3 transformInv(const PxVec3& v) const { return q.rotateInv(v - p); }
    PxVec3 rotate(const PxVec3& v) const { return q.rotate(v); }
    PxVec3 rotateInv(const PxVec3& v) const { return q.rotateInv(v); }
    // The translation has to be turned back as well as negated. For p = (1, 0, 0) and 90 degrees
    // about Z, the inverse position is (0, 1, 0), not (-1, 0, 0).
    PxTransform getInverse() const { return PxTransform(q.rotateInv(-p), q.getConjugate()); }
    // this * other: other's frame expressed through this one.
    PxTransform operator*(const PxTransform& o) const;
    PxTransform transform(const PxTransform& o) const { return *this * o; }
    // Gives o as seen from this frame. It goes through operator*, so both poses must meet that
    // operator's validity check.
    PxTransform transformInv(const PxTransform& o) const { return getInverse() * o; }
    bool isValid() const { return p.isFinite() && q.isUnit(); }
    bool isSane() const { return isValid(); }
    // Removes length error that builds up in q over repeated products; the position is left alone.
    PxTransform getNormalized() const { return PxTransform(p, q.getNormalized()); }
};

// The pose of a capsule laid along the segment p0-p1: centred at the midpoint, its X axis
// pointing from p0 to p1 (capsules lie along X). halfHeight, when given, receives half the
// segment's length. A segment of zero length gives the identity rotation.
PxTransform PxTransformFromSegment(const PxVec3& p0, const PxVec3& p1, PxReal* halfHeight = nullptr);

// An axis-aligned box that starts inside out, minimum at the largest float and maximum at its
// negative. The first include then sets both corners: adding (1, 2, 3) makes minimum and maximum
// (1, 2, 3).
struct PxBounds3
{
    PxVec3 minimum{PX_MAX_F32, PX_MAX_F32, PX_MAX_F32};
    PxVec3 maximum{-PX_MAX_F32, -PX_MAX_F32, -PX_MAX_F32};
    PxBounds3() = default;
    PxBounds3(const PxVec3& mn, const PxVec3& mx) : minimum(mn), maximum(mx) {}
    static PxBounds3 empty() { return PxBounds3(); }
    static PxBounds3 centerExtents(const PxVec3& c, const PxVec3& e) { return {c - e, c + e}; }
    // Looks at X alone, which is enough for the default empty box because that one is inverted on
    // all three axes.
    bool isEmpty() const { return minimum.x > maximum.x; }
    void include(const PxVec3& v)
    {
        minimum = minimum.minimum(v);
        maximum = maximum.maximum(v);
    }
    // Including a default empty box changes nothing, so boxes can be merged without testing each
    // for emptiness.
    void include(const PxBounds3& b)
    {
        minimum = minimum.minimum(b.minimum);
        maximum = maximum.maximum(b.maximum);
    }
    PxVec3 getCenter() const { return (minimum + maximum) * 0.5f; }
    // Test isEmpty first: on a default empty box the subtraction overflows to minus infinity.
    PxVec3 getExtents() const { return (maximum - minimum) * 0.5f; }
    PxVec3 getDimensions() const { return maximum - minimum; }
    bool contains(const PxVec3& v) const
    {
        return v.x >= minimum.x && v.y >= minimum.y && v.z >= minimum.z && v.x <= maximum.x && v.y <= maximum.y
               && v.z <= maximum.z;
    }
    bool intersects(const PxBounds3& b) const
    {
        // Boxes are apart as soon as one axis separates them. The comparisons are strict, so boxes
        // that share only a face, such as 0..1 and 1..2 on X, do intersect.
        return !(b.minimum.x > maximum.x || minimum.x > b.maximum.x || b.minimum.y > maximum.y
                 || minimum.y > b.maximum.y || b.minimum.z > maximum.z || minimum.z > b.maximum.z);
    }
    void fattenFast(PxReal d)
    {
        minimum -= PxVec3(d);
        maximum += PxVec3(d);
    }
};

// A set of bits of one flag enumeration.
template <typename E, typename S>
class PxFlags
{
public:
    constexpr PxFlags() = default;
    // Implicit, so one enumerator can be passed where a set is expected; raw bits need the
    // explicit constructor below.
    constexpr PxFlags(E e) : m_bits(static_cast<S>(e)) {}
    constexpr explicit PxFlags(S bits) : m_bits(bits) {}
    // Every bit of e must be present, which matters for enumerators that combine several bits. An
    // enumerator of value 0 always counts as set.
    constexpr bool isSet(E e) const { return (m_bits & static_cast<S>(e)) == static_cast<S>(e); }
    constexpr PxFlags& set(E e)
    {
        m_bits |= static_cast<S>(e);
        return *this;
    }
    constexpr PxFlags& clear(E e)
    {
        m_bits &= ~static_cast<S>(e);
        return *this;
    }
    constexpr PxFlags operator|(PxFlags o) const { return PxFlags(S(m_bits | o.m_bits)); }
    constexpr PxFlags operator|(E e) const { return PxFlags(S(m_bits | static_cast<S>(e))); }
    constexpr PxFlags operator&(PxFlags o) const { return PxFlags(S(m_bits & o.m_bits)); }
    constexpr PxFlags operator&(E e) const { return PxFlags(S(m_bits & static_cast<S>(e))); }
    // Also turns on bits that no enumerator names: for PxU16, the complement of 2 is 0xFFFD. Use
    // the result as a mask with &.
    constexpr PxFlags operator~() const { return PxFlags(S(~m_bits)); }
    constexpr PxFlags& operator|=(PxFlags o)
    {
        m_bits |= o.m_bits;
        return *this;
    }
    constexpr PxFlags& operator&=(PxFlags o)
    {
        m_bits &= o.m_bits;
        return *this;
    }
    constexpr bool operator==(PxFlags o) const { return m_bits == o.m_bits; }
    constexpr bool operator!=(PxFlags o) const { return m_bits != o.m_bits; }
    // Compares the whole set, so it is false when other flags are set as well; isSet is the test
    // for a single flag.
    constexpr bool operator==(E e) const { return m_bits == static_cast<S>(e); }
    constexpr bool operator!=(E e) const { return m_bits != static_cast<S>(e); }
    constexpr explicit operator bool() const { return m_bits != 0; }
    constexpr operator S() const { return m_bits; }
    constexpr S bits() const { return m_bits; }

private:
    S m_bits = 0;
};

// Without these operators, | on two enumerators would yield an integer, which does not convert
// implicitly to PxFlags. Invoke the macro in the namespace of the enumeration so that
// argument-dependent lookup finds them.
#define PX_FLAGS_OPERATORS(E, S)                                                                                       \
    constexpr PxFlags<E, S> operator|(E a, E b) { return PxFlags<E, S>(S(static_cast<S>(a) | static_cast<S>(b))); }    \
    constexpr PxFlags<E, S> operator&(E a, E b) { return PxFlags<E, S>(S(static_cast<S>(a) & static_cast<S>(b))); }    \
    constexpr PxFlags<E, S> operator~(E a) { return PxFlags<E, S>(S(~static_cast<S>(a))); }

// A read or write view over data laid out with a byte stride.
template <typename T>
class PxStrideIterator
{
    using Byte = std::conditional_t<std::is_const_v<T>, const std::uint8_t, std::uint8_t>;

public:
    PxStrideIterator() = default;
    explicit PxStrideIterator(T* ptr, PxU32 stride = sizeof(T)) : m_ptr(ptr), m_stride(stride) {}
    // Allows a view of mutable data to become a const view with the same stride. The reverse does
    // not compile, because the pointer conversion would drop const.
    template <typename U>
    PxStrideIterator(const PxStrideIterator<U>& o) : m_ptr(o.ptr()), m_stride(o.stride())
    {}
    T& operator[](PxU32 i) const
    {
        // The stride counts bytes, not elements. The index is widened first, as 70000 * 70000
        // would not fit in 32 bits. The view knows no element count, so the caller must keep i in
        // range.
        return *reinterpret_cast<T*>(reinterpret_cast<Byte*>(m_ptr) + std::size_t(i) * m_stride);
    }
    T& operator*() const { return *m_ptr; }
    PxStrideIterator& operator++()
    {
        m_ptr = reinterpret_cast<T*>(reinterpret_cast<Byte*>(m_ptr) + m_stride);
        return *this;
    }
    // Tests only for a null pointer and says nothing about having reached the end of the data.
    explicit operator bool() const { return m_ptr != nullptr; }
    T* ptr() const { return m_ptr; }
    PxU32 stride() const { return m_stride; }

private:
    T* m_ptr = nullptr;
    PxU32 m_stride = sizeof(T);
};

// The data of a mesh or particle description: a count, a byte stride and a pointer.
struct PxBoundedData
{
    // With the default stride of 0, at(i) would return the first element for any i, so fill in the
    // stride along with the pointer. T must match the real element type, since the data is
    // untyped.
    PxU32 count = 0;
    PxU32 stride = 0;
    const void* data = nullptr;
    template <typename T>
    const T& at(PxU32 i) const
    {
        return *reinterpret_cast<const T*>(static_cast<const std::uint8_t*>(data) + std::size_t(i) * stride);
    }
};
// Has no count of its own; whoever reads it must know the number of elements from elsewhere.
struct PxTypedStridedData
{
    PxU32 stride = 0;
    const void* data = nullptr;
};

} // namespace px
