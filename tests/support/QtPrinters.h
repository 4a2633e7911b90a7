#pragma once

// How GoogleTest shows Qt's strings in failure messages: as text, not as the bytes of the
// object. Every test program has it (the test main's libraries put it before each source).

#include <QByteArray>
#include <QRect>
#include <QString>

#include <cstdio>
#include <ostream>

QT_BEGIN_NAMESPACE

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// Printable ASCII as it is, everything else as \xNN, so that binary data stays one line.
inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << '"';
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
            *out << c;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            *out << escaped;
        }
    }
    *out << '"';
}

// As "x,y w×h": a window's place reads at a glance.
inline void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << rect.x() << ',' << rect.y() << ' ' << rect.width() << 'x' << rect.height();
}

QT_END_NAMESPACE
