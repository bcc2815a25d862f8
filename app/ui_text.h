// The core's window texts (UTF-8) as Qt strings.
#pragma once

#include <QString>
#include <QStringList>
#include <span>
#include <string_view>

#include "core/window_texts.h"

namespace kelvo {

inline QString UiText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline QStringList UiTexts(std::span<const std::string_view> texts) {
    QStringList list;
    for (std::string_view text : texts) list << UiText(text);
    return list;
}

}  // namespace kelvo
