// CSortOrder: the order in which a series' images are shown (which
// attribute, which direction, secondary captures last, who chose it), the
// per-modality default orders of the user's configuration, and
// CImageSortKey, the text by which one image sorts under an order.
#pragma once

#include "platform/cstring.h"

#include <vector>

class CDImage;

// The attribute that orders the images; the same values name the sort
// method of a linked cine.
enum ESortSeries {
    sortIndexNumber = 0,
    sortImageNumber = 1,
    sortAcquisitionNumber = 2,
    sortAcquisitionDateTime = 3,
    sortSliceLocation = 4,
    sortStageView = 5,
    sortViewStage = 6,
};

struct CSortOrder {
    int sortKey = sortIndexNumber;
    bool ascending = true;
    bool secondaryCapturesAtEnd = false;
    // Imposed on the study's series by the thumbnail index.
    bool studyWide = false;
    // Chosen by the user for this series.
    bool setByUser = false;

    friend bool operator==(const CSortOrder&, const CSortOrder&) = default;
};

// The configured order of the modality ("Modules\Common\Modalities\<modality>",
// else "...\Default", in the user's layer); nothing is written.
CSortOrder GetModalitySortOrder(const CString& modality);

// The registry text of a sort key; empty for a value outside 0 to 6.
CString GetSortKeyName(int sortKey);

// The sort record of one image: key texts compare in code-unit order, the
// position value locates a frame near a position. Numbers are written so
// that their text order is their numeric order over the whole 32-bit range.
class CImageSortKey {
public:
    // A null image keeps an empty key and position 0.
    CImageSortKey(const CDImage* image, int sortKey, bool ascending, bool secondaryCapturesAtEnd, bool studyWide,
                  bool setByUser);
    CImageSortKey(const CDImage* image, const CSortOrder& order);
    // As above with the image's index in its series already known (lists of
    // a whole series pass it to avoid a search per image).
    CImageSortKey(const CDImage* image, const CSortOrder& order, int index);

    const CDImage* m_image;
    CString m_key;
    double m_position = 0;

private:
    void Build(int sortKey, bool ascending, bool secondaryCapturesAtEnd, int index);
};

// Sorts by key, smallest first.
void SortByKey(std::vector<CImageSortKey>* keys);
