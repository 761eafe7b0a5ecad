#include "svcbridge/database/localstore/storeicons.h"

#include "basecraft/gkey.h"
#include "caseshelf/iconmaker.h"
#include "caseshelf/plainicon.h"
#include "caseshelf/savestrategy.h"
#include "svcbridge/protocolutils.h"

void NLocalStore::InstallIcons() {
    NCaseShelf::SetIconMaker(&NCaseShelf::MakePlainIcon);
    // A data root without its DICOM settings yet (the service starts before
    // the workstation's first defaults are written) draws no icons, and that
    // is no error of the service's.
    CGKey dicom;
    if (!dicom.OpenVestral(L"DICOM", false, false)) return;
    dicom.Close();
    NCaseShelf::CSaveStrategy::SetDefaultIconImageSize(NSProtocolUtils::GetIconImageSize());
}
