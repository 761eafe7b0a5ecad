// ISpineSessionObserver: what the smart-card session is told about itself
// by its timer threads: the card taken out, the heartbeat due, idle and
// session time-outs near and reached (remaining times in milliseconds).
#pragma once

class ISpineSessionObserver {
public:
    virtual ~ISpineSessionObserver();
    virtual void OnSmartcardRemoved() = 0;
    virtual void OnSessionTimeout() = 0;
    virtual void OnSessionTimeoutWarning(bool flag, long remaining) = 0;
    virtual void OnIdleTimeout() = 0;
    virtual void OnIdleTimeoutWarning(bool flag, long remaining) = 0;
    virtual void OnHeartbeat() = 0;
};
