// Notifications without data that modules may observe: the thumbnail index
// asks to send, print or show information of an image; a viewport was
// resized; the viewing manager applied an imaging operation to its scope.
#pragma once

#include "basecraft/messages.h"

class CMsgSendImage : public TMsgSync<CMsgSendImage> {};
class CMsgPrintImage : public TMsgSync<CMsgPrintImage> {};
class CMsgShowImageInfo : public TMsgSync<CMsgShowImageInfo> {};
class CMsgSizeViewport : public TMsgSync<CMsgSizeViewport> {};
class CMsgOnImagingOperation : public TMsgSync<CMsgOnImagingOperation> {};
