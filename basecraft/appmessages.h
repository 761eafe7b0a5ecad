// The messages the application base sends to the whole process at once:
// idle (with the count of the idle pass), pre-exit, and device change.
#pragma once

#include "basecraft/messages.h"
#include "platform/cstring.h"

#include <utility>

class CGMsgIdle final : public TMsgSync<CGMsgIdle> {
public:
    explicit CGMsgIdle(long count) : m_lCount(count) {}
    long GetCount() const { return m_lCount; }

private:
    long m_lCount;
};

class CGMsgPreExit final : public TMsgSync<CGMsgPreExit> {};

class CGMsgDeviceChange final : public TMsgSync<CGMsgDeviceChange> {
public:
    // The event code and data word of the system's device notification, and the device's name.
    // An eject request (0x8006) has the data word 6, the handle kind of its header.
    CGMsgDeviceChange(unsigned int eventType, CString device, unsigned long data)
        : m_nEventType(eventType), m_strDevice(std::move(device)), m_nData(data) {}
    unsigned int GetEventType() const { return m_nEventType; }
    const CString& GetDevice() const { return m_strDevice; }
    unsigned long GetData() const { return m_nData; }

private:
    unsigned int m_nEventType;
    CString m_strDevice;
    unsigned long m_nData;
};
