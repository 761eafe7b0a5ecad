// Raw deflate data (RFC 1951, without a zlib or gzip wrapper) inflated in
// memory, as the deflated transfer syntax stores a data set (over zlib).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace NPlat {

// Inflates the size bytes at data into out, growing it only as data comes
// out. False, with the reason in error, when the data are broken or end
// before their last block, or when they would inflate to more than maxOut
// bytes. Bytes after the last block are ignored.
bool InflateRaw(const void* data, std::size_t size, std::size_t maxOut, std::vector<unsigned char>* out,
                std::string* error);

} // namespace NPlat
