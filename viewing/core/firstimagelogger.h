// CFirstImageDisplayLogger: the end of the first-image timing. A View
// command that finds information logged starts one; the next painted
// viewport logs "First Image Displayed" and ends it. At most one waits.
#pragma once

#include "basecraft/messages.h"

class CUIMsgViewportUpdated;

class CFirstImageDisplayLogger final : public TIObserver<CUIMsgViewportUpdated> {
public:
    // A new logger waits for the next painted viewport; one still waiting
    // from an earlier command goes.
    static void Start();
    // The waiting logger goes without logging.
    static void Reset();
    static bool IsWaiting();

    void OnNotify(const CUIMsgViewportUpdated& message) override;

private:
    CFirstImageDisplayLogger() = default;
};
