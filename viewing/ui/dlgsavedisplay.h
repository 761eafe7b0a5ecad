// CSaveDisplaySettings: stores how a viewport shows its image as the display
// defaults of the image's modality or of its specific settings ID, or
// removes the stored defaults of that ID.
#pragma once

#include "basecraft/refobject.h"
#include "modelcore/palettecolorlut.h"
#include "modelcore/windowlevel.h"
#include "pixelvane/filter.h"
#include "pixelvane/orient.h"
#include "widgetry/dialogex.h"

#include <utility>
#include <vector>

class CDImage;
class CUIViewport;

// The display state of a viewport that the dialog proposes first.
struct SSaveDisplayNow {
    CDWindowLevel windowLevel;
    ref_ptr<const CVFilter> filter;
    EVQuality quality = QUALITY_INTERPOLATION;
    CVZoom zoom;
    // Without a cine: type 2 and direction 1.
    EVCineType cineType = CINE_DEFAULT;
    EVCineDir cineDir = CINE_DOWN;
    bool hasCine = false;
    int cineSpeed = 0;

    // Read from a viewport that shows an image.
    static SSaveDisplayNow FromViewport(CUIViewport* viewport);
};

class CSaveDisplaySettings : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 15600;
    // Check box and drop-down list of each setting.
    static constexpr int kCheckWindow = 1113, kCheckQuality = 1114, kCheckPalette = 1115, kCheckZoom = 1116,
                         kCheckSpeed = 1117, kCheckCine = 1118, kCheckFilter = 1119;
    static constexpr int kListWindow = 1101, kListPalette = 1103, kListQuality = 1104, kListZoom = 1105,
                         kListSpeed = 1108, kListCine = 1110, kListFilter = 1111;
    static constexpr int kModality = 1106, kSpecific = 1107, kSpecificId = 15609, kRemove = 1122;
    static constexpr unsigned int kTextNone = 30671, kTextTamrixFilter = 1120, kTextModality = 15163,
                                  kTextSpecific = 15165, kTextRemove = 15166, kTextCineManual = 19663,
                                  kTextCineOn = 19786, kTextForward = 19665, kTextBackward = 19664;

    // The viewport must show an image.
    explicit CSaveDisplaySettings(CUIViewport* viewport);
    // The state given directly; the image outlives the dialog.
    CSaveDisplaySettings(CWnd* parent, const CDImage* image, const SSaveDisplayNow& now);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCheck(UINT id);
    void OnRemove();

private:
    void FillWindowLevels();
    void FillPalettes();
    void FillFilters();
    void FillQualities();
    void FillZooms();
    void FillCineModes();
    void FillCineSpeeds();
    // The index of the value the selected item of a list stands for, or -1.
    int Chosen(int listId) const;
    bool IsSpecific() const;

    const CDImage* m_image;
    SSaveDisplayNow m_now;
    std::vector<CDWindowLevel> m_windowLevels;
    std::vector<CVZoom> m_zooms;
    std::vector<EVQuality> m_qualities;
    std::vector<std::pair<EVCineType, EVCineDir>> m_cineModes;
    std::vector<int> m_cineSpeeds;
    std::vector<ref_ptr<const CVFilter>> m_filters;
    std::vector<ref_ptr<const CDPaletteColorLUT>> m_palettes;

    DECLARE_MESSAGE_MAP()
};
