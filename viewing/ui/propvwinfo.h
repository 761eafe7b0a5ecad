// The three small pages of the viewer's configuration: the tool-tab
// information page (CPropVWPatientInfo), the modality page
// (CPropVWModalityMisc, Common's per-modality settings) and the viewport
// annotation page (CPropVWViewportAnnotation, the display engine's corner
// and edge texts per modality).
#pragma once

#include "viewing/ui/propmodalityannot.h"
#include "viewing/ui/propmodalitymisc.h"

class CPropVWPatientInfo : public CUIPropertyPage {
public:
    static constexpr UINT kTemplate = 15110;
    static constexpr NViewPageAudience::EAudience kAudience = NViewPageAudience::Everyone;
    static constexpr int kActive = 154, kSize = 159, kSizeSpin = 167, kFormat = 153;

    CPropVWPatientInfo() : CUIPropertyPage(false) {}
    void Construct(int level);
    BOOL OnSetActive() override;
};

class CPropVWModalityMisc : public CPropModalityMisc {
public:
    static constexpr UINT kTemplate = 15107;

    // Over Common's per-user "Modalities" key, made when missing.
    void Construct(int level);
    BOOL OnSetActive() override;
};

class CPropVWViewportAnnotation : public CPropModalityAnnot {
public:
    // Over the display engine's viewport-annotation key.
    void Construct(int level);
    BOOL OnSetActive() override;
};
