// Values cross into Qt here. The program's texts are Windows-1251 (literals
// of this source are UTF-8), Qt's are UTF-16; its colours are 0x00BBGGRR
// numbers.
#pragma once
#include <QColor>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Cp1251.h"

namespace kestra::ui {

// A Windows-1251 text as Qt's.
inline QString Q(std::string_view cp1251) { return QString::fromStdString(cp1251::ToUtf8(cp1251)); }

// Qt's text as Windows-1251.
inline std::string S(const QString& text) { return cp1251::FromUtf8(text.toStdString()); }

// A UTF-8 text (a literal of this source) as Qt's.
inline QString QUtf8(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A 0x00BBGGRR colour as Qt's.
inline QColor QColorOf(std::uint32_t rgb)
{
    return QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>((rgb >> 16) & 0xFF));
}

}  // namespace kestra::ui
