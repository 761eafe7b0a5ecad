// CPropertyPageAdmin: the "Machine" page of the viewer's configuration, the
// settings that hold for the whole workstation: cutlines, Direct View and
// its fallback retrieve AE title, the multi-study save mode, the number of
// cine viewports and the font of the texts viewports draw over images.
#pragma once

#include "basecraft/rg.h"
#include "paneforge/framework/uipropertypage.h"
#include "viewing/ui/viewpageaudience.h"
#include "widgetry/fontinfo.h"

class CPropertyPageAdmin : public CUIPropertyPage {
public:
    static constexpr UINT kTemplate = 15598;
    static constexpr NViewPageAudience::EAudience kAudience = NViewPageAudience::Administrators;
    static constexpr int kRequireFrameOfReference = 144, kFontButton = 259, kFontSample = 260, kDirectView = 524,
                         kRetrieveAETitle = 531, kMultiStudySaveMode = 142, kCinesMaximum = 160, kCinesSpin = 168;

    CPropertyPageAdmin();
    void Construct(int level);

    void OnInitPropertyPage() override;
    BOOL OnSetActive() override;
    void OnOK() override;

    // The connection service's origins (their AE titles), each text once
    // whatever its case, an empty text first when asked; the list is left
    // as it was when the service cannot be reached.
    static void GetConnectOrigins(RG<CString>* list, bool addEmpty);

    // Takes the font when it differs from the viewport font as viewports draw
    // it (black as white); whether it did.
    bool TakeFont(const CCtlFontInfo& font);
    const CCtlFontInfo& GetViewportFont() const { return m_font; }

protected:
    void OnFont();

private:
    CCtlFontInfo m_font{L"Arial", 140, 0, true};
    bool m_fontChanged = false;

    DECLARE_MESSAGE_MAP()
};
