// CCtlMonitorSystem: the process-wide model of the screens that the user
// interface is laid out on. Physical monitors may be split into logical
// ones; logical monitors are arranged into groups of rows and columns as
// configured under the library key's "Monitors"; a configuration that does
// not match the screens falls back to a single monitor. Each group carries
// the settings of the windows shown on it (colour, portrait, rescale
// factor, font).
#pragma once

#include "basecraft/exceptions.h"
#include "basecraft/gkey.h"
#include "basecraft/terminatemgr.h"
#include "platform/cstring.h"
#include "platform/oledatetime.h"
#include "platform/ui/backend.h"
#include "platform/ui/uitypes.h"
#include "widgetry/digo.h"
#include "widgetry/fontinfo.h"

#include <functional>
#include <memory>
#include <vector>

class CDC;
class CFont;
class CWnd;
class CCtlMonitorSystem;
class CCtlMonitorGroup;

// A physical monitor, as the monitor provider enumerates it.
struct HMONITOR__;
using HMONITOR = HMONITOR__*;

inline constexpr const wchar_t* MONITORS_KEY = L"Monitors";
inline constexpr const wchar_t* ADAPTER_ID_TAG = L"Adapter ";
inline constexpr const wchar_t* GROUP_ID_TAG = L"Group ";
inline constexpr const wchar_t* MONITOR_ID_TAG = L"Monitor ";
inline constexpr const wchar_t* MONITOR_LAYOUT_TAG = L"MonitorLayout";
inline constexpr const wchar_t* FONT_CONTROLS_TAG = L"Font";
inline constexpr const wchar_t* RESCALE_CONTROLS_TAG = L"RescaleFactor";
inline constexpr int RESCALE_CONTROLS_DEFAULT = 100;
inline constexpr int RESCALE_CONTROLS_MIN = 50;
inline constexpr int RESCALE_CONTROLS_MAX = 1000;
inline constexpr const wchar_t* IS_COLOR_TAG = L"IsColor";
inline constexpr bool IS_COLOR_DEFAULT = true;
inline constexpr const wchar_t* IS_PORTRAIT_TAG = L"IsPortrait";
inline constexpr bool IS_PORTRAIT_DEFAULT = false;
inline constexpr const wchar_t* DEFAULT_MONITOR_TAG = L"DefaultMonitor";
inline constexpr int DEFAULT_MONITOR_DEFAULT = 1;
inline constexpr const wchar_t* TIME_CALIBRATION_TAG = L"Calibration time";
inline constexpr double TIME_CALIBRATION_DEFAULT = 0.0;
inline constexpr const wchar_t* CALIBRATION_EXPIRATION_DAYS_TAG = L"Calibration Expiration Days";
inline constexpr int CALIBRATION_EXPIRATION_DAYS_DEFAULT = 14;
inline constexpr int CALIBRATION_EXPIRATION_DAYS_MIN = 1;
inline constexpr int CALIBRATION_EXPIRATION_DAYS_MAX = 365;
inline constexpr const wchar_t* MONITOR_PIXEL_SIZE_TAG = L"PixelSize of MonitorID ";
inline constexpr const wchar_t* MONITOR_PIXEL_SIZE_DEFAULT = L"0.0 0.0";
inline constexpr const wchar_t* MONITOR_KEY = L"MonitorID ";
inline constexpr const wchar_t* MONITOR_IDS_TAG = L"Monitor ID(s)";
inline constexpr const wchar_t* MONITOR_IDS_DEFAULT = L"1";
inline constexpr const wchar_t* MONITOR_GROUPS_TAG = L"MonitorGroups";
inline constexpr const wchar_t* MONITOR_GROUPS_DEFAULT = L"";

// Thrown when no monitor can be detected.
class CCtlMonitorException : public CGException {
public:
    explicit CCtlMonitorException(const CString& text) : CGException(text) {}
    CCtlMonitorException(const CCtlMonitorException&) = default;
    CGException* CreateCopy() const override { return new CCtlMonitorException(*this); }
};

// Where the physical monitors come from: the window layer's screens unless
// a test installs its own.
class IMonitorProvider {
public:
    virtual ~IMonitorProvider() = default;
    // The screens with their modes, in enumeration order.
    virtual std::vector<NUi::CScreenMode> GetMonitors() = 0;
};

// One logical monitor: a physical monitor or a part of one.
class CCtlMonitor {
public:
    CCtlMonitor(CCtlMonitorSystem* system, HMONITOR handle, int adapter, int number);

    HMONITOR GetHandle() const { return m_handle; }
    int GetAdapterNr() const { return m_adapter; }
    int GetMonitorNr() const { return m_number; }
    const CRect& GetRect() const { return m_rect; }
    void SetRect(const CRect& rect) { m_rect = rect; }
    CCtlMonitorGroup* GetMonitorGroup() const { return m_group; }
    void SetMonitorGroup(CCtlMonitorGroup* group) { m_group = group; }
    // The values of its group, which must be set.
    bool IsColor() const;
    bool IsPortrait() const;
    unsigned long GetRescaleFactor() const;
    CFont* GetFont(CDC* dc) const;
    // The default user-interface font description.
    static const CCtlFontInfo& GetDefaultFontInfo() { return CCtlFontInfo::GetDefaultUiFont(); }

    // Creates its palette, replacing any earlier one.
    void Init();
    CCtlDigo* GetDigo() const { return m_digo.get(); }
    // The physical monitor's handle in the system's list (the same one).
    HMONITOR GetAdapter() const;
    // Its rectangle within its physical monitor's work area.
    CRect GetWorkArea() const;
    // Bits per pixel of its physical monitor, read once.
    int GetPixelDepth();
    // A context of its physical monitor's display device into dc.
    bool CreateDCW(CDC* dc) const;
    // True-colour screens have no palette to realise: these select and
    // realise the palette on a context of their own, which maps nothing.
    void RealizePaletteForeground();
    void RealizePaletteBackground();
    // The hardware palette of a 256-colour screen; false on any other.
    bool GetMonitorPalette(LOGPALETTE* palette);
    // The stored spacing (mm per pixel) when both are above 0; false too
    // (with the values set) when the calibration has expired.
    bool GetPixelSpacing(double* x, double* y);
    bool SetPixelSpacing(double x, double y);
    bool SetCalibrationTime(const COleDateTime& time);
    // A calibration time is stored and younger than the expiry days.
    bool IsCalibrated();

private:
    HMONITOR m_handle;
    CRect m_rect;
    int m_adapter;
    int m_number;
    int m_depth = 0;
    CCtlMonitorGroup* m_group = nullptr;
    std::unique_ptr<CCtlDigo> m_digo;
    CCtlMonitorSystem* m_system;
};

// A group of logical monitors in rows and columns, and the settings of the
// windows shown on it.
class CCtlMonitorGroup {
public:
    explicit CCtlMonitorGroup(CCtlMonitorSystem* system);

    void SetLayout(int rows, int columns);
    int GetRowCount() const { return m_rows; }
    int GetColCount() const { return m_columns; }
    int GetMonitorCount() const { return m_rows * m_columns; }
    void SetIndexFirstMonitor(int index) { m_first = index; }
    int GetIndexFirstMonitor() const { return m_first; }
    // Null outside the group.
    CCtlMonitor* GetMonitor(int row, int column) const;
    CCtlMonitor* GetMonitor(int index) const;

    bool IsColor() const { return m_isColor; }
    bool IsPortrait() const { return m_isPortrait; }
    // Percent; 100 is no rescaling.
    unsigned long GetRescaleFactor() const { return m_rescale; }
    // The group's user-interface font.
    CFont* GetFont(CDC* dc) { return m_font.GetFont(dc); }
    CCtlFontInfo& GetFontInfo() { return m_font; }
    // Reads "Font", "RescaleFactor", "IsPortrait" and "IsColor" of a group key.
    void RestoreFromRegistry(const CGKey& key);

private:
    int m_rows = 1;
    int m_columns = 1;
    int m_first = 0;
    CCtlFontInfo m_font;
    bool m_isColor = IS_COLOR_DEFAULT;
    bool m_isPortrait = IS_PORTRAIT_DEFAULT;
    unsigned long m_rescale = RESCALE_CONTROLS_DEFAULT;
    CCtlMonitorSystem* m_system;
};

class CCtlMonitorSystem : public CGTerminateable {
public:
    // Called once per physical monitor by EnumPhysicalMonitors; false stops the enumeration.
    class IEnumDelegate {
    public:
        virtual ~IEnumDelegate() = default;
        virtual bool OnMonitor(HMONITOR handle, CDC* dc, const CRect& rect) = 0;
    };

    // The process-wide system, built on first use; throws CCtlMonitorException
    // when no monitor is found (a later call tries again).
    static CCtlMonitorSystem* Instance();
    // Replaces where monitors come from (null: the window layer's screens);
    // takes effect when the system is next built.
    static void SetMonitorProvider(std::shared_ptr<IMonitorProvider> provider);
    // Replaces the clock that calibrations are aged by (null: local time).
    static void SetClock(std::function<COleDateTime()> clock);
    static COleDateTime Now();

    ~CCtlMonitorSystem() override;
    CCtlMonitorSystem(const CCtlMonitorSystem&) = delete;
    CCtlMonitorSystem& operator=(const CCtlMonitorSystem&) = delete;
    // The terminate manager's call: the system goes; Instance builds a new one.
    void Terminate() override;

    void InitializeMonitorGroups();
    // The physical monitors (those meeting the clip rectangle when one is
    // given), each to the delegate; false when there are none to enumerate.
    bool EnumPhysicalMonitors(CDC* dc, const CRect* clip, IEnumDelegate* delegate) const;
    void CreateMonitorsForAdapter(HMONITOR handle, const CRect& rect);
    void CreateMonitorsForAdapter(HMONITOR handle, const NUi::CScreenMode& mode);

    int GetMonitorCount() const { return static_cast<int>(m_monitors.size()); }
    CCtlMonitor& GetMonitor(int index) const { return *m_monitors[static_cast<std::size_t>(index)]; }
    int GetMonitorGroupCount() const { return static_cast<int>(m_groups.size()); }
    CCtlMonitorGroup& GetMonitorGroup(int index) const { return *m_groups[static_cast<std::size_t>(index)]; }
    int GetAdapterCount() const { return static_cast<int>(m_adapters.size()); }
    HMONITOR GetAdapter(int index) const { return m_adapters[static_cast<std::size_t>(index)]; }
    CCtlMonitor& GetDefaultMonitor() const { return GetMonitor(m_defaultMonitor); }
    bool IsMultiMonitor() const { return m_monitors.size() >= 2; }
    bool IsForcedToSingleMonitor(CString* reason = nullptr) const;
    const CGKey& GetMonitorsKey() const { return m_key; }

    // The first monitor containing the point, else the default monitor.
    CCtlMonitor& GetMonitorAt(CPoint point) const;
    // The monitor at the centre of the window's frame (or of the window without one).
    CCtlMonitor& GetMonitorForWindow(const CWnd* wnd) const;
    CCtlMonitorGroup* GetMonitorGroupAt(CPoint point) const;
    CCtlMonitorGroup* GetMonitorGroupForWindow(const CWnd* wnd) const;
    // The first monitor on that physical monitor, else the default monitor.
    const CCtlMonitor& GetMonitorFromHandle(HMONITOR handle) const;
    // The work area of the physical monitor nearest to the point.
    CRect GetMonitorWorkArea(CPoint point) const;
    // The work area of a physical monitor; the primary one's for an unknown index.
    CRect GetAdapterWorkArea(int adapter) const;
    const NUi::CScreenMode& GetAdapterMode(int adapter) const { return m_modes[static_cast<std::size_t>(adapter)]; }
    // A context of that physical monitor's display device into dc, with
    // its size and depth; false for an index that names none.
    bool CreateMonitorDC(CDC* dc, int adapter) const;
    // The display-mode key of a physical monitor ("<w>x<h>; <bpp> bpp; <Hz> Hz" below its adapter key).
    bool OpenSettingsKey(CGKey* key, int adapter, bool create) const;
    bool UseMonochromePalette() const { return m_monochrome; }
    // Every logical monitor is calibrated.
    bool IsCalibrated() const;
    // The stored start-up window position ("Position" of the user), or an empty rectangle.
    CRect GetStartUpPosition() const;
    // The virtual screen's size.
    static int GetScreenAreaWidth();
    static int GetScreenAreaHeight();

private:
    CCtlMonitorSystem();
    void CreateMonitorGroups();
    bool SetMonitorOrder();
    void AssignGroups();
    bool CheckOutlines();
    void FallBack();
    void CheckMonochromePalette();
    int FindMonitorAt(CPoint point) const;

    std::vector<HMONITOR> m_adapters;
    std::vector<NUi::CScreenMode> m_modes;
    mutable std::vector<NUi::CScreenMode> m_enumerated; // of the last enumeration
    std::vector<std::unique_ptr<CCtlMonitor>> m_monitors;
    std::vector<std::unique_ptr<CCtlMonitorGroup>> m_groups;
    int m_defaultMonitor = 0;
    CGKey m_key;
    bool m_forcedSingle = false;
    bool m_monochrome = false;
    CString m_reason;
};
