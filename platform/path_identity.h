// Telling whether two paths name one file. PathIdentity is a key from the text
// alone, without touching the disk: "." and ".." parts resolved lexically, and
// on Windows, whose file names are case-blind, letters in one case. The others
// ask the system: the file a path leads to, and the place a name takes in its
// folder, so that links, doubled spellings and case folding are seen through.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvo {

// `path` is UTF-8; the key is only for comparing, never for opening.
std::string PathIdentity(std::string_view path);

// A file as the system knows it: its volume and its number there, and what
// changes whenever it is written or replaced.
struct TFileIdentity {
    std::uint64_t Volume = 0;
    std::uint64_t Number = 0;
    std::int64_t Size = 0;
    std::int64_t Modified = 0;  // in the system's finest unit
    std::int64_t Changed = 0;   // the last change of content or status, as FileClockNow

    bool SameFile(const TFileIdentity& other) const {
        return Volume == other.Volume && Number == other.Number;
    }
    friend bool operator==(const TFileIdentity&, const TFileIdentity&) = default;
};

// The time now, in the unit of TFileIdentity::Changed: never before the time
// of a change made earlier. The system stamps changes from a coarser clock, so
// a change in the next few milliseconds may show the same or an earlier time.
std::int64_t FileClockNow();

// The file the path leads to, links followed; none when there is none.
std::optional<TFileIdentity> FileIdentity(std::string_view path);

// Where a file of that name lies, whether or not it exists yet: its folder by
// identity and its name as that folder compares names (case folded where the
// volume folds case). A symbolic link at the name counts as the place it leads
// to. None when the folder cannot be examined.
std::optional<std::string> PlaceIdentity(std::string_view path);

}  // namespace kelvo
