/*
 * Keeps every option in one constant table and looks options up in it by long or short name.
 * OptionTable exposes the whole table, which the help text walks. OptionList joins the names into
 * a message about unknown options. Lookups are linear, and the first match wins.
 */
#include "cli/option_table.h"

#include <algorithm>
#include <iterator>

namespace kelvo {

namespace {

using enum TOptionId;

// The order here is the order of --help and of OptionList. Rows with an empty usage, such as
// --no-timestamp, are left out of --help and fall under the row before them. A "\n" in Help
// continues its text on an indented line.
constexpr TOptionSpec kOptions[] = {
    {Filter, 0, "--filter", true, "--filter=just|none|sub|up|avg|paeth",
     "行フィルタ（既定: just = 行ごとに最適なものを選ぶ）"},
    {Level, 0, "--level", true, "--level=speed|standard|best",
     "圧縮レベル: zlib のレベル 1、zlib の既定、9（既定: best）"},
    {Interlace, 0, "--interlace", true, "--interlace=none|adam7", "インターレース（既定: none）"},
    {Engine, 0, "--engine", true, "--engine=fast|zlib",
     "圧縮の実装: fast = レベルごとに最速のもの、zlib = zlib\nだけで書く1本のストリーム（既定: "
     "fast）"},
    {Timestamp, 0, "--timestamp", false, "--timestamp | --no-timestamp",
     "PNGファイルの更新日時をBMPファイルに合わせる（既定: 合わせる）"},
    {NoTimestamp, 0, "--no-timestamp", false, "", ""},
    {Recursive, 'r', "--recursive", false, "-r, --recursive",
     "フォルダの中の .bmp ファイルを下の階層まですべて変換する"},
    {OutputDir, 'o', "--output-dir", true, "-o DIR, --output-dir=DIR",
     "PNGファイルを DIR に書く。-r では指定したフォルダの下の\n階層を DIR "
     "の下に同じ形で作る。BMPファイルには触れない"},
    {Update, 'u', "--update", false, "-u, --update",
     "PNGファイルがないか、BMPファイルより古いときだけ変換する"},
    {DryRun, 'n', "--dry-run", false, "-n, --dry-run",
     "変換するファイルの開始行だけを表示し、何も書かない"},
    {FilesFrom, 0, "--files-from", true, "--files-from=FILE",
     "変換するファイルとフォルダの名前を FILE から1行に1つ\n読む（- は標準入力）"},
    {Null, '0', "--null", false, "-0, --null",
     "--files-from の名前を改行ではなく NUL 文字で区切る\n（find -print0 の出力）"},
    {Shard, 0, "--shard", true, "--shard=K/N",
     "ファイルを N 個に分けた K 番目だけを変換する（パスの\nハッシュで分けるので、N "
     "台で同じコマンドを K だけ変えて\n実行すれば、どのファイルもちょうど1回変換される）"},
    {Jobs, 'j', "--jobs", true, "-j N, --jobs=N",
     "同時に変換するファイルの数（既定: "
     "プロセッサの数）。\nファイルがそれより少ないときは、余ったプ"
     "ロセッサで\n1ファイルの圧縮を分け合う"},
    {Verify, 0, "--verify", false, "--verify",
     "書き出したPNGを読み戻し、すべての画素（とアルファ）を\nBMPと比べる。違いがあれば変換失敗とす"
     "る"},
    {Trash, 0, "--trash", false, "--trash",
     "検証（--verify）できた変換のBMPファイルをごみ箱に移す\n（ファイルマネージャから元に戻せる）"},
    {Progress, 0, "--progress", false, "--progress | --no-progress",
     "進み具合を1行で表示する（既定: 標準エラー出力が端末で\n-q がないとき）"},
    {NoProgress, 0, "--no-progress", false, "", ""},
    {Quiet, 'q', "--quiet", false, "-q, --quiet", "変換失敗と集計だけを表示する"},
    {Help, 'h', "--help", false, "-h, --help", "この説明を表示する"},
    {Version, 0, "--version", false, "--version", "バージョンを表示する"},
};

}  // namespace

std::span<const TOptionSpec> OptionTable() {
    return kOptions;
}

// Matches the whole string, dashes included. "--filter=none" would not match, so any value must be
// cut off first. Gives nullptr when nothing matches.
const TOptionSpec* FindLongOption(std::string_view name) {
    const auto it = std::find_if(std::begin(kOptions), std::end(kOptions),
                                 [&](const TOptionSpec& o) { return o.Long == name; });
    return it == std::end(kOptions) ? nullptr : &*it;
}

// Options without a short form hold 0, so a name of 0 would match them; it is refused explicitly.
// For example, the digit '0' finds --null, while 0 gives nullptr.
const TOptionSpec* FindShortOption(char name) {
    const auto it = std::find_if(std::begin(kOptions), std::end(kOptions),
                                 [&](const TOptionSpec& o) { return o.Short == name; });
    return name == 0 || it == std::end(kOptions) ? nullptr : &*it;
}

// For example, the first entries give "--filter, --level, ...", and -r shows as "-r/--recursive".
// Rows hidden from --help, such as --no-progress, are listed too.
std::string OptionList() {
    std::string list;
    for (const TOptionSpec& o : kOptions) {
        if (!list.empty()) list += ", ";
        if (o.Short != 0) {
            list += '-';
            list += o.Short;
            list += '/';
        }
        list += o.Long;
    }
    return list;
}

}  // namespace kelvo
