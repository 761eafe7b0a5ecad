// The automation command handlers that modules register in the service
// registry (ids 13, 14 and 17, 18 and 21), and the event dispatchers the
// automation objects advise them with. A handler object is also a
// CLVComCommandHandler: the automation objects reach the same object
// through both conversions, the handler for the work and the command
// handler for the last-error text of every object it serves. The slot
// order is the contract between the program and the modules.
#pragma once

#include "common/services/lvcomcommandhandler.h"

#include "basecraft/guid.h"

// ---- data selector (id 13) ---------------------------------------------------

class ILVComSelEventDispatcher {
public:
    // From any thread; the result of posting the event to the user-interface thread.
    virtual bool WorklistQueried() = 0;

protected:
    ~ILVComSelEventDispatcher() = default;
};

class ILVComSelCommandHandler {
public:
    virtual HRESULT Query(BSTR level, VARIANT tags, VARIANT values, VARIANT* uids) = 0;
    virtual HRESULT GetInfo(BSTR uids, VARIANT tags, VARIANT* info) = 0;
    virtual HRESULT QueryWorklistView(VARIANT tags, VARIANT values, LONG showDialog, LONG keepQuery) = 0;
    virtual HRESULT GetWorklistViewQuery(VARIANT* tags, VARIANT* values) = 0;
    virtual void Advise(ILVComSelEventDispatcher* dispatcher) = 0;
    virtual void Unadvise(ILVComSelEventDispatcher* dispatcher) = 0;

protected:
    ~ILVComSelCommandHandler() = default;
};

// ---- viewer (id 14; its error handler also under id 17) ----------------------

// What changed in the viewer's list of studies.
struct SLVComStudyChange {
    int type; // EStudyChangeType
    CGUID study;
    CGUID series;
    CGUID sopClass;
    CGUID instance;
};

class ILVComViewEventDispatcher {
public:
    virtual void UserNavigated() = 0;
    // Whether some client received it.
    virtual bool UserClickedNext() = 0;
    virtual bool UserClickedPrev() = 0;
    virtual bool UserClickedBack() = 0;
    virtual void StudyChanged(SLVComStudyChange change) = 0;
    virtual void ComNavigated() = 0;

protected:
    ~ILVComViewEventDispatcher() = default;
};

class ILVComViewCommandHandler {
public:
    virtual HRESULT GetCurrentlyViewedItems(VARIANT* uids) = 0;
    virtual HRESULT GoBack(LONG saveBehavior, BSTR studyStatus) = 0;
    virtual HRESULT View(VARIANT uids, BSTR hangingProtocol, LONG saveBehavior, BSTR studyStatus) = 0;
    virtual HRESULT PreviousItem(BSTR hangingProtocol, LONG saveBehavior, BSTR studyStatus) = 0;
    virtual HRESULT NextItem(BSTR hangingProtocol, LONG saveBehavior, BSTR studyStatus) = 0;
    virtual HRESULT Query(BSTR level, VARIANT tags, VARIANT values, VARIANT* uids) = 0;
    virtual HRESULT GetInfo(BSTR uids, VARIANT tags, VARIANT* info) = 0;
    virtual bool Advise(ILVComViewEventDispatcher* dispatcher) = 0;
    virtual bool Unadvise(ILVComViewEventDispatcher* dispatcher) = 0;

protected:
    ~ILVComViewCommandHandler() = default;
};

// ---- integration (id 18) -----------------------------------------------------

class ILVComIntegrationEventDispatcher {
public:
    virtual void UserIssuedCommand(BSTR commandId, BSTR context) = 0;

protected:
    ~ILVComIntegrationEventDispatcher() = default;
};

class ILVComIntegrationCommandHandler {
public:
    virtual void Advise(ILVComIntegrationEventDispatcher* dispatcher) = 0;
    virtual void Unadvise(ILVComIntegrationEventDispatcher* dispatcher) = 0;

protected:
    ~ILVComIntegrationCommandHandler() = default;
};

// ---- Verdo (id 21) -----------------------------------------------------------

class ILVComVerdoEventDispatcher {
public:
    virtual void VerdoCallback(BSTR commandId, BSTR context) = 0;

protected:
    ~ILVComVerdoEventDispatcher() = default;
};

class ILVComVerdoCommandHandler {
public:
    virtual void Advise(ILVComVerdoEventDispatcher* dispatcher) = 0;
    virtual void Unadvise(ILVComVerdoEventDispatcher* dispatcher) = 0;
    virtual HRESULT TriggerCallback(BSTR commandId, BSTR context) = 0;

protected:
    ~ILVComVerdoCommandHandler() = default;
};
