// --shard=K/N: which of N shares a file belongs to, by a hash of its path that
// every machine computes alike, so that N runs split one list without talking.
#pragma once

#include <cstdint>
#include <string_view>

#include "cli/command_line.h"

namespace kelvo {

// 64-bit FNV-1a over the bytes: fixed by its definition, not by a library.
std::uint64_t StablePathHash(std::string_view path);

bool InShard(std::string_view path, const TShard& shard);

}  // namespace kelvo
