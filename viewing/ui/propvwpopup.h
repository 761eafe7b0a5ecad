// CPropVWPopup: the page of the viewer's configuration on which the user
// picks the entries of the viewport and selection popup menus that show;
// an unchecked entry is excluded. It also carries the image-stack
// description of cutlines into the running viewer at module start.
#pragma once

#include "basecraft/rg.h"
#include "common/services/moduleprotocol.h"
#include "paneforge/framework/permissiondb.h"
#include "paneforge/framework/uipropertypage.h"
#include "viewing/ui/viewpageaudience.h"
#include "widgetry/checklistboxex.h"

class CGKey;

class CPropVWPopup : public CUIPropertyPage {
public:
    static constexpr UINT kTemplate = 15585;
    static constexpr NViewPageAudience::EAudience kAudience = NViewPageAudience::Everyone;
    static constexpr int kViewportList = 483, kSelectionList = 484;
    static constexpr unsigned long kSubmenu = 0xFFFFFFFFul;

    CPropVWPopup();
    void Construct(int level);

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    void OnOK() override;

    // Whether a menu entry is excluded: its text is among the excluded
    // texts, and it is a submenu (named by text alone) or its id stands at
    // the place of the first such text.
    static bool IsExcluded(unsigned long id, const CString& text, const RG<unsigned long>& excludedIds,
                           const RG<CString>& excludedTexts);
    // The description format of image stacks from the cutline key: the
    // chosen description, and the image count unless "SetDescrShowImgCount" is 0.
    static void ApplySettings(const CGKey& cutline);

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    static void Fill(EMenuOrigin menu, CUICheckListBoxEx* list);
    static void Save(EMenuOrigin menu, CUICheckListBoxEx* list);

    CUICheckListBoxEx m_viewport;
    CUICheckListBoxEx m_selection;
};
