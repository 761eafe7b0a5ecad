/*
 * Inflates in a loop that refills the input when zlib has used it up, enlarges the output, and
 * lets inflate fill the new space. The loop ends at the last block, on an error or at the limit;
 * failures leave the output empty and the zlib state released.
 */
#include "platform/inflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace NPlat {

bool InflateRaw(const void* data, std::size_t size, std::size_t maxOut, std::vector<unsigned char>* out,
                std::string* error) {
    out->clear();
    z_stream zs{};
    // Negative window bits tell zlib to expect neither header nor checksum.
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) {
        *error = "inflate cannot start";
        return false;
    }
    // zlib counts in 32 bits: the input is handed over in pieces.
    const auto* next = static_cast<const unsigned char*>(data);
    std::size_t left = size;
    int status = Z_OK;
    while (status == Z_OK) {
        if (zs.avail_in == 0 && left > 0) {
            const auto piece = static_cast<uInt>(std::min<std::size_t>(left, UINT_MAX));
            zs.next_in = const_cast<unsigned char*>(next);
            zs.avail_in = piece;
            next += piece;
            left -= piece;
        }
        if (out->size() >= maxOut) {
            *error = "data set inflates to more than " + std::to_string(maxOut) + " bytes";
            out->clear();
            inflateEnd(&zs);
            return false;
        }
        const std::size_t done = out->size();
        // Starts at 65536 bytes and then doubles, capped by the limit and by zlib's 32-bit count.
        const std::size_t grow = std::min<std::size_t>({maxOut - done, std::max<std::size_t>(done, 65536), UINT_MAX});
        out->resize(done + grow);
        zs.next_out = out->data() + done;
        zs.avail_out = static_cast<uInt>(grow);
        status = inflate(&zs, Z_NO_FLUSH);
        // Cuts the vector back to the bytes produced, so its size is the running total.
        out->resize(done + grow - zs.avail_out);
        // With no input left and no progress made, more room cannot help.
        if (status == Z_BUF_ERROR && zs.avail_in == 0 && left == 0) {
            *error = "deflated data end before their last block";
            out->clear();
            inflateEnd(&zs);
            return false;
        }
        if (status == Z_BUF_ERROR) status = Z_OK; // no progress possible until more room or input
    }
    if (status != Z_STREAM_END) {
        *error = zs.msg ? std::string("broken deflated data: ") + zs.msg : "broken deflated data";
        out->clear();
    }
    inflateEnd(&zs);
    return status == Z_STREAM_END;
}

} // namespace NPlat
