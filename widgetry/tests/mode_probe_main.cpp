// Prints the display-mode key that a calibration of the first screen is
// stored under, and what reading it back gives, on the display Qt finds.
// The Xvfb test compares the key with what xdpyinfo reports.
#include "widgetry/monitorsystem.h"

#include "platform/ui/qtbackend.h"
#include "platform/ui/winapp.h"

#include <cstdio>

int main() {
    CGKey::SetAppBaseKeyName(L"Lumivue", L"8.0", L"8.0");
    CWinApp app(L"Lumivue display mode");
    if (!NUi::InstallQtBackend(&app)) return 2;
    const COleDateTime now(2026, 6, 1, 12, 0, 0);
    CCtlMonitorSystem::SetClock([now] { return now; });
    int status = 1;
    {
        CCtlMonitorSystem* system = CCtlMonitorSystem::Instance();
        CCtlMonitor& monitor = system->GetMonitor(0);
        CGKey key;
        if (monitor.SetPixelSpacing(0.25, 0.25) && monitor.SetCalibrationTime(COleDateTime(now.m_dt - 20)) &&
            system->OpenSettingsKey(&key, 0, false)) {
            double x = 0, y = 0;
            const bool calibrated = monitor.GetPixelSpacing(&x, &y);
            std::printf("%s\n%d %g %g\n", key.GetName(true).ToUtf8().c_str(), calibrated ? 1 : 0, x, y);
            status = 0;
        }
        system->Terminate();
    }
    NUi::RemoveQtBackend();
    std::fflush(stdout);
    return status;
}
