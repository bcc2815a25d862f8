// Whole contents read and written on a file the system has opened, retried
// until done, for the code below the streams (replacing a file, the copy kept
// while one is rewritten, the trash). Each returns 0 or the system's error.
#pragma once

#include <cstddef>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kelvo {

#ifdef _WIN32
using TSystemFile = HANDLE;
#else
using TSystemFile = int;  // a descriptor
#endif

// `content` from the file's start; what lies beyond it stays.
int WriteFromStart(TSystemFile file, const void* content, std::size_t size);
// The file's content from its start to its end.
int ReadFromStart(TSystemFile file, std::string& content);

}  // namespace kelvo
