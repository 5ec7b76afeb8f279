#pragma once

#include "core/Callback.h"

#include <cstdint>

// The lists behind Events are circular and doubly linked around a heap sentinel. Walks
// that may see the list change under them use live iterators, which the list moves off a
// node before it unlinks it, so handlers may add, remove or clear during a fire.
struct EventListNode
{
    EventListNode* next = nullptr; // toward the end
    EventListNode* prev = nullptr; // toward the start
};

class EventListIterator;

struct EventList
{
    EventList();
    ~EventList(); // frees the sentinel; the owner empties the list first
    EventList(const EventList&) = delete;
    EventList& operator=(const EventList&) = delete;

    EventListNode* first() const { return sentinel->next; }
    bool empty() const { return sentinel->next == sentinel; }
    void append(EventListNode* node);
    // Moves every live iterator standing on node to its predecessor, then unlinks it.
    // The caller frees the node.
    void unlink(EventListNode* node);
    // Iterators that outlive the list must not touch it.
    void detachIterators();

    EventListNode* sentinel;
    std::uint64_t count = 0;
    EventListIterator* iterators = nullptr; // head of the live-iterator chain
};

// An iterator over an EventList. Made on a node other than the sentinel it is live: it
// joins the list's chain and leaves it when destroyed.
class EventListIterator
{
public:
    EventListIterator(EventList& list, EventListNode* node);
    ~EventListIterator();
    EventListIterator(const EventListIterator&) = delete;
    EventListIterator& operator=(const EventListIterator&) = delete;

    EventListNode* node() const { return m_node; }
    bool isLive() const { return m_owner != nullptr; }
    void advance() { m_node = m_node->next; }
    bool operator==(const EventListIterator& other) const { return m_node == other.m_node; }

private:
    friend struct EventList;
    EventListNode* m_node;
    EventListIterator** m_owner = nullptr; // the chain head, null when not in a chain
    EventListIterator* m_prevLive = nullptr;
    EventListIterator* m_nextLive = nullptr;
};

class EventLinks;
class OwnerLinkList;

// Everything of an Event that does not depend on its argument shape.
class EventBase
{
public:
    // Identifies a handler: the address of the Callback inside its node.
    using Handle = const CallbackBase*;

    EventBase();
    ~EventBase();
    EventBase(const EventBase&) = delete;
    EventBase& operator=(const EventBase&) = delete;

    std::uint64_t getHandlerCount() const { return m_list.count; }
    bool empty() const { return m_list.empty(); }

    // A handler sets the stop flag to end the current fire after itself.
    void stop() { m_stop = true; }
    void setStopped(bool stopped) { m_stop = stopped; }
    bool isStopped() const { return m_stop; }

    // Removes every handler; a fire in progress ends after the running handler.
    void clear();

    // A live iterator at the first handler, and the iterator at the sentinel.
    EventListIterator begin() { return EventListIterator(m_list, m_list.first()); }
    EventListIterator end() { return EventListIterator(m_list, m_list.sentinel); }

    // Erases the handler the iterator stands on; false for the end iterator.
    bool eraseHandler(EventListIterator& it);
    // Erases the handler with that handle; false when none has it.
    static bool removeHandlerByHandle(EventBase& event, Handle handle);

protected:
    struct HandlerNode : EventListNode
    {
        CallbackBase callback;
    };

    Handle addHandlerBase(const CallbackBase& callback, OwnerLinkList* owner);
    // An iterator at the first handler equal to callback, or the end iterator.
    EventListIterator findHandlerBase(const CallbackBase& callback);
    bool removeHandlerBase(const CallbackBase& callback);

    static CallbackTarget* targetOf(EventListNode* node);

    EventList m_list;
    bool m_stop = false;
    EventLinks* m_links = nullptr; // made when the first handler with an owner arrives

private:
    void eraseNode(EventListNode* node);
};

// An ordered list of handlers of one argument shape, all called in registration order by
// fire. Events live on the main thread only.
template <typename... Args>
class Event : public EventBase
{
public:
    using CallbackType = Callback<Args...>;

    Handle addHandler(const CallbackType& callback, OwnerLinkList* owner = nullptr)
    {
        return addHandlerBase(callback, owner);
    }
    template <typename C, typename R>
    Handle addHandler(C* object, R (C::*fn)(Args...))
    {
        return addHandlerBase(CallbackType(object, fn), nullptr);
    }

    // Removes the first handler bound to (object, fn); false when none is.
    template <typename C, typename R>
    bool removeHandler(C* object, R (C::*fn)(Args...))
    {
        return removeHandlerBase(CallbackType(object, fn));
    }
    bool removeHandler(const CallbackType& callback) { return removeHandlerBase(callback); }

    EventListIterator findHandler(const CallbackType& callback) { return findHandlerBase(callback); }

    void fire(Args... args)
    {
        if (m_list.empty())
            return;
        m_stop = false;
        EventListIterator it(m_list, m_list.first());
        while (it.node() != m_list.sentinel) {
            CallbackTarget* target = targetOf(it.node());
            if (!target)
                CallbackBase::throwUninitialized();
            static_cast<CallbackInvoker<Args...>*>(target)->invoke(args...);
            if (m_stop)
                break;
            it.advance();
        }
    }
};

// The (owner, handler) pairs of one Event whose handlers were added with an owner.
class EventLinks
{
public:
    using RemoveFn = bool (*)(EventBase&, EventBase::Handle);

    EventLinks(RemoveFn remove, EventBase& event);
    ~EventLinks();

    void add(OwnerLinkList& owner, EventBase::Handle handle);
    // Forgets the pairs of that handle, and the owner's entry for these links once the
    // owner has no other handler on this Event.
    void removeHandle(EventBase::Handle handle);
    // Takes these links out of every owner's list (the Event is going).
    void detachPeers();
    void clear();

    std::uint64_t getCount() const { return m_list.count; }

private:
    friend class OwnerLinkList;
    struct Node : EventListNode
    {
        OwnerLinkList* owner = nullptr;
        EventBase::Handle handle = nullptr;
    };

    EventList m_list;
    RemoveFn m_remove;
    EventBase* m_event;
};

// Kept by an object that owns handlers on other objects' Events; its destruction removes
// those handlers.
class OwnerLinkList
{
public:
    OwnerLinkList() = default;
    ~OwnerLinkList();
    OwnerLinkList(const OwnerLinkList&) = delete;
    OwnerLinkList& operator=(const OwnerLinkList&) = delete;

    std::uint64_t getCount() const { return m_list.count; }
    bool contains(const EventLinks* links) const;

private:
    friend class EventLinks;
    struct Node : EventListNode
    {
        EventLinks* links = nullptr;
    };
    // Removes the first entry pointing at links; false when there is none.
    bool removeFirst(const EventLinks* links);

    EventList m_list;
};
