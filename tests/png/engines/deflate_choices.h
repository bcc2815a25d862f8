// Every deflate engine and level the tests run their tables over, of the
// engines this build has.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "png/engines/deflate_choice.h"
#include "png/engines/inflate_choice.h"

namespace kelvo::test {

// Pairs an engine choice with the label that names its test instance; PrintTo makes gtest print
// only that label instead of the struct's raw bytes.
struct NamedChoice {
    std::string name;
    TDeflateChoice choice;

    friend void PrintTo(const NamedChoice& named, std::ostream* os) { *os << named.name; }
};

// Zlib always appears, first with -1 and then four set levels; igzip and libdeflate levels follow
// only when their flags say the build has them, so the list holds 5, 9, 11 or 15 entries.
inline std::vector<NamedChoice> AllDeflateChoices() {
    std::vector<NamedChoice> all;
    all.push_back({"zlibDefault", {TDeflateLibrary::Zlib, -1}});
    for (int level : {0, 1, 6, 9})
        all.push_back({"zlib" + std::to_string(level), {TDeflateLibrary::Zlib, level}});
    if (kIgzipBuilt) {
        for (int level : {0, 1, 2, 3})
            all.push_back({"igzip" + std::to_string(level), {TDeflateLibrary::Igzip, level}});
    }
    if (kLibdeflateBuilt) {
        for (int level : {0, 1, 6, 7, 9, 12})
            all.push_back(
                {"libdeflate" + std::to_string(level), {TDeflateLibrary::Libdeflate, level}});
    }
    return all;
}

inline std::vector<TInflateLibrary> AllInflateLibraries() {
    if (!kIgzipBuilt) return {TInflateLibrary::Zlib};
    return {TInflateLibrary::Zlib, TInflateLibrary::Igzip};
}

}  // namespace kelvo::test
