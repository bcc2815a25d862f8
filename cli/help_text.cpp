#include "cli/help_text.h"

namespace kelvo {

std::string_view HelpText() {
    return R"(使い方: kelvo-convert [オプション] ファイル|フォルダ...
拡張子が ".BMP"（大文字小文字を問わない）のファイルを、同じフォルダの同じ名前の
PNGファイルに変換します。既存のPNGファイルは確認せずに上書きします。

  --filter=just|none|sub|up|avg|paeth  行フィルタ（既定: just = 行ごとに最適なものを選ぶ）
  --level=speed|standard|best          圧縮レベル: zlib のレベル 1、zlib の既定、9（既定: best）
  --interlace=none|adam7               インターレース（既定: none）
  --engine=fast|zlib                   圧縮の実装: fast = レベルごとに最速のもの、zlib = zlib
                                       だけで書く1本のストリーム（既定: fast）
  --timestamp | --no-timestamp         PNGファイルの更新日時をBMPファイルに合わせる（既定: 合わせる）
  -r, --recursive                      フォルダの中の .bmp ファイルを下の階層まですべて変換する
  -j N, --jobs=N                       同時に変換するファイルの数（既定: プロセッサの数）。
                                       ファイルがそれより少ないときは、余ったプロセッサで
                                       1ファイルの圧縮を分け合う
  --verify                             書き出したPNGを読み戻し、すべての画素（とアルファ）を
                                       BMPと比べる。違いがあれば変換失敗とする
  -q, --quiet                          変換失敗と集計だけを表示する
  -h, --help                           この説明を表示する
  --version                            バージョンを表示する

終了コード: 0 すべて変換できた、1 変換失敗があった、2 使い方の誤りまたはBMPファイルがない
)";
}

std::string_view VersionText() {
    return "kelvo-convert " KELVO_VERSION "\n";
}

}  // namespace kelvo
