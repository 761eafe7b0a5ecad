/*
 * Reduces one image to a single number under a sort method, so that positions can be compared by
 * plain arithmetic. The constructor does all the work: it reads the one attribute or pair of
 * numbers that the method needs, and the value stays kInvalid when an attribute cannot be read.
 */
#include "paneforge/viewing/seriessortinfo.h"

#include "modelcore/image.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "paneforge/viewing/sortorder.h"
#include "paneforge/viewing/sorttags.h"
#include "platform/oledatetime.h"

namespace {

bool IsStressEchoClass(const CString& sopClass) {
    return sopClass == L"1.2.840.10008.5.1.4.1.1.6.1" || sopClass == L"1.2.840.10008.5.1.4.1.1.3.1";
}

} // namespace

CSeriesSortInfo::CSeriesSortInfo(const CDImage* image, int method) : m_image(image) {
    if (!image) return;
    switch (method) {
    case sortIndexNumber: {
        const CDSeries* series = image->GetSeries();
        if (!series) return;
        m_value = series->FindChildIndex(image->GetInstanceUID());
        if (const CDStudy* study = series->GetStudy()) {
            const int seriesIndex = study->FindChildIndex(series->GetInstanceUID());
            // The series' place in the study leads and the image's place follows: index 5 in the
            // series at index 2 gives 200005, which puts images of several series on one scale.
            if (seriesIndex >= 0) m_value += 100000.0 * seriesIndex;
        }
        break;
    }
    case sortImageNumber: {
        int number = 0;
        if (image->GetImageNumber(&number)) m_value = number;
        break;
    }
    case sortAcquisitionNumber: {
        int number = 0;
        if (image->GetAcquisitionNumber(&number)) m_value = number;
        break;
    }
    case sortAcquisitionDateTime: {
        COleDateTime when;
        if (image->GetAcquisitionDateTime(&when) && when.GetStatus() == COleDateTime::valid) m_value = when.m_dt;
        break;
    }
    case sortSliceLocation: {
        double location = 0;
        if (image->GetSliceLocation(&location)) m_value = location;
        break;
    }
    case sortStageView:
    case sortViewStage: {
        if (!IsStressEchoClass(image->GetClassUID().ToString())) return;
        int stage = 0, view = 0;
        // One number without the other is not enough; the value then stays invalid.
        if (!image->GetValue(NSortTags::tagStageNumber, &stage) || !image->GetValue(NSortTags::tagViewNumber, &view)) return;
        // Stage 2, view 3 gives 2003 by stage and 3002 by view.
        m_value = method == sortStageView ? stage * 1000.0 + view : view * 1000.0 + stage;
        break;
    }
    default: break;
    }
}
