// What a folder walk asks of the file system: whether a named path is a
// folder, and the entries of one folder, each failure with the system's own
// error code so that its line can say why. On Windows the walk reaches folders
// of any path length.
#pragma once

#include <string>
#include <vector>

namespace kelvo {

struct TPathStatus {
    int Error = 0;  // the system's error code (errno, or GetLastError); 0: looked at
    bool Folder = false;
};

// Follows a link at the path, as naming it does.
TPathStatus LookAtPath(const std::string& path);

struct TFolderEntry {
    std::string Name;
    bool RealFolder = false;  // a folder, not a link to one: walked into
    bool Folder = false;      // a folder or a link to one
};

// The entries of `folder` without "." and ".."; 0 or the system's error code.
int ListFolder(const std::string& folder, std::vector<TFolderEntry>& entries);

// `name` inside `folder`, with the system's separator unless `folder` already
// ends with one.
std::string PathInFolder(const std::string& folder, const std::string& name);

}  // namespace kelvo
