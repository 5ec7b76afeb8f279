#pragma once

#include "core/Callback.h"

// Getter and setter Callbacks of bound properties. They share Callback's storage, copying and
// retargeting; a getter also returns its value. Each is a member delegate on the object that
// declared the property, retargeted at a descriptor's owner before every call.

template <typename R>
class GetterInvoker : public CallbackTarget
{
public:
    virtual R get() = 0;

protected:
    ~GetterInvoker() = default;
};

template <typename T>
class SetterInvoker : public CallbackTarget
{
public:
    virtual void set(const T& value) = 0;

protected:
    ~SetterInvoker() = default;
};

namespace accessor_detail {

template <typename Self, typename Base, typename C, typename M>
class MemberTargetBase : public Base
{
public:
    MemberTargetBase(C* object, M fn) : m_object(object), m_fn(fn) {}
    void destroy() noexcept override { static_cast<Self*>(this)->~Self(); }
    void* target(bool set, void* object) override
    {
        if (set) {
            m_object = static_cast<C*>(object);
            return nullptr;
        }
        return m_object;
    }
    CallbackTarget* cloneInto(CallbackBase& dest) const override
    {
        return new (dest.allocateFor(sizeof(Self), alignof(Self))) Self(*static_cast<const Self*>(this));
    }
    bool equals(const CallbackTarget& other) const override
    {
        const auto& o = static_cast<const MemberTargetBase&>(other);
        return m_object == o.m_object && m_fn == o.m_fn;
    }

protected:
    C* m_object;
    M m_fn;
};

template <typename R, typename C, typename M>
class MemberGetter final : public MemberTargetBase<MemberGetter<R, C, M>, GetterInvoker<R>, C, M>
{
public:
    using MemberTargetBase<MemberGetter, GetterInvoker<R>, C, M>::MemberTargetBase;
    R get() override { return R((this->m_object->*this->m_fn)()); }
};

template <typename T, typename C, typename M>
class MemberSetter final : public MemberTargetBase<MemberSetter<T, C, M>, SetterInvoker<T>, C, M>
{
public:
    using MemberTargetBase<MemberSetter, SetterInvoker<T>, C, M>::MemberTargetBase;
    void set(const T& value) override { (this->m_object->*this->m_fn)(value); }
};

} // namespace accessor_detail

template <typename R>
class PropertyGetter : public CallbackBase
{
public:
    PropertyGetter() = default;
    // fn may belong to a base class of C; the delegate calls it on a C.
    template <typename C, typename Ret, typename B>
    PropertyGetter(C* object, Ret (B::*fn)() const)
    {
        using M = Ret (C::*)() const;
        emplace<accessor_detail::MemberGetter<R, C, M>>(object, static_cast<M>(fn));
    }
    template <typename C, typename Ret, typename B>
    PropertyGetter(C* object, Ret (B::*fn)())
    {
        using M = Ret (C::*)();
        emplace<accessor_detail::MemberGetter<R, C, M>>(object, static_cast<M>(fn));
    }
};

template <typename T>
class PropertySetter : public CallbackBase
{
public:
    PropertySetter() = default;
    template <typename C, typename P, typename B>
    PropertySetter(C* object, void (B::*fn)(P))
    {
        using M = void (C::*)(P);
        emplace<accessor_detail::MemberSetter<T, C, M>>(object, static_cast<M>(fn));
    }
};

// Calls a getter or setter held in type-erased storage; an empty one raises the Callback error.
template <typename R>
R invokeGetter(const CallbackBase& callback)
{
    if (callback.empty())
        CallbackBase::throwUninitialized();
    return static_cast<GetterInvoker<R>*>(callback.rawTarget())->get();
}

template <typename T>
void invokeSetter(const CallbackBase& callback, const T& value)
{
    if (callback.empty())
        CallbackBase::throwUninitialized();
    static_cast<SetterInvoker<T>*>(callback.rawTarget())->set(value);
}
