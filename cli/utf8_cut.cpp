#include "cli/utf8_cut.h"

namespace kelvo {

namespace {

// How many bytes the sequence led by `lead` holds; 1 for a byte that leads none.
std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

}  // namespace

std::size_t WholeUtf8Length(std::string_view bytes) {
    // A sequence is at most 4 bytes, so only the last 3 can start an unfinished one.
    const std::size_t from = bytes.size() > 3 ? bytes.size() - 3 : 0;
    for (std::size_t i = bytes.size(); i > from; --i) {
        const auto byte = static_cast<unsigned char>(bytes[i - 1]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
        return i - 1 + SequenceLength(byte) > bytes.size() ? i - 1 : bytes.size();
    }
    return bytes.size();
}

}  // namespace kelvo
