#include "cli/file_collection.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "cli/command_line.h"
#include "core/file_names.h"
#include "platform/exceptions.h"
#include "platform/utf8_path.h"

namespace kelvo {

namespace {

namespace fs = std::filesystem;

bool IsDirectory(const std::string& path) {
    std::error_code ignored;
    return fs::is_directory(PathFromUtf8(path), ignored);
}

// Walks one folder and the real folders below it (links to folders are not
// followed, so a loop of links ends); a folder that cannot be listed is
// reported and the walk goes on beside it.
class FolderWalk {
public:
    explicit FolderWalk(TCollection& collection) : collection_(collection) {}

    void Run(const fs::path& top) {
        Walk(top, fs::path());
        std::sort(found_.begin(), found_.end(),
                  [](const TSourceFile& a, const TSourceFile& b) { return a.Source < b.Source; });
        collection_.Files.insert(collection_.Files.end(), found_.begin(), found_.end());
    }

private:
    void Walk(const fs::path& folder, const fs::path& relative) {
        std::error_code error;
        fs::directory_iterator it(folder, error);
        for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
            std::error_code ignored;
            const fs::path name = it->path().filename();
            if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
                Walk(it->path(), relative / name);
            } else if (IsBitmapFileName(Utf8FromPath(name)) && !it->is_directory(ignored)) {
                found_.push_back({Utf8FromPath(it->path()), GenericUtf8FromPath(relative / name)});
            }
        }
        if (error) {
            collection_.Unreadable.push_back(
                {Utf8FromPath(folder), FormatText(msg::FolderUnreadable, {Utf8FromPath(folder)})});
        }
    }

    TCollection& collection_;
    std::vector<TSourceFile> found_;
};

}  // namespace

TCollection CollectFiles(const std::vector<std::string>& arguments, bool recursive) {
    TCollection collection;
    for (const std::string& argument : arguments) {
        if (IsDirectory(argument)) {
            if (!recursive) throw EUsage(FormatText(msg::FolderNeedsRecursive, {argument}));
            FolderWalk(collection).Run(PathFromUtf8(argument));
        } else if (IsBitmapFileName(argument)) {
            collection.Files.push_back({argument, {}});
        }
    }
    return collection;
}

}  // namespace kelvo
