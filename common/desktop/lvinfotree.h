// CLVInfoTree: the object tree of the DICOM information dialog: patients
// down to their series, images and other objects. A selection change asks
// the dialog to show the new item's object in its area, and stays refused
// when the area cannot leave the object it shows.
#pragma once

#include "widgetry/childwndex.h"

#include <memory>
#include <vector>

class CDPatient;
class CDStudy;
class CDSeries;
class CDDicomIOD;
class CDImage;
class CUITreeCtrlEx;
class CImageList;

// What the tree asks of the information dialog (the parent of its parent window).
class ILVInfoTreeOwner {
public:
    enum ELevel { levelPatient, levelStudy, levelSeries, levelObject };
    // Shows the object (a CDPatient, CDStudy, CDSeries or CDDicomIOD by
    // level) in the dialog's area; false keeps the tree's selection.
    virtual bool UpdateInfo(ELevel level, DWORD_PTR object) = 0;

protected:
    ~ILVInfoTreeOwner() = default;
};

class CLVInfoTree : public CUIChildWndEx {
public:
    enum { IDD = 30366, IDC_TREE = 30372 };

    // The patients stay the caller's and outlive the tree.
    explicit CLVInfoTree(const std::vector<CDPatient*>& patients);
    ~CLVInfoTree() override;

    // Creates the dialog, fills the tree and selects the item of that object
    // (the first patient when it is not found or zero); false when the
    // dialog cannot be made.
    bool Create(CWnd* parent, DWORD_PTR selection);
    CUITreeCtrlEx* GetTree() const { return m_tree.get(); }

    // The item texts of the objects.
    static CString PatientText(const CDPatient& patient);
    static CString StudyText(const CDStudy& study);
    static CString SeriesText(const CDSeries& series);
    static CString ImageText(int position, const CDImage& image);
    // The instance number, else message 30782; and the content date and time.
    static CString ObjectLabel(const CDDicomIOD& object);

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Fill();
    void AddObject(const CDDicomIOD* object, const CString& text, int image, void* parent);
    bool OnSelChanging(int image, DWORD_PTR data);

    std::vector<CDPatient*> m_patients;
    std::unique_ptr<CUITreeCtrlEx> m_tree;
    std::unique_ptr<CImageList> m_images;
    DWORD_PTR m_selection = 0;
};
