#include "svcbridge/database/localstore/storeicons.h"

#include "caseshelf/iconmaker.h"
#include "caseshelf/plainicon.h"
#include "caseshelf/savestrategy.h"
#include "svcbridge/protocolutils.h"

void NLocalStore::InstallIcons() {
    NCaseShelf::SetIconMaker(&NCaseShelf::MakePlainIcon);
    NCaseShelf::CSaveStrategy::SetDefaultIconImageSize(NSProtocolUtils::GetIconImageSize());
}
