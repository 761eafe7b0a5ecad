// CReportsFactory: the reporting module's service under id 6: reporters
// for the viewer and the report command, and whether reporting is offered
// to a module.
#pragma once

#include "common/services/moduleprotocol.h"

#include <memory>

class CReportsFactory : public IReportsFactory {
public:
    // The modules that may offer reporting: the viewer and the data selector.
    static constexpr int kOriginViewer = 2;
    static constexpr int kOriginSelector = 3;

    // Made on the first call; lives as long as the module.
    static CReportsFactory* Instance();
    ~CReportsFactory() override;
    CReportsFactory(const CReportsFactory&) = delete;
    CReportsFactory& operator=(const CReportsFactory&) = delete;

    // Itself for id 6, else null.
    IGUnknown* QueryInterface(EQueryInterface id) override;
    // The held reporter, which the factory then holds no more; else a new one.
    IReportingWnd* GetReporter() override;
    // Needs the permission to read reports, both result queries of exactly
    // one RIS implementation while reports come through the HIS/RIS
    // interface, and reporting enabled for the viewer (2) or the data
    // selector (3); no other module is offered reporting.
    bool IsReportingAvailable(int moduleOrigin) override;

    // The reporter the next GetReporter hands out, in place of one held before.
    void HoldReporter(std::unique_ptr<IReportingWnd> reporter);
    void ReleaseHeldReporter();

private:
    CReportsFactory();

    std::unique_ptr<IReportingWnd> m_held;
};
