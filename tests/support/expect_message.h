// Asserts that a statement throws the given exception type with exactly the given message.
#pragma once

#include <gtest/gtest.h>

#include <string>

// Runs the statement once; only an exception_type, caught by const reference, counts, and its
// what() must equal expected exactly. Any other exception escapes the macro. The do-while(0) makes
// the macro one statement, so it works in an unbraced if/else.
#define EXPECT_THROW_MSG_EQ(statement, exception_type, expected)                   \
    do {                                                                           \
        bool kelvo_thrown = false;                                                 \
        try {                                                                      \
            statement;                                                             \
        } catch (const exception_type& kelvo_e) {                                  \
            kelvo_thrown = true;                                                   \
            EXPECT_EQ(std::string(kelvo_e.what()), std::string(expected));         \
        }                                                                          \
        EXPECT_TRUE(kelvo_thrown) << #statement " did not throw " #exception_type; \
    } while (0)
