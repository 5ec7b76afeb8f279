/*
 * Keeps handler lists that can change while they are being walked, and ties handlers to the
 * objects that own them. An Event holds its HandlerNodes in an EventList, whose unlink moves live
 * iterators off a node before it is freed. For handlers with an owner, EventLinks records (owner,
 * handle) pairs, and the OwnerLinkList holds an entry for each EventLinks that names it. Whichever
 * side dies first clears its traces from the other: ~EventBase takes out the owners' entries, and
 * ~OwnerLinkList erases the handlers through m_remove.
 */
#include "core/Event.h"

// ---- EventList ----

EventList::EventList() : sentinel(new EventListNode)
{
    // An empty list is the sentinel linked to itself, so append and unlink need no case for a
    // missing neighbour.
    sentinel->next = sentinel;
    sentinel->prev = sentinel;
}

EventList::~EventList()
{
    detachIterators();
    delete sentinel;
}

void EventList::append(EventListNode* node)
{
    EventListNode* last = sentinel->prev;
    node->prev = last;
    node->next = sentinel;
    last->next = node;
    sentinel->prev = node;
    ++count;
}

void EventList::unlink(EventListNode* node)
{
    // An iterator on the removed node steps back, so its next advance lands on the node
    // that followed the removed one.
    for (EventListIterator* it = iterators; it; it = it->m_nextLive) {
        if (it->m_node == node)
            it->m_node = node->prev;
    }
    node->prev->next = node->next;
    node->next->prev = node->prev;
    node->next = node->prev = nullptr;
    --count;
}

void EventList::detachIterators()
{
    EventListIterator* it = iterators;
    while (it) {
        EventListIterator* next = it->m_nextLive;
        // A null m_owner makes the iterator's destructor return at once instead of writing to the
        // chain head of a dead list.
        it->m_owner = nullptr;
        it->m_prevLive = it->m_nextLive = nullptr;
        it = next;
    }
    iterators = nullptr;
}

// ---- EventListIterator ----

EventListIterator::EventListIterator(EventList& list, EventListNode* node) : m_node(node)
{
    if (node == list.sentinel)
        return; // the sentinel never moves, so the end iterator stays out of the chain
    // Points at the chain head itself, so the destructor can replace the head when this iterator
    // is first in the chain.
    m_owner = &list.iterators;
    m_nextLive = list.iterators;
    if (m_nextLive)
        m_nextLive->m_prevLive = this;
    list.iterators = this;
}

EventListIterator::~EventListIterator()
{
    if (!m_owner)
        return;
    if (m_prevLive)
        m_prevLive->m_nextLive = m_nextLive;
    else
        *m_owner = m_nextLive;
    if (m_nextLive)
        m_nextLive->m_prevLive = m_prevLive;
}

// ---- EventBase ----

EventBase::EventBase() = default;

EventBase::~EventBase()
{
    // Runs while m_links is alive, because it drops each handler's pair and owner entry through
    // it.
    clear();
    if (m_links) {
        m_links->detachPeers();
        delete m_links; // clears its nodes, frees its sentinel, detaches its iterators
        m_links = nullptr;
    }
    while (!m_list.empty())
        eraseNode(m_list.first());
    // EventList's destructor detaches the remaining live iterators and frees the sentinel.
}

CallbackTarget* EventBase::targetOf(EventListNode* node)
{
    return static_cast<HandlerNode*>(node)->callback.rawTarget();
}

EventBase::Handle EventBase::addHandlerBase(const CallbackBase& callback, OwnerLinkList* owner)
{
    auto* node = new HandlerNode;
    node->callback = callback;
    m_list.append(node);
    // Nodes are never moved, so the Callback's address identifies the handler until its node is
    // erased.
    Handle handle = &node->callback;
    if (owner) {
        if (!m_links)
            m_links = new EventLinks(&EventBase::removeHandlerByHandle, *this);
        m_links->add(*owner, handle);
    }
    return handle;
}

EventListIterator EventBase::findHandlerBase(const CallbackBase& callback)
{
    EventListNode* found = m_list.sentinel;
    {
        EventListIterator it(m_list, m_list.first());
        for (; it.node() != m_list.sentinel; it.advance()) {
            if (static_cast<HandlerNode*>(it.node())->callback == callback) {
                found = it.node();
                break;
            }
        }
    }
    // Iterators cannot be copied, so a new one is made on the found node; without a match that is
    // still the sentinel, the end iterator.
    return EventListIterator(m_list, found);
}

bool EventBase::removeHandlerBase(const CallbackBase& callback)
{
    EventListIterator it = findHandlerBase(callback);
    return eraseHandler(it);
}

bool EventBase::eraseHandler(EventListIterator& it)
{
    EventListNode* node = it.node();
    if (node == m_list.sentinel || !node)
        return false;
    // The pairs go before the node is freed: a leftover handle could later match a new handler
    // allocated at the same address.
    if (m_links)
        m_links->removeHandle(&static_cast<HandlerNode*>(node)->callback);
    eraseNode(node);
    return true;
}

bool EventBase::removeHandlerByHandle(EventBase& event, Handle handle)
{
    bool removed = false;
    EventListIterator it(event.m_list, event.m_list.first());
    while (it.node() != event.m_list.sentinel) {
        EventListNode* node = it.node();
        if (&static_cast<HandlerNode*>(node)->callback == handle) {
            event.eraseHandler(it); // moves it back to the predecessor
            removed = true;
        }
        // With A, B, C and B erased, the iterator stands on A and this moves it to C.
        it.advance();
    }
    return removed;
}

void EventBase::eraseNode(EventListNode* node)
{
    // Unlinking comes first because live iterators on the node need its prev pointer to step back.
    m_list.unlink(node);
    delete static_cast<HandlerNode*>(node); // destroys the Callback and its target
}

void EventBase::clear()
{
    if (m_links) {
        EventListIterator it(m_list, m_list.first());
        for (; it.node() != m_list.sentinel; it.advance())
            m_links->removeHandle(&static_cast<HandlerNode*>(it.node())->callback);
    }
    // Each erased node is the first one, so a fire's iterator ends up on the sentinel, and its
    // next advance stays there unless a handler has been added since.
    while (!m_list.empty())
        eraseNode(m_list.first());
}

// ---- EventLinks ----

EventLinks::EventLinks(RemoveFn remove, EventBase& event) : m_remove(remove), m_event(&event) {}

EventLinks::~EventLinks() { clear(); }

void EventLinks::add(OwnerLinkList& owner, EventBase::Handle handle)
{
    // An owner gets one entry per EventLinks but one pair per handler: three handlers on one Event
    // make three pairs and one entry.
    if (!owner.contains(this)) {
        auto* entry = new OwnerLinkList::Node;
        entry->links = this;
        owner.m_list.append(entry);
    }
    auto* node = new Node;
    node->owner = &owner;
    node->handle = handle;
    m_list.append(node);
}

void EventLinks::removeHandle(EventBase::Handle handle)
{
    EventListIterator it(m_list, m_list.first());
    while (it.node() != m_list.sentinel) {
        auto* node = static_cast<Node*>(it.node());
        if (node->handle == handle) {
            OwnerLinkList* owner = node->owner;
            m_list.unlink(node);
            delete node;
            bool ownerHasMore = false;
            // The owner's entry stays while another pair names it: with two handlers, removing the
            // first keeps the entry and removing the second drops it.
            for (EventListNode* n = m_list.first(); n != m_list.sentinel; n = n->next) {
                if (static_cast<Node*>(n)->owner == owner) {
                    ownerHasMore = true;
                    break;
                }
            }
            if (!ownerHasMore)
                owner->removeFirst(this);
        }
        it.advance();
    }
}

void EventLinks::detachPeers()
{
    // An owner with several pairs loses its entry at the first; the later calls find nothing and
    // return false.
    for (EventListNode* n = m_list.first(); n != m_list.sentinel; n = n->next)
        static_cast<Node*>(n)->owner->removeFirst(this);
}

void EventLinks::clear()
{
    while (!m_list.empty()) {
        EventListNode* node = m_list.first();
        m_list.unlink(node);
        delete static_cast<Node*>(node);
    }
}

// ---- OwnerLinkList ----

OwnerLinkList::~OwnerLinkList()
{
    while (!m_list.empty()) {
        auto* entry = static_cast<Node*>(m_list.first());
        EventLinks* links = entry->links;
        EventBase::Handle handle = nullptr;
        for (EventListNode* n = links->m_list.first(); n != links->m_list.sentinel; n = n->next) {
            auto* pair = static_cast<EventLinks::Node*>(n);
            if (pair->owner == this) {
                handle = pair->handle;
                break;
            }
        }
        // The removal goes through eraseHandler and removeHandle, which drop the pair and, with
        // the owner's last pair, this list's entry too; an unchanged count means that no pair
        // went.
        const std::uint64_t pairsBefore = links->m_list.count;
        if (handle)
            links->m_remove(*links->m_event, handle);
        // Never loop on an entry whose handler the removal did not take away.
        if (!handle || links->m_list.count == pairsBefore) {
            if (removeFirst(links) && handle) {
                // Pairs left behind must not point at this list any more.
                for (EventListNode* n = links->m_list.first(); n != links->m_list.sentinel;) {
                    auto* pair = static_cast<EventLinks::Node*>(n);
                    // Steps on first, because pair may be deleted below.
                    n = n->next;
                    if (pair->owner == this) {
                        links->m_list.unlink(pair);
                        delete pair;
                    }
                }
            }
        }
    }
}

bool OwnerLinkList::contains(const EventLinks* links) const
{
    for (EventListNode* n = m_list.first(); n != m_list.sentinel; n = n->next) {
        if (static_cast<Node*>(n)->links == links)
            return true;
    }
    return false;
}

bool OwnerLinkList::removeFirst(const EventLinks* links)
{
    for (EventListNode* n = m_list.first(); n != m_list.sentinel; n = n->next) {
        if (static_cast<Node*>(n)->links == links) {
            m_list.unlink(n);
            delete static_cast<Node*>(n);
            return true;
        }
    }
    return false;
}
