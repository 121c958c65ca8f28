// Text at the Qt boundary: code page 1251 <-> Unicode by platform/win32's table.
#include "mfc/qt/QtBackend.h"

#include "win32/CodePage.h"

namespace mfc {
namespace qt {

QString ToQString(const std::string& text, bool multiLine)
{
    // Written in place: each byte is one unit, so the text's size bounds it.
    QString out(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    QChar* units = out.data();
    qsizetype n = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (multiLine && c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        units[n++] = QChar(static_cast<char16_t>(Cp1251ToUnicode(c)));
    }
    out.truncate(n);
    return out;
}

std::string FromQString(const QString& text, bool multiLine, bool* lossless)
{
    if (lossless)
        *lossless = true;
    std::string out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i)
    {
        char16_t u = text[i].unicode();
        // A character beyond the BMP is one character, two units.
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        if (multiLine && u == '\n')
        {
            out += "\r\n";
            continue;
        }
        unsigned char b;
        if (!QChar::isSurrogate(u) && UnicodeToCp1251(u, &b))
            out += static_cast<char>(b);
        else
        {
            out += '?';
            if (lossless)
                *lossless = false;
        }
    }
    return out;
}

}  // namespace qt
}  // namespace mfc
