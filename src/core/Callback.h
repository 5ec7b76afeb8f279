#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <typeinfo>
#include <utility>

// The type-erased target of a Callback. Its virtual table is the Callback's operations
// table: destroy, target, cloneInto and equals here, invoke in the typed layer below.
class CallbackBase;

class CallbackTarget
{
public:
    // Destroys the target in place; the holder frees the memory when it is not local.
    virtual void destroy() noexcept = 0;
    // With set: rebinds to object and answers null. Without: answers the bound object.
    virtual void* target(bool set, void* object) = 0;
    // Copies the target into dest's local storage when it fits, else onto the heap;
    // answers the copy, which the caller stores as dest's target.
    virtual CallbackTarget* cloneInto(CallbackBase& dest) const = 0;
    // Compares with another target of the same kind.
    virtual bool equals(const CallbackTarget& other) const = 0;

protected:
    ~CallbackTarget() = default;
};

// The argument-independent part of every Callback: the target pointer and the local
// storage directly behind it. Copying, moving and destroying live here (Callback.cpp) so
// that each argument shape only adds its invoke.
class CallbackBase
{
public:
    // Room for an ordinary member delegate (operations table, object, member pointer).
    // Member pointers are two words wide on this ABI, so the delegate needs 32 bytes.
    static constexpr std::size_t LocalSize = sizeof(void*) * 2 + sizeof(void(CallbackTarget::*)());

    CallbackBase() = default;
    CallbackBase(const CallbackBase& other);
    CallbackBase& operator=(const CallbackBase& other);
    CallbackBase(CallbackBase&& other) noexcept { moveFrom(other); }
    CallbackBase& operator=(CallbackBase&& other) noexcept;
    ~CallbackBase() { reset(); }

    bool empty() const { return m_target == nullptr; }
    CallbackTarget* rawTarget() const { return m_target; }
    explicit operator bool() const { return m_target != nullptr; }
    bool isLocal() const { return m_target && static_cast<const void*>(m_target) == m_local; }

    // Destroys and frees the current target, then takes over other's; other ends empty.
    void moveFrom(CallbackBase& other) noexcept;
    // Destroys and frees the target; the Callback is empty afterwards.
    void reset() noexcept;

    // The bound object of a member delegate (null for free functions and empty Callbacks).
    void* getObject() const { return m_target ? m_target->target(false, nullptr) : nullptr; }
    void rebind(void* object)
    {
        if (m_target)
            m_target->target(true, object);
    }

    // Equal when both are empty, or both hold targets of one kind that compare equal.
    bool operator==(const CallbackBase& other) const;

    // Constructs a target of type T in place (local storage when it fits, else the heap).
    template <typename T, typename... A>
    void emplace(A&&... args)
    {
        reset();
        m_target = new (allocateFor(sizeof(T), alignof(T))) T(std::forward<A>(args)...);
    }

    // Storage for a target of that size: the local buffer when it fits, else a heap block.
    void* allocateFor(std::size_t size, std::size_t align);

    // Raises the runtime error for invoking a Callback without target.
    [[noreturn]] static void throwUninitialized();

protected:
    CallbackTarget* m_target = nullptr;
    alignas(8) unsigned char m_local[LocalSize];
};

// The typed operations table adds invoke with the Callback's argument shape.
template <typename... Args>
class CallbackInvoker : public CallbackTarget
{
public:
    virtual void invoke(Args... args) = 0;

protected:
    ~CallbackInvoker() = default;
};

namespace callback_detail {

template <typename Self, typename... Args>
class TargetImpl : public CallbackInvoker<Args...>
{
public:
    void destroy() noexcept override { static_cast<Self*>(this)->~Self(); }
    CallbackTarget* cloneInto(CallbackBase& dest) const override
    {
        void* memory = dest.allocateFor(sizeof(Self), alignof(Self));
        return new (memory) Self(*static_cast<const Self*>(this));
    }
    bool equals(const CallbackTarget& other) const override
    {
        return *static_cast<const Self*>(this) == static_cast<const Self&>(other);
    }
};

template <typename R, typename... Args>
class FunctionTarget final : public TargetImpl<FunctionTarget<R, Args...>, Args...>
{
public:
    using Fn = R (*)(Args...);
    explicit FunctionTarget(Fn fn) : m_fn(fn) {}
    void* target(bool, void*) override { return nullptr; }
    void invoke(Args... args) override { m_fn(std::forward<Args>(args)...); }
    bool operator==(const FunctionTarget& other) const { return m_fn == other.m_fn; }

private:
    Fn m_fn;
};

template <typename C, typename M, typename... Args>
class MemberTarget final : public TargetImpl<MemberTarget<C, M, Args...>, Args...>
{
public:
    MemberTarget(C* object, M fn) : m_object(object), m_fn(fn) {}
    void* target(bool set, void* object) override
    {
        if (set) {
            m_object = static_cast<C*>(object);
            return nullptr;
        }
        return const_cast<std::remove_const_t<C>*>(m_object);
    }
    void invoke(Args... args) override { (m_object->*m_fn)(std::forward<Args>(args)...); }
    bool operator==(const MemberTarget& other) const { return m_object == other.m_object && m_fn == other.m_fn; }

private:
    C* m_object;
    M m_fn;
};

} // namespace callback_detail

// A copyable callable of one argument shape: empty, a free function, or an object with
// one of its member operations. Small targets live inside the Callback itself.
template <typename... Args>
class Callback : public CallbackBase
{
public:
    Callback() = default;

    template <typename R>
    Callback(R (*fn)(Args...))
    {
        if (fn)
            emplace<callback_detail::FunctionTarget<R, Args...>>(fn);
    }

    template <typename C, typename R>
    Callback(C* object, R (C::*fn)(Args...))
    {
        emplace<callback_detail::MemberTarget<C, R (C::*)(Args...), Args...>>(object, fn);
    }

    template <typename C, typename R>
    Callback(const C* object, R (C::*fn)(Args...) const)
    {
        emplace<callback_detail::MemberTarget<const C, R (C::*)(Args...) const, Args...>>(object, fn);
    }

    // Raises "Invoking uninitialized callback." when empty.
    void operator()(Args... args) const
    {
        if (!m_target)
            throwUninitialized();
        static_cast<CallbackInvoker<Args...>*>(m_target)->invoke(std::forward<Args>(args)...);
    }
};
