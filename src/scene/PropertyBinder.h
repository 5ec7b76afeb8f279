#pragma once

// Declaring a class's attributes: included by the .cpp files that build property tables.
//
//   const PropertyTable& Lamp::properties()
//   {
//       static const PropertyTable table = makePropertyTable<Lamp>(&SceneObject::properties(), [](auto& t) {
//           t.add("Radius", &Lamp::m_radius);                          // a member: read and written in place
//           t.add("Colour", &Lamp::getColour, &Lamp::setColour);      // a getter and a setter
//           t.add("Glow", &Lamp::m_glow, &Lamp::setGlow);             // a member, set through a setter
//           t.add("Mode", &Lamp::m_mode).enumeration(lampModeLiterals);
//           t.add("Target", &Lamp::getTarget, &Lamp::setTarget).as(PVK_IDS);
//           t.add("Range", &Lamp::m_limits, &Limits::range);           // a member of a member
//       });
//       return table;
//   }
//
// and the class answers it from its getPropertyTable() override.
//
// The kind follows from the accessor's or the member's type: s32 (and u32) int, f32 float,
// bool, const c8* and core::stringc string, const wchar_t* and core::stringw wide string,
// ObjectReference ids, vector2df, vector3df, SColor, SColorf, dimension2du, aabbox3df (members
// only), and an enum type as an enumeration index. Accessors may belong to a base class; an
// overloaded setter is picked with overload<ParameterType>(&Class::setter).

#include "scene/ObjectReference.h"
#include "scene/PropertyDescriptor.h"
#include "scene/PropertyTable.h"

#include <cstring>
#include <type_traits>
#include <utility>

namespace property_detail {

// The type every accessor of a class hierarchy receives as its owner: C::PropertyOwner when
// the hierarchy names one (SceneObject does), else the class itself.
template <typename C, typename = void>
struct OwnerOf
{
    using type = C;
};
template <typename C>
struct OwnerOf<C, std::void_t<typename C::PropertyOwner>>
{
    using type = typename C::PropertyOwner;
};

// How a value type binds: the type the accessors trade (Value), the accessor or field kind,
// the attribute kind, whether the text is wide, and whether a member of the type can be bound.
template <typename T, typename = void>
struct Bind
{
    static_assert(sizeof(T) == 0, "this type cannot be bound as an attribute");
};
template <typename V, PropertyAccessorKind A, PropertyValueKind K, bool Wide = false, bool Member = true,
          bool Accessor = true>
struct BindAs
{
    using Value = V;
    static constexpr PropertyAccessorKind accessor = A;
    static constexpr PropertyValueKind kind = K;
    static constexpr bool wide = Wide;
    static constexpr bool member = Member;
    static constexpr bool viaAccessor = Accessor;
};
// clang-format off
template <> struct Bind<irr::s32> : BindAs<irr::s32, PAK_INT, PVK_INT> {};
template <> struct Bind<irr::u32> : BindAs<irr::s32, PAK_INT, PVK_INT> {};
template <typename E> struct Bind<E, std::enable_if_t<std::is_enum_v<E>>> : BindAs<irr::s32, PAK_ENUM, PVK_INT, false, false> {};
template <> struct Bind<irr::f32> : BindAs<irr::f32, PAK_FLOAT, PVK_FLOAT> {};
template <> struct Bind<bool> : BindAs<bool, PAK_BOOL, PVK_BOOL> {};
template <> struct Bind<const irr::c8*> : BindAs<const irr::c8*, PAK_TEXT, PVK_STRING, false, false> {};
template <> struct Bind<const wchar_t*> : BindAs<const wchar_t*, PAK_WIDE_TEXT, PVK_STRING, true, false> {};
template <> struct Bind<irr::core::stringc> : BindAs<irr::core::stringc, PAK_TEXT, PVK_STRING, false, true, false> {};
template <> struct Bind<irr::core::stringw> : BindAs<irr::core::stringw, PAK_WIDE_TEXT, PVK_STRING, true, true, false> {};
template <> struct Bind<ObjectReference> : BindAs<ObjectReference, PAK_REFERENCE, PVK_IDS> {};
template <> struct Bind<irr::core::vector2df> : BindAs<irr::core::vector2df, PAK_VECTOR2D, PVK_VECTOR2D> {};
template <> struct Bind<irr::core::vector3df> : BindAs<irr::core::vector3df, PAK_VECTOR3D, PVK_VECTOR3D> {};
template <> struct Bind<irr::video::SColorf> : BindAs<irr::video::SColorf, PAK_COLORF, PVK_COLORF> {};
template <> struct Bind<irr::video::SColor> : BindAs<irr::video::SColor, PAK_COLOR, PVK_COLOR> {};
template <> struct Bind<irr::core::dimension2du> : BindAs<irr::core::dimension2du, PAK_DIMENSION2D, PVK_DIMENSION2D> {};
template <> struct Bind<irr::core::aabbox3df> : BindAs<irr::core::aabbox3df, PAK_BOX3D, PVK_BOX3D, false, true, false> {};

// The shapes of member operations: a getter takes nothing, a setter one value.
template <typename Fn> struct Member { static constexpr bool getter = false, setter = false; };
template <typename R, typename B> struct Member<R (B::*)()> { static constexpr bool getter = true, setter = false; using Type = std::remove_cvref_t<R>; };
template <typename R, typename B> struct Member<R (B::*)() const> : Member<R (B::*)()> {};
template <typename R, typename B> struct Member<R (B::*)() noexcept> : Member<R (B::*)()> {};
template <typename R, typename B> struct Member<R (B::*)() const noexcept> : Member<R (B::*)()> {};
template <typename R, typename B, typename P> struct Member<R (B::*)(P)> { static constexpr bool getter = false, setter = true; using Type = std::remove_cvref_t<P>; using Param = P; };
template <typename R, typename B, typename P> struct Member<R (B::*)(P) noexcept> : Member<R (B::*)(P)> {};
template <typename M> struct Field;
template <typename T, typename B> struct Field<T B::*> { using Type = T; };
// clang-format on

// The object as the declaring class, from the owner the descriptor was handed.
template <typename C>
C* ownerCast(const void* owner)
{
    using Owner = typename OwnerOf<C>::type;
    return static_cast<C*>(const_cast<Owner*>(static_cast<const Owner*>(owner)));
}

template <typename T>
void store(unsigned char (&storage)[PropertyDescriptor::kMemberSize], T value)
{
    static_assert(sizeof(T) <= PropertyDescriptor::kMemberSize && std::is_trivially_copyable_v<T>);
    std::memcpy(storage, &value, sizeof(T));
}

template <typename T>
T load(const unsigned char (&storage)[PropertyDescriptor::kMemberSize])
{
    T value;
    std::memcpy(&value, storage, sizeof(T));
    return value;
}

template <typename C, typename Fn>
void callGetter(const PropertyDescriptor& self, const void* owner, void* out)
{
    using V = typename Bind<typename Member<Fn>::Type>::Value;
    const Fn fn = load<Fn>(self.getterMember);
    *static_cast<V*>(out) = static_cast<V>((ownerCast<C>(owner)->*fn)());
}

template <typename C, typename Fn>
void callSetter(const PropertyDescriptor& self, void* owner, const void* in)
{
    using T = typename Member<Fn>::Type;
    using V = typename Bind<T>::Value;
    const Fn fn = load<Fn>(self.setterMember);
    const V& value = *static_cast<const V*>(in);
    if constexpr (std::is_same_v<T, V>)
        (ownerCast<C>(owner)->*fn)(value);
    else
        (ownerCast<C>(owner)->*fn)(static_cast<T>(value));
}

template <typename C, typename M>
void* memberAt(const PropertyDescriptor& self, const void* owner)
{
    const M member = load<M>(self.fieldMember);
    return &(ownerCast<C>(owner)->*member);
}

// A member of a member (a settings struct, a value holder): two member pointers side by side.
template <typename C, typename Outer, typename Inner>
void* nestedMemberAt(const PropertyDescriptor& self, const void* owner)
{
    static_assert(sizeof(Outer) + sizeof(Inner) <= PropertyDescriptor::kMemberSize);
    Outer outer;
    Inner inner;
    std::memcpy(&outer, self.fieldMember, sizeof(Outer));
    std::memcpy(&inner, self.fieldMember + sizeof(Outer), sizeof(Inner));
    return &((ownerCast<C>(owner)->*outer).*inner);
}

} // namespace property_detail

// The object as the class whose accessors a descriptor runs: for resolvers and other code
// that receives the owner a descriptor was handed.
template <typename C>
C* propertyOwnerCast(const void* owner)
{
    return property_detail::ownerCast<C>(owner);
}

// Picks one setter of an overload set: overload<const c8*>(&ISceneNode::setName).
template <typename P, typename R, typename B>
constexpr auto overload(R (B::*fn)(P))
{
    return fn;
}

// The finishing touches of one declaration, chained onto add() in the same statement.
class PropertyDeclaration
{
public:
    explicit PropertyDeclaration(PropertyDescriptor& descriptor) : m_descriptor(descriptor) {}

    // An enumeration over the literals (static, null-terminated): integer accessors and
    // members hold the literal's index.
    PropertyDeclaration& enumeration(const irr::c8* const* literals)
    {
        m_descriptor.valueKind = PVK_ENUM;
        m_descriptor.enumLiterals = literals;
        if (m_descriptor.getterKind == PAK_INT)
            m_descriptor.getterKind = PAK_ENUM;
        if (m_descriptor.setterKind == PAK_INT)
            m_descriptor.setterKind = PAK_ENUM;
        return *this;
    }
    // A text written as one of the game's text kinds: PVK_EXPRESSION, PVK_PATH or PVK_IDS.
    PropertyDeclaration& as(PropertyValueKind textKind)
    {
        m_descriptor.valueKind = textKind;
        return *this;
    }
    // A missing attribute reads as the set's default (0, false, "") instead of being left alone.
    PropertyDeclaration& readWhenMissing()
    {
        m_descriptor.readWhenMissing = true;
        return *this;
    }
    // The binding follows the object's state: resolve answers the descriptor that serves the
    // owner now, one of a fixed set of forms the class keeps in a table of its own.
    PropertyDeclaration& resolvedBy(PropertyDescriptor::ResolveFn resolve)
    {
        m_descriptor.resolve = resolve;
        return *this;
    }

private:
    PropertyDescriptor& m_descriptor;
};

// Appends the declarations of class C to a table under construction.
template <typename C>
class PropertyBinder
{
public:
    explicit PropertyBinder(std::vector<PropertyDescriptor>& list) : m_list(list) {}

    // Appends another table's descriptors here (normally the base class's, first).
    void inherit(const PropertyTable& base)
    {
        m_list.insert(m_list.end(), base.descriptors().begin(), base.descriptors().end());
    }

    // A member (read and written in place) or a setter alone (read only).
    template <typename A>
    PropertyDeclaration add(const irr::c8* name, A memberOrSetter)
    {
        PropertyDescriptor& d = append(name);
        if constexpr (std::is_member_object_pointer_v<A>) {
            bindMember(d, memberOrSetter);
        } else {
            static_assert(property_detail::Member<A>::setter, "a single accessor must be a setter");
            bindSetter(d, memberOrSetter);
            d.valueKind = property_detail::Bind<typename property_detail::Member<A>::Type>::kind;
        }
        return PropertyDeclaration(d);
    }

    // A getter and a setter, a member and a setter, or a member of a member.
    template <typename A, typename S>
    PropertyDeclaration add(const irr::c8* name, A first, S second)
    {
        using namespace property_detail;
        PropertyDescriptor& d = append(name);
        if constexpr (std::is_member_object_pointer_v<A> && std::is_member_object_pointer_v<S>) {
            bindNestedMember(d, first, second);
        } else if constexpr (std::is_member_object_pointer_v<A>) {
            using Held = Bind<typename Field<A>::Type>;
            using Taken = Bind<typename Member<S>::Type>;
            // A text member is set through a C text, an integer member through any integer.
            static_assert(
                std::is_same_v<typename Held::Value, typename Taken::Value> || Held::accessor == Taken::accessor,
                "the setter must take the member's type");
            bindMember(d, first);
            bindSetter(d, second);
        } else {
            static_assert(Member<A>::getter, "the first accessor must be a getter");
            static_assert(std::is_same_v<typename Bind<typename Member<A>::Type>::Value,
                                         typename Bind<typename Member<S>::Type>::Value>,
                          "the getter and the setter must trade the same type");
            bindGetter(d, first);
            bindSetter(d, second);
            d.valueKind = Bind<typename Member<A>::Type>::kind;
        }
        return PropertyDeclaration(d);
    }

private:
    PropertyDescriptor& append(const irr::c8* name)
    {
        m_list.emplace_back();
        m_list.back().name = name;
        return m_list.back();
    }

    template <typename Fn>
    void bindGetter(PropertyDescriptor& d, Fn fn)
    {
        using B = property_detail::Bind<typename property_detail::Member<Fn>::Type>;
        static_assert(B::viaAccessor, "getters return C texts, not engine strings");
        property_detail::store(d.getterMember, fn);
        d.getter = &property_detail::callGetter<C, Fn>;
        d.getterKind = B::accessor;
        d.wideText = d.wideText || B::wide;
    }

    template <typename Fn>
    void bindSetter(PropertyDescriptor& d, Fn fn)
    {
        using B = property_detail::Bind<typename property_detail::Member<Fn>::Type>;
        static_assert(B::viaAccessor, "setters take C texts, not engine strings");
        property_detail::store(d.setterMember, fn);
        d.setter = &property_detail::callSetter<C, Fn>;
        d.setterKind = B::accessor;
        d.wideText = d.wideText || B::wide;
    }

    template <typename M>
    void bindMember(PropertyDescriptor& d, M member)
    {
        using B = property_detail::Bind<typename property_detail::Field<M>::Type>;
        static_assert(B::member, "a member of this type cannot be bound; bind accessors instead");
        property_detail::store(d.fieldMember, member);
        d.field = &property_detail::memberAt<C, M>;
        d.fieldKind = B::accessor;
        d.valueKind = B::kind;
        d.wideText = d.wideText || B::wide;
    }

    template <typename Outer, typename Inner>
    void bindNestedMember(PropertyDescriptor& d, Outer outer, Inner inner)
    {
        using B = property_detail::Bind<typename property_detail::Field<Inner>::Type>;
        static_assert(B::member, "a member of this type cannot be bound; bind accessors instead");
        std::memcpy(d.fieldMember, &outer, sizeof(Outer));
        std::memcpy(d.fieldMember + sizeof(Outer), &inner, sizeof(Inner));
        d.field = &property_detail::nestedMemberAt<C, Outer, Inner>;
        d.fieldKind = B::accessor;
        d.valueKind = B::kind;
        d.wideText = d.wideText || B::wide;
    }

    std::vector<PropertyDescriptor>& m_list;
};

// A table of base's descriptors (may be null) followed by those declare(PropertyBinder<C>&)
// adds. Call it to initialise a function-local static, which makes it once per process.
template <typename C, typename Declare>
PropertyTable makePropertyTable(const PropertyTable* base, Declare declare)
{
    std::vector<PropertyDescriptor> list;
    if (base)
        list = base->descriptors();
    PropertyBinder<C> binder(list);
    declare(binder);
    return PropertyTable(std::move(list));
}
