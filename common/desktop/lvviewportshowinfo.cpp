// The patient information of the image an application viewport shows.
#include "common/desktop/lvviewport.h"

#include "common/desktop/lveditdemographicsdlg.h"
#include "common/services/commonmoduleinfo.h"
#include "modelcore/image.h"
#include "pixelvane/imagecontext.h"

bool CLVViewport::ShowInfo() {
    CVImageContext* context = GetImageContext();
    CDImage* image = context ? context->GetImage() : nullptr;
    CDPatient* patient = image ? image->GetPatient() : nullptr;
    if (!patient) return false;
    // Read-only: no area of the caller.
    CLVEditDemographicsDlg dialog(this, CCommonModuleInfo::Instance(), nullptr, true);
    if (dialog.InitFromPatient(patient, image)) dialog.DoModal();
    return true;
}
