// CPropVWImageAnnotation: the image-annotation page of the viewer's
// configuration: label prefixes per annotation kind, which labels and user
// information annotations show, tick marks on measuring lines, and the
// viewer's predefined text annotations edited as one text.
#pragma once

#include "paneforge/framework/uipropertypage.h"
#include "viewing/ui/viewpageaudience.h"

class CUIConfigBOOL;
class CUIConfigString;
class CUIPredefTextAnnotsMgr;

class CPropVWImageAnnotation : public CUIPropertyPage {
public:
    static constexpr UINT kTemplate = 15583;
    static constexpr NViewPageAudience::EAudience kAudience = NViewPageAudience::Everyone;
    static constexpr int kAddPrefix = 463, kShowLabels = 464, kShowUserInfo = 467, kShowCreator = 466,
                         kShowCreationTime = 473, kShowLastModifier = 471, kShowModificationTime = 480,
                         kAddTickMarks = 538, kTickRate = 123, kTickRateSpin = 124, kTickRateDefault = 539,
                         kTexts = 155, kPrefixLabel = 470;

    CPropVWImageAnnotation();
    void Construct(int level);

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    void OnOK() override;

    // The manager's groups as one text: texts joined by line breaks, groups
    // with texts parted by a line of dashes.
    static CString FormatTexts(const CUIPredefTextAnnotsMgr& manager);
    // The text's groups replace the manager's; text found in separator
    // lines is dropped and reported. Whether the text was clean.
    static bool ParseTexts(const CString& text, CUIPredefTextAnnotsMgr* manager, CString* report);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnCheckClicked();
    void OnTickRateDefault();

private:
    void EnableDependents();
    // Whether no item of the control lies above the user's level.
    bool IsOffered(int id) const;

    CUIConfigBOOL* m_addPrefixItem = nullptr;
    CUIConfigBOOL* m_addTickMarksItem = nullptr;
    CUIConfigBOOL* m_showUserInfoItem = nullptr;
    CUIConfigString* m_textsItem = nullptr;
    int m_addPrefix = 0;
    int m_addTickMarks = 0;
    int m_showUserInfo = 0;
    CString m_textsAtStart;

    DECLARE_MESSAGE_MAP()
};
