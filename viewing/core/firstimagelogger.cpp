#include "viewing/core/firstimagelogger.h"

#include "basecraft/eventlog.h"
#include "paneforge/viewing/viewportmsgs.h"

#include <memory>

namespace {

constexpr int kLogFirstImage = 32621;

// Detaches the logger it holds before deleting it, at exit too.
struct SHolder {
    struct SDetach {
        void operator()(CFirstImageDisplayLogger* logger) const {
            CUIMsgViewportUpdated::DetachObserver(logger);
            delete logger;
        }
    };
    std::unique_ptr<CFirstImageDisplayLogger, SDetach> logger;
};

SHolder& Holder() {
    static SHolder s_holder;
    return s_holder;
}

} // namespace

void CFirstImageDisplayLogger::Start() {
    Holder().logger.reset();
    auto* logger = new CFirstImageDisplayLogger;
    CUIMsgViewportUpdated::AttachObserver(logger);
    Holder().logger.reset(logger);
}

void CFirstImageDisplayLogger::Reset() { Holder().logger.reset(); }

bool CFirstImageDisplayLogger::IsWaiting() { return Holder().logger != nullptr; }

void CFirstImageDisplayLogger::OnNotify(const CUIMsgViewportUpdated&) {
    NGEventLog::LogIf(NGEventLog::Information, kLogFirstImage,
                      NGEventLog::CMessage(L"First Image Displayed"));
    // Deletes this logger: nothing of it is used after.
    Reset();
}
