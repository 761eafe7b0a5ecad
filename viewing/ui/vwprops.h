// CVWProps: the viewer's configuration sheet. It owns every page of the
// viewer's configuration and adds those the user is offered, in the
// viewer's order; the configure command runs it modally.
#pragma once

#include "common/desktop/lvpropstatuspermissions.h"
#include "paneforge/framework/uipropertysheet.h"
#include "viewing/ui/propadmin.h"
#include "viewing/ui/propfiltersetlist.h"
#include "viewing/ui/propvwcutlines.h"
#include "viewing/ui/propvwgeneral.h"
#include "viewing/ui/propvwimageannotation.h"
#include "viewing/ui/propvwinfo.h"
#include "viewing/ui/propvwpictorial.h"
#include "viewing/ui/propvwpopup.h"

class CVWProps : public CUIPropertySheetWithDefault {
public:
    static constexpr unsigned int kCaption = 15160, kRestartText = 30833, kRestartCaption = 30834;

    // The pages constructed for the user level; the administrator and
    // viewport-annotation pages are added only for a local administrator.
    CVWProps(int userLevel, bool administrator);
    // The local administrator as the system says.
    explicit CVWProps(int userLevel);
    ~CVWProps() override;

    // The pages, in the order of declaration (not of the tabs).
    CPropVWGeneral m_general;
    CPropVWPopup m_popup;
    CPropVWPatientInfo m_patientInfo;
    CPropVWModalityMisc m_modality;
    CPropVWImageAnnotation m_imageAnnotation;
    CPropVWCutlines m_cutlines;
    CPropVWViewportAnnotation m_viewportAnnotation;
    CPropVWPictorial m_pictorial;
    CPropVWFilterSetList m_filterSets;
    CLVPropStatusPermissions m_statusPermissions;
    CPropertyPageAdmin m_admin;
};
