#pragma once

#include <string_view>

#include <QString>

// The engine's UTF-8 texts (labels, folders) as Qt text.
inline QString text_of(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
