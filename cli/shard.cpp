/*
 * Assigns files to shards by the FNV-1a hash of a lexically normalised name. Root takes off any
 * drive and leading separators, NormalizedName folds the rest into parts, and InShard keeps a file
 * whose hash falls to its shard.
 */
#include "cli/shard.h"

#include <vector>

namespace kelvo {

namespace {

#ifdef _WIN32
constexpr std::string_view kSeparators = "\\/";
#else
constexpr std::string_view kSeparators = "/";
#endif

bool IsSeparator(char c) {
    return kSeparators.find(c) != std::string_view::npos;
}

// The part that ".." never climbs over: "/", "//" (a Windows server), "C:",
// "C:/".
std::string Root(std::string_view& path) {
    std::string root;
    if (kSeparators.size() > 1 && path.size() >= 2 && path[1] == ':') {
        root = path.substr(0, 2);
        path.remove_prefix(2);
    }
    std::size_t slashes = 0;
    while (slashes < path.size() && IsSeparator(path[slashes])) ++slashes;
    // On Windows, two or more leading separators without a drive keep "//"; otherwise any leading
    // run becomes "/", so "C:\x" has the root "C:/".
    if (slashes > 0) root += kSeparators.size() > 1 && slashes >= 2 && root.empty() ? "//" : "/";
    path.remove_prefix(slashes);
    return root;
}

}  // namespace

std::uint64_t StablePathHash(std::string_view path) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : path) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3u;
    }
    return hash;
}

std::string NormalizedName(std::string_view path) {
    const std::string root = Root(path);
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        std::size_t end = 0;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        const std::string_view part = path.substr(0, end);
        path.remove_prefix(end < path.size() ? end + 1 : end);
        if (part.empty() || part == ".") continue;
        // A ".." cancels the part before it unless that is itself "..". At a root ending in "/" a
        // leading one is dropped, and elsewhere it is kept: "a/../../b" gives "../b", and "/../b"
        // gives "/b".
        if (part == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
        } else if (part != ".." || !root.ends_with('/')) {
            parts.push_back(part);  // above the root there is nothing to climb to
        }
    }
    std::string name = root;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) name += '/';
        name += parts[i];
    }
    return name.empty() ? "." : name;
}

bool InShard(std::string_view path, const TShard& shard) {
    // Index counts from 1: with Count 3, a hash leaving 1 belongs to shard 2/3.
    return shard.Count <= 1 ||
           StablePathHash(NormalizedName(path)) % shard.Count == shard.Index - 1;
}

}  // namespace kelvo
