// CUIDynamicEditList: a column of small edit controls, one per DICOM
// attribute, built from definitions in the configuration store; it fills
// them from a study container or an object and writes the changed ones back.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/geometry.h"
#include "tagstream/tag.h"

#include <memory>
#include <vector>

class CDataExchange;
class CDContainerImpl;
class CDDicomIOD;
class CDPatient;
class CDSeries;
class CDStudy;
class CGKey;
class CUIDynCtrl;
class CWnd;

namespace NDcm {
class CValue;
}

class CUIDynamicEditList {
public:
    // One attribute's definition: its control type, tag, default value and the entries of a combo box.
    class CEditControlDef {
    public:
        CEditControlDef() = default;
        CEditControlDef(const CEditControlDef&) = default;
        CEditControlDef& operator=(const CEditControlDef&) = default;
        virtual ~CEditControlDef();

        // Reads "Type", "DcmTag", "DefaultValue" and "SelectionValues"; the
        // description is always the tag's.
        void ReadFrom(const CGKey& key);
        void WriteTo(CGKey* key) const;

        int m_nType = 1;
        NDcm::CTag m_tag;
        CString m_sDescription;
        CString m_sDefaultValue;
        RG<CString> m_selectionValues;
    };

    // A definition with the control made for it.
    class CEditWnd : public CEditControlDef {
    public:
        CEditWnd();
        ~CEditWnd() override;
        std::unique_ptr<CUIDynCtrl> m_pCtrl;
    };

    CUIDynamicEditList();
    CUIDynamicEditList(const CUIDynamicEditList&) = delete;
    CUIDynamicEditList& operator=(const CUIDynamicEditList&) = delete;
    ~CUIDynamicEditList();

    // Reads one definition per sub-key of key (a later one of the same tag
    // replaces an earlier one) and makes their controls, one below the other,
    // from rect down; height gets the column's height. False when a sub-key
    // cannot be opened (no control is made then).
    bool CreateEditListFromRegistry(const CGKey& key, const CRect& rect, int spacing, CWnd* parent, int* height);

    // Fills the controls; an attribute without a text value gets its default and counts as changed.
    bool ReadFrom(const CDStudy* study);
    bool ReadFrom(const CDSeries* series);
    bool ReadFrom(const CDPatient* patient);
    bool ReadFrom(const CDDicomIOD* object);
    // Stores the values of the changed controls: into the override set of a
    // container, into an object's own data. A value that does not read as
    // its attribute's type is left out.
    bool WriteTo(CDStudy* study);
    bool WriteTo(CDSeries* series);
    bool WriteTo(CDPatient* patient);
    bool WriteTo(CDDicomIOD* object);

    // Saving validates every control in order; the first one that refuses
    // its text gets the focus and fails the exchange.
    void DoDataExchange(CDataExchange* dx);
    void EmptyList();
    void DestroyCtrls();

    const std::vector<std::unique_ptr<CEditWnd>>& GetDefinitions() const { return m_list; }

protected:
    bool CreateEditList(const CRect& rect, int spacing, CWnd* parent, int* height);

private:
    template <class FindValue>
    void ReadValues(FindValue find);
    template <class Insert>
    void WriteValues(Insert insert);
    bool ReadFromContainer(const CDContainerImpl* container);
    bool WriteToContainer(CDContainerImpl* container);

    std::vector<std::unique_ptr<CEditWnd>> m_list;
};
