// The options of kelvo-convert in one table: the parser, --help and the list an
// unknown option shows are made from it, so they cannot drift apart.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kelvo {

enum class TOptionId {
    Filter,
    Level,
    Interlace,
    Engine,
    Timestamp,
    NoTimestamp,
    Recursive,
    OutputDir,
    Update,
    DryRun,
    FilesFrom,
    Null,
    Shard,
    Jobs,
    Verify,
    Trash,
    Progress,
    NoProgress,
    Quiet,
    Help,
    Version,
};

struct TOptionSpec {
    TOptionId Id;
    char Short;             // 0: none
    std::string_view Long;  // with its dashes
    bool TakesValue;
    std::string_view Usage;  // as --help shows it; empty: shown with the row before
    std::string_view Help;   // "\n" starts a line indented under the first
};

std::span<const TOptionSpec> OptionTable();
const TOptionSpec* FindLongOption(std::string_view name);
const TOptionSpec* FindShortOption(char name);

// "--filter, ..., -r/--recursive, ...", in table order.
std::string OptionList();

}  // namespace kelvo
