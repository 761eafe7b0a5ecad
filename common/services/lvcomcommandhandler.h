// The base of every object that serves automation clients: it keeps the
// text of the last error so that a client that got a failure code can ask
// what went wrong, and logs each new error. It carries the module
// protocol's IGUnknown so that a derived handler can be registered as a
// service of the main program.
#pragma once

#include "common/services/moduleprotocol.h"
#include "platform/comauto.h"

class ILVComCommandHandler : public IGUnknown {
public:
    // E_POINTER for a null out; otherwise S_OK and a new copy of the text
    // (null when none is recorded) that the caller frees.
    virtual long GetLastError(wchar_t** out) = 0;
    virtual void SetLastError(CString text) = 0;
    virtual void SetLastError(wchar_t* text) = 0;
};

class CLVComCommandHandler : public ILVComCommandHandler {
public:
    CLVComCommandHandler() = default;
    CLVComCommandHandler(const CLVComCommandHandler& other);
    CLVComCommandHandler& operator=(const CLVComCommandHandler& other);
    ~CLVComCommandHandler() override;

    long GetLastError(wchar_t** out) override;
    // An empty text keeps the recorded error; any other goes through the
    // wchar_t* form, so that a derived handler overriding it sees every error.
    void SetLastError(CString text) override;
    // Null clears the recorded text. Throws std::bad_alloc when the copy
    // cannot be made; the recorded text is then null.
    void SetLastError(wchar_t* text) override;

private:
    BSTR m_error = nullptr;
};
