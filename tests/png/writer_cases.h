// The writer's output cases (pixel depth, grey, mask, interlace) and picture
// sizes, shared by the writer's oracle test and the read-back test.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kelvo::test {

struct Size {
    int width, height;
};

inline const std::vector<Size>& Sizes() {
    static const std::vector<Size> sizes = [] {
        std::vector<Size> s = {{1, 1},  {1, 9},   {9, 1},  {31, 7},
                               {32, 7}, {33, 33}, {63, 5}, {65, 4}};
        for (int w = 2; w <= 17; ++w) s.push_back({w, 3 + w % 5});
        return s;
    }();
    return sizes;
}

struct Case {
    int bits;
    bool grey;
    bool masked;
    int interlace;
};

inline std::string Name(const testing::TestParamInfo<Case>& info) {
    const Case& c = info.param;
    return "Bits" + std::to_string(c.bits) + (c.grey ? "_Grey" : "_Colour") +
           (c.masked ? "_Mask" : "") + (c.interlace ? "_Adam7" : "");
}

inline std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (int bits : {1, 4, 8, 15, 16, 24, 32})
        for (bool grey : {false, true})
            for (bool masked : {false, true})
                for (int interlace : {0, 1}) cases.push_back({bits, grey, masked, interlace});
    return cases;
}

// The alpha a decoder must see: only grey and true-colour outputs carry the mask.
inline bool CarriesAlpha(const Case& c) {
    return c.masked && !(c.bits <= 4 || (c.bits == 8 && !c.grey));
}

}  // namespace kelvo::test
