#include "cli/shard.h"

namespace kelvo {

std::uint64_t StablePathHash(std::string_view path) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : path) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3u;
    }
    return hash;
}

bool InShard(std::string_view path, const TShard& shard) {
    return shard.Count <= 1 || StablePathHash(path) % shard.Count == shard.Index - 1;
}

}  // namespace kelvo
