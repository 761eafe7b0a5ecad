// CRisItem: one study, series or image of either tree the thumbnail index
// and the worklist show: the RIS layer's (IRisStudy, IRisSeries,
// IRisImage, held by a counted reference) or the loaded object model's
// (CDStudy, CDSeries, CDImage, not owned). Both answer the same questions.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/refobject.h"
#include "platform/cstring.h"
#include "tagstream/tag.h"

class CDImage;
class CDSeries;
class CDStudy;
class IRisBase;
class IRisImage;
class IRisSeries;
class IRisStudy;

namespace NDcm {
class CSequence;
}

class CRisItem {
public:
    enum EType : int {
        typeNone = 0,
        typeRisImage = 1,
        typeRisSeries = 2,
        typeRisStudy = 3,
        typeImage = 4,
        typeSeries = 5,
        typeStudy = 6,
    };

    CRisItem();
    explicit CRisItem(IRisImage* image);
    explicit CRisItem(IRisSeries* series);
    explicit CRisItem(IRisStudy* study);
    explicit CRisItem(CDImage* image);
    explicit CRisItem(CDSeries* series);
    explicit CRisItem(CDStudy* study);
    CRisItem(const CRisItem& other);
    CRisItem& operator=(const CRisItem& other);
    ~CRisItem();

    EType GetType() const { return m_type; }
    // A type and an object: an item of a null pointer keeps its type but is not valid.
    bool IsValid() const;

    IRisStudy* AsRisStudy() const;
    IRisSeries* AsRisSeries() const;
    IRisImage* AsRisImage() const;
    CDStudy* AsStudy() const;
    CDSeries* AsSeries() const;
    const CDImage* AsImage() const;
    CDImage* AsImage();

    // SOP Instance UID of a RIS image, Series Instance UID of a RIS series,
    // the primary key of a RIS study; a loaded object's instance UID.
    CGUID GetInstanceUID() const;
    CGUID GetUID(NDcm::CTag tag) const;
    CString GetString(NDcm::CTag tag) const;
    const NDcm::CSequence* GetSequence(NDcm::CTag tag) const;
    bool HasValue(NDcm::CTag tag) const;

    CRisItem GetParent() const;
    int GetChildCount() const;
    CRisItem GetChild(int index) const;
    // A study also finds the virtual series of its key-image notes.
    CRisItem FindChild(const CGUID& uid) const;
    // Moves a loaded image (child) into this loaded series, in front of the
    // image before (at the end when before is empty or not found).
    void InsertChild(const CRisItem& child, const CGUID& before);

    // An image's configured label; otherwise format with its "@gggg eeee@"
    // attributes filled from the item.
    CString GetLabel(const CString& format) const;

private:
    // The loaded object whose values a series or study shows: its first
    // image (of the first series that has one), or null.
    const CDImage* Representative() const;
    IRisBase* Ris() const { return m_ris.get(); }

    EType m_type = typeNone;
    ref_ptr<IRisBase> m_ris;
    void* m_object = nullptr;
};
