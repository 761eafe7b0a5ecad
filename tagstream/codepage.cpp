/*
 * Converts text to and from numbered code pages by giving a converter the encoding name that
 * belongs to the number. Each call opens its own converter, so calls share no conversion state.
 * Both directions convert as far as they can, append the output, put a replacement where the input
 * does not convert, step over that input and go on.
 */
#include "tagstream/codepage.h"

#include "platform/textconv.h"

#include <string>
#include <vector>

namespace NDcm::NCodePage {
namespace {

std::string IconvName(unsigned codePage) {
    switch (codePage) {
    case kUtf8: return "UTF-8";
    case kGb18030: return "GB18030";
    case 20127: return "ASCII";
    case 20932: return "EUC-JP";
    case 51949: return "EUC-KR";
    case 50220: return "ISO-2022-JP";
    case 28603: return "ISO-8859-13";
    case 28605: return "ISO-8859-15";
    default: break;
    }
    // 28592 gives "ISO-8859-2"; parts 13 and 15 lie outside this range and are named in the
    // switch.
    if (codePage >= 28591 && codePage <= 28599) return "ISO-8859-" + std::to_string(codePage - 28590);
    return "CP" + std::to_string(codePage);
}

using CIconv = NPlat::CTextConverter;

constexpr wchar_t kReplacement = 0xFFFD;

} // namespace

bool IsValid(unsigned codePage) {
    // 0 is refused here rather than looked up as "CP0".
    if (codePage == 0) return false;
    const CIconv cd("WCHAR_T", IconvName(codePage).c_str());
    return cd.IsOpen();
}

CString Decode(unsigned codePage, const char* bytes, std::size_t length) {
    const CIconv cd("WCHAR_T", IconvName(codePage).c_str());
    if (!cd.IsOpen() || length == 0) return CString();
    std::wstring text;
    // The size is an estimate, not a bound: OutputFull brings the loop round again with the buffer
    // free for reuse.
    std::vector<wchar_t> buffer(length + 4);
    char* in = const_cast<char*>(bytes);
    std::size_t inLeft = length;
    while (inLeft > 0) {
        char* out = reinterpret_cast<char*>(buffer.data());
        std::size_t outLeft = buffer.size() * sizeof(wchar_t);
        const CIconv::EResult rc = cd.Convert(&in, &inLeft, &out, &outLeft);
        text.append(buffer.data(),
                    static_cast<std::size_t>(out - reinterpret_cast<char*>(buffer.data())) / sizeof(wchar_t));
        if (rc == CIconv::Done) break;
        if (rc == CIconv::OutputFull) continue;
        // An invalid or cut-off sequence: one replacement per byte skipped.
        text += kReplacement;
        // In UTF-8 the bytes 41 FF 42 become "A", U+FFFD, "B"; a cut-off E2 82 becomes two U+FFFD,
        // because 82 alone is invalid too.
        ++in;
        --inLeft;
        cd.Reset();
    }
    return CString(std::move(text));
}

bool Encode(unsigned codePage, const CString& text, std::string* out) {
    out->clear();
    const CIconv cd(IconvName(codePage).c_str(), "WCHAR_T");
    if (!cd.IsOpen()) return false;
    std::vector<char> buffer(3 * static_cast<std::size_t>(text.GetLength()) + 16);
    // Appends what the input converts to, up to the first character that
    // the code page cannot hold; false when one stopped it.
    const auto convert = [&](char** in, std::size_t* inLeft) {
        for (;;) {
            char* o = buffer.data();
            std::size_t outLeft = buffer.size();
            const CIconv::EResult rc = cd.Convert(in, inLeft, &o, &outLeft);
            out->append(buffer.data(), static_cast<std::size_t>(o - buffer.data()));
            if (rc == CIconv::Done) return true;
            if (rc != CIconv::OutputFull) return false;
        }
    };

    std::string replacement;
    {
        wchar_t ch = kReplacement;
        char* in = reinterpret_cast<char*>(&ch);
        std::size_t inLeft = sizeof ch;
        if (!convert(&in, &inLeft)) out->assign("?");
        // The swap also empties out again, so the trial conversion leaves nothing in front of the
        // real text.
        replacement.swap(*out);
        cd.Reset();
    }

    char* in = reinterpret_cast<char*>(const_cast<wchar_t*>(text.GetString()));
    std::size_t inLeft = static_cast<std::size_t>(text.GetLength()) * sizeof(wchar_t);
    // For code page 1252, "a", U+4E2D, "b" gives "a?b": convert stops in front of U+4E2D, the
    // replacement is appended and one wchar_t is skipped. The test of inLeft ends the loop when no
    // whole character remains.
    while (!convert(&in, &inLeft) && inLeft >= sizeof(wchar_t)) {
        *out += replacement;
        in += sizeof(wchar_t);
        inLeft -= sizeof(wchar_t);
        cd.Reset();
    }
    // Stateful encodings close their last shift sequence here.
    char* o = buffer.data();
    std::size_t outLeft = buffer.size();
    // Null input asks for the closing sequence instead of converting, so this has to follow the
    // last of the text.
    cd.Convert(nullptr, nullptr, &o, &outLeft);
    out->append(buffer.data(), static_cast<std::size_t>(o - buffer.data()));
    return true;
}

} // namespace NDcm::NCodePage
