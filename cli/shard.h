// --shard=K/N: which of N shares a file belongs to, by a hash of its name that
// every machine computes alike, so that N runs split one list without talking.
// The name is hashed as written, lexically normalised, so that `find big`,
// `find ./big` and `-r big` split alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/command_line.h"

namespace kelvo {

// 64-bit FNV-1a over the bytes: fixed by its definition, not by a library.
std::uint64_t StablePathHash(std::string_view path);

// With "/" between parts, on Windows for "\" too; no "." parts, no empty ones
// (doubled or trailing separators), and each ".." folded with the part before
// it; the file system is not asked. "." when nothing is left.
std::string NormalizedName(std::string_view path);

bool InShard(std::string_view path, const TShard& shard);

}  // namespace kelvo
