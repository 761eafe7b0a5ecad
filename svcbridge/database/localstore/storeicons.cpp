#include "svcbridge/database/localstore/storeicons.h"

#include "basecraft/gkey.h"
#include "caseshelf/iconmaker.h"
#include "caseshelf/plainicon.h"
#include "caseshelf/savestrategy.h"
#include "svcbridge/protocolutils.h"

void NLocalStore::InstallIcons() {
    NCaseShelf::SetIconMaker(&NCaseShelf::MakePlainIcon);
    // Settings without the DICOM key (a data root set up by hand) give no
    // icon size: the saves draw no icons, and that is no error of the
    // service's.
    CGKey dicom;
    if (!dicom.OpenVestral(L"DICOM", false, false)) return;
    dicom.Close();
    NCaseShelf::CSaveStrategy::SetDefaultIconImageSize(NSProtocolUtils::GetIconImageSize());
}
