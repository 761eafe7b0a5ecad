// Arms the host's time-out with the time-out processor for one engine call
// that may run script code, and disarms it when the call returns.
#pragma once

class COstrelScript;

class CScrTimeoutGuard {
public:
    explicit CScrTimeoutGuard(COstrelScript* host);
    CScrTimeoutGuard(const CScrTimeoutGuard&) = delete;
    CScrTimeoutGuard& operator=(const CScrTimeoutGuard&) = delete;
    ~CScrTimeoutGuard();

private:
    long m_id = -1;
};
