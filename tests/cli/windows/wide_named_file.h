// Files made through the wide Win32 call, apart from the code under test.
#pragma once

#include <string>

namespace kelvo::test {

// Creates a file of these bytes; false when it cannot.
bool WriteWideNamedFile(const std::string& utf8Path, const std::string& bytes);

}  // namespace kelvo::test
