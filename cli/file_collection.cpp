/*
 * Turns the named inputs into the bitmap files to convert, plus notes on inputs that gave none.
 * CollectFiles feeds every command-line argument, then every listed name, to one Collector, which
 * decides each name in turn. A folder is walked with -r, and a bitmap name is taken without
 * checking that it exists. Any other name becomes a failure, a warning, or nothing. A walk gathers
 * one named folder's bitmaps, sorts them and appends them after what came before.
 */
#include "cli/file_collection.h"

#include <algorithm>

#include "cli/command_line.h"
#include "cli/folder_listing.h"
#include "cli/name_list.h"
#include "core/file_names.h"
#include "platform/exceptions.h"
#include "platform/system_error_text.h"

namespace kelvo {

namespace {

std::string WithReason(std::string_view pattern, const std::string& name, int error) {
    return FormatText(pattern, {name}) + "（" + SystemErrorText(error) + "）";
}

class Collector {
public:
    explicit Collector(bool recursive) : recursive_(recursive) {}

    void Add(const std::string& name, bool listed) {
        if (listed) {
            // A listed name is judged before the file system is looked at; a problem with it is a
            // failure and nothing else happens.
            if (const std::string problem = ListedNameProblem(name); !problem.empty())
                return Fail(name, problem);
        }
        const TPathStatus status = LookAtPath(name);
        // A path that cannot be looked at is never taken as a folder.
        if (status.Error == 0 && status.Folder) {
            if (recursive_) return Walk(name);
            // A folder argument without -r aborts the whole collection; the same folder in a list
            // only earns a warning.
            if (!listed) throw EUsage(FormatText(msg::FolderNeedsRecursive, {name}));
            return Warn(name, std::string(msg::ListedFolderNeedsRecursive));
        }
        // A missing bitmap fails in its conversion, with its number in the batch.
        if (IsBitmapFileName(name)) return collection_.Files.push_back({name, {}});
        // With -r any name may have been meant as a folder.
        if (recursive_ && status.Error != 0)
            return Fail(name, WithReason(msg::InputUnreadable, name, status.Error));
        if (listed) Warn(name, std::string(msg::NotABitmapName));
    }

    TCollection Take() { return std::move(collection_); }
    void MarkSearched() { collection_.Searched = true; }

private:
    void Fail(const std::string& name, std::string reason) {
        collection_.Notes.push_back({name, std::move(reason), true});
    }
    void Warn(const std::string& name, std::string reason) {
        collection_.Notes.push_back({name, std::move(reason), false});
    }

    void Walk(const std::string& top) {
        // Set even when the walk finds nothing, so an empty folder means nothing to convert rather
        // than no input.
        collection_.Searched = true;
        std::vector<TSourceFile> found;
        WalkFolder(top, {}, found);
        // Sorting per named folder keeps argument order across inputs: folders B then A give B's
        // files first, each group in byte order of full path.
        std::sort(found.begin(), found.end(),
                  [](const TSourceFile& a, const TSourceFile& b) { return a.Source < b.Source; });
        collection_.Files.insert(collection_.Files.end(), found.begin(), found.end());
    }

    // The folder and the real folders below it (links to folders are not
    // followed, so a loop of links ends); a folder that cannot be listed is
    // reported and the walk goes on beside it.
    void WalkFolder(const std::string& folder, const std::string& relative,
                    std::vector<TSourceFile>& found) {
        std::vector<TFolderEntry> entries;
        // Entries read before a failure are still walked.
        if (const int error = ListFolder(folder, entries); error != 0)
            Fail(folder, WithReason(msg::FolderUnreadable, folder, error));
        for (const TFolderEntry& entry : entries) {
            const std::string path = PathInFolder(folder, entry.Name);
            // Relative paths join with '/' on every system, e.g. c.bmp two folders down is
            // a/b/c.bmp.
            const std::string below = relative.empty() ? entry.Name : relative + '/' + entry.Name;
            if (entry.RealFolder) {
                WalkFolder(path, below, found);
            } else if (!entry.Folder && IsBitmapFileName(entry.Name)) {
                found.push_back({path, below});
            }
        }
    }

    bool recursive_;
    TCollection collection_;
};

}  // namespace

int TCollection::Failures() const {
    return static_cast<int>(
        std::count_if(Notes.begin(), Notes.end(), [](const TInputNote& n) { return n.Failure; }));
}

TCollection CollectFiles(const TNamedInputs& inputs) {
    Collector collector(inputs.Recursive);
    for (const std::string& name : inputs.Arguments) collector.Add(name, false);
    // Marked before the listed names, so a given list counts as searched even when it is empty.
    if (inputs.ListGiven) collector.MarkSearched();
    for (const std::string& name : inputs.Listed) collector.Add(name, true);
    return collector.Take();
}

}  // namespace kelvo
