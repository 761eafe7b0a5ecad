// CGCmdState: what a command reports about itself — its state, the work
// done and still to do, the item it works on, its error and success. The
// command's thread writes it; everyone else sees copies (Clone()).
#pragma once

#include "basecraft/ostreltick.h"
#include "platform/cstring.h"

#include <memory>

enum ECmdState {
    CMD_QUEUED = 1,
    CMD_STARTED = 2,
    CMD_PROGRESSING = 3,
    CMD_CANCELING = 4,
    CMD_FINISHED = 5,
    CMD_CANCELED = 6
};

class CGCmdState {
public:
    // Queued, nothing completed, not started, no item, no error, no success.
    CGCmdState(int total, COstrelTick estimate, CString name, unsigned long animation);
    CGCmdState(const CGCmdState&) = default;
    CGCmdState& operator=(const CGCmdState&) = default;
    virtual ~CGCmdState() = default;

    // A full copy, of the derived class too.
    virtual std::unique_ptr<CGCmdState> Clone() const;

    ECmdState GetState() const { return m_state; }
    int GetTotal() const { return m_nTotal; }
    double GetCompleted() const { return m_dCompleted; }
    COstrelTick GetEstimate() const { return m_estimate; }
    COstrelTick GetStarted() const { return m_started; }
    const CString& GetName() const { return m_strName; }
    const CString& GetItem() const { return m_strItem; }
    const CString& GetError() const { return m_strError; }
    bool GetSuccess() const { return m_bSuccess; }
    unsigned long GetAnimation() const { return m_nAnimation; }

    void SetTotal(int total) { m_nTotal = total; }
    void SetItem(const CString& item) { m_strItem = item; }
    void SetError(const CString& error) { m_strError = error; }
    void SetStarted(COstrelTick started);
    void SetFinished(bool success);
    void SetCanceled() { m_state = CMD_CANCELED; }
    // A command asked to stop after it ended keeps its end: its observers
    // are still to hear of it.
    void SetCanceling() {
        if (m_state != CMD_FINISHED && m_state != CMD_CANCELED) m_state = CMD_CANCELING;
    }
    // Progressing. An estimate of INFINITE_TICK asks for one extrapolated
    // from the time since the start and the share completed.
    void SetProgress(double completed, COstrelTick estimate);

private:
    ECmdState m_state = CMD_QUEUED;
    int m_nTotal;
    double m_dCompleted = 0;
    COstrelTick m_estimate;
    COstrelTick m_started = INFINITE_TICK;
    CString m_strName;
    CString m_strItem;
    unsigned long m_nAnimation;
    CString m_strError;
    bool m_bSuccess = false;
};
