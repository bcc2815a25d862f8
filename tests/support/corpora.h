// Where the shared test corpora are. Tests that need them skip with a message
// when they are missing, never pass silently.
#pragma once

#include <filesystem>

#include <gtest/gtest.h>

namespace kelvo::test {

std::filesystem::path CorporaDir();
bool HaveCorpora();

#define KELVO_REQUIRE_CORPORA()                                                          \
    do {                                                                                 \
        if (!::kelvo::test::HaveCorpora())                                               \
            GTEST_SKIP() << "test corpora not found at " << ::kelvo::test::CorporaDir(); \
    } while (0)

}  // namespace kelvo::test
