// Notifications without data that modules may observe: the thumbnail index
// asks to send, print or show information of an image; a viewport was
// resized; the viewing manager applied an imaging operation to its scope.
#pragma once

#include "basecraft/messages.h"

class CMsgSendImage final : public TMsgSync<CMsgSendImage> {};
class CMsgPrintImage final : public TMsgSync<CMsgPrintImage> {};
class CMsgShowImageInfo final : public TMsgSync<CMsgShowImageInfo> {};
class CMsgSizeViewport final : public TMsgSync<CMsgSizeViewport> {};
class CMsgOnImagingOperation final : public TMsgSync<CMsgOnImagingOperation> {};
