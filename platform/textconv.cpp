/*
 * Wraps an iconv descriptor from opening to closing and sorts the outcome of each conversion step
 * into three results. Convert and Reset need a converter for which IsOpen is true.
 */
#include "platform/textconv.h"

#include <cerrno>
#include <iconv.h>

namespace NPlat {
namespace {

iconv_t Cd(void* cd) { return static_cast<iconv_t>(cd); }
// iconv_open reports failure as -1, not as null.
void* const kClosed = reinterpret_cast<void*>(-1);

} // namespace

CTextConverter::CTextConverter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}

CTextConverter::~CTextConverter() {
    if (IsOpen()) iconv_close(Cd(m_cd));
}

bool CTextConverter::IsOpen() const { return m_cd != kClosed; }

CTextConverter::EResult CTextConverter::Convert(char** in, std::size_t* inLeft, char** out,
                                                std::size_t* outLeft) const {
    if (iconv(Cd(m_cd), in, inLeft, out, outLeft) != static_cast<std::size_t>(-1)) return Done;
    // E2BIG is the one error that more output room cures.
    return errno == E2BIG ? OutputFull : Stopped;
}

void CTextConverter::Reset() const { iconv(Cd(m_cd), nullptr, nullptr, nullptr, nullptr); }

} // namespace NPlat
