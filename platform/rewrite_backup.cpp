/*
 * Keeps the old content of a file before it is rewritten in place, and puts it back at a later
 * start when the writing process ended half-way. Keep first writes a held copy whose stem is the
 * process id and a counter. It then writes a record holding the target's absolute path and a
 * size-and-hash description of the new content. Discard removes the record before the copy.
 * RestoreInterruptedRewrites walks each cache folder's records, then its copies, skipping anything
 * whose process still runs or whose copy is still held.
 */
#include "platform/rewrite_backup.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/exceptions.h"
#include "platform/path_delimiters.h"
#include "platform/process_liveness.h"
#include "platform/replacing_file_system.h"
#include "platform/rewrite_backup_system.h"
#include "platform/system_error_text.h"

namespace kelvo {

namespace {

constexpr std::string_view kCopySuffix = ".copy";
constexpr std::string_view kRecordSuffix = ".target";
constexpr std::size_t kStemLength = 17;  // process id, '-', counter: 8 + 1 + 8 hex digits

// Shared by every TRewriteBackup of the process, so each Keep attempt here gets its own counter
// value for its stem.
std::atomic<unsigned> backupCounter{0};

// Adds the system's delimiter only when the folder does not already end in one; an empty folder
// gives the name alone.
std::string Joined(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (!path.empty() && kPathDelimiters.find(path.back()) == std::string_view::npos)
        path += kPathDelimiter;
    path += name;
    return path;
}

// Tells the new content from a half-written one; not against intent.
std::uint64_t Digest(const void* content, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(content);
    // Each byte is folded in by exclusive-or, then a multiply that wraps modulo 2^64.
    std::uint64_t hash = 14695981039346656037ull;
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// Size in decimal, a space, then the digest as 16 hex digits. Keep writes it as the record's
// second line, and Restore compares it with the target's current content.
std::string Description(const void* content, std::size_t size) {
    char line[64];
    std::snprintf(line, sizeof line, "%zu %016llx", size,
                  static_cast<unsigned long long>(Digest(content, size)));
    return line;
}

// The process id at the start of a stem, when the stem has the form we give it.
bool StemProcess(std::string_view stem, unsigned& pid) {
    // Example: "0000abcd-00000001" has 17 characters and '-' at index 8, so pid becomes 0xabcd,
    // 43981. The zeroed 9-byte buffer gives strtoul a terminated string, and end must pass all 8
    // digits.
    if (stem.size() != kStemLength || stem[8] != '-') return false;
    char digits[9] = {};
    stem.substr(0, 8).copy(digits, 8);
    char* end = nullptr;
    pid = static_cast<unsigned>(std::strtoul(digits, &end, 16));
    return end == digits + 8;
}

// A copy whose record was never written: its file was not touched.
void RemoveUnrecorded(const std::string& folder, std::string_view stem) {
    const std::string record = Joined(folder, std::string(stem) + std::string(kRecordSuffix));
    const std::string copy = Joined(folder, std::string(stem) + std::string(kCopySuffix));
    std::string unused;
    unsigned pid = 0;
    // Removes a copy only when its process is gone, no one holds it and its record cannot be read.
    // Restore runs first, so a copy whose record it just dropped is removed here in the same pass.
    if (StemProcess(stem, pid) && pid != ProcessId() && ProcessGone(pid) && !backup::Held(copy) &&
        !backup::ReadWhole(record, unused))
        replacing::RemoveFile(copy);
}

// One interrupted rewrite: the line to show, empty when there is nothing to say.
std::string Restore(const std::string& folder, std::string_view stem) {
    const std::string record = Joined(folder, std::string(stem) + std::string(kRecordSuffix));
    const std::string copy = Joined(folder, std::string(stem) + std::string(kCopySuffix));
    unsigned pid = 0;
    // Skips this process's own stems, processes still running and copies still held, so a rewrite
    // still under way is left alone.
    if (!StemProcess(stem, pid) || pid == ProcessId() || !ProcessGone(pid) || backup::Held(copy))
        return {};
    std::string lines;
    std::string content;
    // The record is written after the copy and removed before it, and ends in
    // a line feed: without a whole one the file was never touched.
    if (!backup::ReadWhole(record, lines)) return {};
    const std::size_t split = lines.find('\n');
    // Malformed record: it is empty, has no final line feed, or has its only line feed at the end
    // and so no description line; both files go.
    if (lines.empty() || lines.back() != '\n' || split == lines.size() - 1) {
        replacing::RemoveFile(record);
        replacing::RemoveFile(copy);
        return {};
    }
    const std::string target = lines.substr(0, split);
    // Drops the final line feed: for "/a/f\n5 <hex>\n", split is 4 and the description runs from
    // index 5 to just before the last character.
    const std::string finished = lines.substr(split + 1, lines.size() - split - 2);
    // The target already holds the new content, so the rewrite finished and only the backup is
    // removed.
    if (backup::ReadWhole(target, content) &&
        Description(content.data(), content.size()) == finished) {
        replacing::RemoveFile(record);
        replacing::RemoveFile(copy);
        return {};
    }
    // Without a readable copy only the record goes; RemoveUnrecorded then deals with the copy.
    if (!backup::ReadWhole(copy, content)) {
        replacing::RemoveFile(record);
        return {};
    }
    const int error = replacing::RewriteInPlace(target, content.data(), content.size(), nullptr);
    // On failure both record and copy stay, so the next start tries again, and the message names
    // where the old content is.
    if (error != 0)
        return FormatText(msg::RewriteNotRestored, {target, SystemErrorText(error), copy});
    replacing::RemoveFile(record);
    replacing::RemoveFile(copy);
    return FormatText(msg::RewriteRestored, {target});
}

}  // namespace

TRewriteBackup::~TRewriteBackup() {
    // Only releases the hold; record and copy stay on disk for a later start unless Discard ran.
    if (held_ != -1) backup::Release(held_);
}

int TRewriteBackup::Keep(const std::string& file, const void* content, std::size_t size) {
    int error = 0;
    const std::string folder = backup::MakeCacheFolder(error);
    if (folder.empty()) return error;
    // Tries up to 100 stems. A name that is already taken moves on to the next counter, and any
    // other error ends Keep.
    for (int attempt = 0; attempt < 100; ++attempt) {
        char stem[32];
        std::snprintf(stem, sizeof stem, "%08x-%08x", ProcessId(), backupCounter++);
        copy_ = Joined(folder, std::string(stem) + std::string(kCopySuffix));
        error = backup::WriteNewFile(copy_, content, size, &held_);
        if (error == 0) break;
        copy_.clear();
        if (!replacing::AlreadyExists(error)) return error;
    }
    // Every attempt collided, so the last error is returned.
    if (copy_.empty()) return error;
    record_ = copy_.substr(0, copy_.size() - kCopySuffix.size()) + std::string(kRecordSuffix);
    const std::string line =
        backup::AbsolutePath(file) + '\n' + Description(content_, size_) + '\n';
    error = backup::WriteNewFile(record_, line.data(), line.size(), nullptr);
    // Discard removes the copy now and drops the hold, leaving no unrecorded copy behind.
    if (error != 0) {
        record_.clear();
        Discard();
    }
    return error;
}

void TRewriteBackup::Discard() noexcept {
    // The record goes first, so a process ended between these steps leaves only an unrecorded
    // copy, which a later start removes instead of writing back.
    if (!record_.empty()) replacing::RemoveFile(record_);
    // Released before the copy is removed: on Windows a held copy shares reading only and cannot
    // be deleted while open.
    if (held_ != -1) backup::Release(std::exchange(held_, -1));
    if (!copy_.empty()) replacing::RemoveFile(copy_);
    record_.clear();
    copy_.clear();
}

std::vector<std::string> RestoreInterruptedRewrites() {
    std::vector<std::string> lines;
    try {
        // Takes each folder from CacheFolders, preferred first. For every name ending in the
        // record suffix, the suffix is cut off to give the stem.
        for (const std::string& folder : backup::CacheFolders()) {
            for (const std::string& name :
                 replacing::NamesIn(folder, "", std::string(kRecordSuffix))) {
                const std::string line = Restore(
                    folder, std::string_view(name).substr(0, name.size() - kRecordSuffix.size()));
                if (!line.empty()) lines.push_back(line);
            }
            for (const std::string& name : replacing::NamesIn(folder, "", std::string(kCopySuffix)))
                RemoveUnrecorded(
                    folder, std::string_view(name).substr(0, name.size() - kCopySuffix.size()));
        }
    } catch (const std::exception&) {
        // Out of memory at a start: the copies wait for the next one.
    }
    return lines;
}

}  // namespace kelvo
