// The two interfaces a RIS implementation plug-in implements: the plug-in
// object IRisImplementation and its RIS functions IRisAccess, and the base
// class CRRisImplementation whose every default answers "not implemented",
// so that a plug-in overrides only what it supports. Counted arguments are
// passed by value: the callee holds its own count for the call.
#pragma once

#include "basecraft/rg.h"
#include "basecraft/rgr.h"
#include "orderlink/risitems.h"
#include "orderlink/risresult.h"
#include "platform/cstring.h"

class CWnd;
class IRisEventSink;
class IRisList;
class IRisMetaListItem;

class LV_ORDERLINK_API IRisAccess {
public:
    virtual ~IRisAccess() = 0;
    // RIS_S_IMPLEMENTED when the implementation provides the function.
    virtual RISRESULT IsFunctionImplemented(ERisFunction function) = 0;
    virtual CString GetErrorText(RISRESULT code) = 0;
    // Appends the descriptions of the lists the source offers.
    virtual RISRESULT QueryMetaList(RGR<IRisMetaListItem>* lists) = 0;
    // Creates the list that a description names.
    virtual RISRESULT QueryList(ref_ptr<IRisMetaListItem> which, ref_ptr<IRisList>* list) = 0;
    // The tags name what the caller wants filled in; empty for a mere check.
    virtual RISRESULT QueryPatient(ref_ptr<IRisBase> item, const RG<unsigned long>& tags) = 0;
    virtual RISRESULT QueryStudy(ref_ptr<IRisBase> item, const RG<unsigned long>& tags) = 0;
    virtual RISRESULT QuerySeries(ref_ptr<IRisStudy> study, const RG<unsigned long>& tags) = 0;
    virtual RISRESULT QueryImage(ref_ptr<IRisSeries> series, const RG<unsigned long>& tags) = 0;
    virtual RISRESULT QueryResult(ref_ptr<IRisStudy> study, const RG<unsigned long>& tags) = 0;
    virtual RISRESULT QueryInterpretation(ref_ptr<IRisResult> result, const RG<unsigned long>& tags) = 0;
    // The second image query of a series, with a query data set.
    virtual RISRESULT QueryImageEx(ref_ptr<IRisSeries> series, const NDcm::CSet& query) = 0;
    virtual RISRESULT IsNotificationImplemented(ERisNotification kind) const = 0;
    virtual RISRESULT Notification(ERisNotification kind, const NDcm::CSet& data) = 0;
    virtual RISRESULT IsTransactionImplemented(ERisTransaction kind) const = 0;
    virtual RISRESULT Transaction(ERisTransaction kind, const NDcm::CSet& in, NDcm::CSet* out) = 0;
    virtual RISRESULT RetrieveResult(ref_ptr<IRisStudy> study, int index, ref_ptr<IRisSafeResult>* result) = 0;
    virtual RISRESULT StoreResult(ref_ptr<IRisSafeResult> result) = 0;
    virtual RISRESULT RemoveResult(ref_ptr<IRisSafeResult> result) = 0;
};

// The object a plug-in's factory makes; whoever loads the plug-in owns it.
class LV_ORDERLINK_API IRisImplementation {
public:
    virtual ~IRisImplementation();
    virtual CString GetShortName() = 0;
    virtual CString GetDescription() = 0;
    // Shows the plug-in's configuration dialog; true when the user confirmed it.
    virtual bool ConfigureDll(CWnd* parent) = 0;
    // The plug-in's RIS functions, alive as long as this object; may be null.
    virtual IRisAccess* Access() = 0;
};

class LV_ORDERLINK_API CRRisImplementation : public IRisImplementation, public IRisAccess {
public:
    CRRisImplementation();
    CRRisImplementation(const CRRisImplementation&);
    CRRisImplementation& operator=(const CRRisImplementation&);
    ~CRRisImplementation() override;

    bool ConfigureDll(CWnd* parent) override;
    IRisAccess* Access() override;

    RISRESULT QueryMetaList(RGR<IRisMetaListItem>* lists) override;
    RISRESULT QueryList(ref_ptr<IRisMetaListItem> which, ref_ptr<IRisList>* list) override;
    RISRESULT QueryPatient(ref_ptr<IRisBase> item, const RG<unsigned long>& tags) override;
    RISRESULT QueryStudy(ref_ptr<IRisBase> item, const RG<unsigned long>& tags) override;
    RISRESULT QuerySeries(ref_ptr<IRisStudy> study, const RG<unsigned long>& tags) override;
    RISRESULT QueryImage(ref_ptr<IRisSeries> series, const RG<unsigned long>& tags) override;
    RISRESULT QueryResult(ref_ptr<IRisStudy> study, const RG<unsigned long>& tags) override;
    RISRESULT QueryInterpretation(ref_ptr<IRisResult> result, const RG<unsigned long>& tags) override;
    RISRESULT IsNotificationImplemented(ERisNotification kind) const override;
    RISRESULT Notification(ERisNotification kind, const NDcm::CSet& data) override;
    RISRESULT IsTransactionImplemented(ERisTransaction kind) const override;
    RISRESULT Transaction(ERisTransaction kind, const NDcm::CSet& in, NDcm::CSet* out) override;
    RISRESULT RetrieveResult(ref_ptr<IRisStudy> study, int index, ref_ptr<IRisSafeResult>* result) override;
    RISRESULT StoreResult(ref_ptr<IRisSafeResult> result) override;
    RISRESULT RemoveResult(ref_ptr<IRisSafeResult> result) override;
};

// The factory every RIS implementation plug-in exports by this plain name:
// it gets the full path of its registry key and the event sink (empty and
// null when the caller only probes the plug-in's names), and returns a new
// implementation or null.
extern "C" {
using PFNewIRisImplementation = IRisImplementation* (*)(CString keyPath, IRisEventSink* sink);
}
constexpr const char* kNewIRisImplementationName = "PNewIRisImplementation";
