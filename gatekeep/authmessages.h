// The messages of the PACS access control to the user-interface thread:
// CMsgAuthentication asks that the user be authenticated or logged off,
// CMsgSession carries a timer event of the smart-card session.
#pragma once

#include "basecraft/messages.h"
#include "platform/cstring.h"

class CEvent;

class CMsgAuthentication : public TMsg<CMsgAuthentication> {
public:
    enum EKind : int {
        Authenticate = 0,
        SaveWorkAndLogOff = 1,
        LogOff = 2,
    };
    explicit CMsgAuthentication(int kind);
    // done: set by the handler once it has handled the request (not owned).
    CMsgAuthentication(int kind, CEvent* done);
    // text: shown to the user.
    CMsgAuthentication(int kind, CString text);

    int GetKind() const { return m_kind; }
    CEvent* GetDoneEvent() const { return m_done; }
    const CString& GetText() const { return m_text; }

private:
    int m_kind;
    CEvent* m_done = nullptr;
    CString m_text;
};

class CMsgSession : public TMsg<CMsgSession> {
public:
    explicit CMsgSession(int kind);
    CMsgSession(int kind, bool flag, long value);

    int GetKind() const { return m_kind; }
    bool GetFlag() const { return m_flag; }
    long GetValue() const { return m_value; }

private:
    int m_kind;
    bool m_flag = true;
    long m_value = -1;
};
