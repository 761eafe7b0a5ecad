// CUIEditTag: a DICOM tag edited as two four-digit hexadecimal fields
// (group, element) with the tag's description beside them; every change is
// parsed at once into the public tag and told to the parent (EN_CHANGE).
#pragma once

#include "widgetry/childwndex.h"
#include "widgetry/parsededit.h"

#include "basecraft/bitmask.h"
#include "tagstream/tag.h"

#include <memory>

namespace NVevavAzo {

class CUIEditTag : public CUIChildWndEx {
public:
    CUIEditTag();

    // Made in the parent at the rectangle (its client coordinates) and shown without activation;
    // levels are the information levels the picker offers.
    bool Create(const CRect& rect, NDcm::CTag tag, CBitMaskT<unsigned long> levels, CWnd* parent);
    // Made in place of a control of the parent, which it hides: the control's rectangle, id and anchoring
    // become its own. Null when it could not be made (the control stays).
    static std::unique_ptr<CUIEditTag> CreateInPlaceOf(CUIWndMove* placeholder, NDcm::CTag tag,
                                                       CBitMaskT<unsigned long> levels, CWnd* parent);

    // (FFFE,FFFF) stands for no tag; owners read it directly.
    NDcm::CTag m_tag;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnChangeEdit();
    // Drops the tag picker down under the control; a picked tag replaces the fields.
    void OnClickedPick();
    // Loading shows the tag in the fields; saving parses the fields into the tag.
    void UpdateTag(bool save);
    void UpdateDescription();

    CBitMaskT<unsigned long> m_levels;
    CUIControl<CButton> m_pick;
    CUIControl<CUIParsedEdit> m_group;
    CUIControl<CUIParsedEdit> m_element;
    CUIControl<CStatic> m_description;

    DECLARE_MESSAGE_MAP()
};

} // namespace NVevavAzo
