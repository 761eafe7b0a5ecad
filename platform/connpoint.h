// The connection point of an event source: it lives inside its container,
// counts on the container's references, and calls its sinks' IDispatch by
// the event's DISPID in the order they connected.
#pragma once

#include "platform/comauto.h"

#include <vector>

class CEventConnectionPoint final : public IConnectionPoint {
public:
    CEventConnectionPoint(IUnknown* container, const IID& events) : m_container(container), m_events(events) {}
    CEventConnectionPoint(const CEventConnectionPoint&) = delete;
    CEventConnectionPoint& operator=(const CEventConnectionPoint&) = delete;
    ~CEventConnectionPoint() override { Clear(); }

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return m_container->AddRef(); }
    ULONG Release() override { return m_container->Release(); }
    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT Unadvise(DWORD cookie) override;

    const IID& Events() const { return m_events; }
    bool HasSinks() const { return !m_sinks.empty(); }
    // Calls the event on every sink (each held for its call, since a handler
    // may disconnect meanwhile); result, when given, is the last sink's.
    void Fire(DISPID id, DISPPARAMS* params, VARIANT* result);
    // Calls the event on every sink as Fire does, asking for no result, and
    // sums up their answers: E_NOINTERFACE without sinks, else the first
    // sink's answer unless a later one failed, and then the last failure.
    HRESULT FireEvent(DISPID id, DISPPARAMS* params);
    // Lets every sink go, as the container does when it goes.
    void Clear();

private:
    struct SSink {
        DWORD cookie;
        IDispatch* sink;
    };
    IUnknown* m_container;
    IID m_events;
    std::vector<SSink> m_sinks;
    DWORD m_next = 0;
};
