/*
 * Reads and writes text on top of a file's byte operations. The extractors and ReadLine ask
 * CanReadText, then let Collect pull bytes through NextByte, and numbers are converted from the
 * collected token. The inserters ask CanWriteText and pass formatted characters to Write without a
 * separator, so the caller must write one between two values. A refused check leaves the argument
 * as it was.
 */
#include "file/FileObject.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

void StreamFile::Collect(CStr& out, bool lines)
{
    out = CStr();
    auto isBreak = [lines](unsigned char b) { return lines ? (b == '\r' || b == '\n') : b <= 32; };
    unsigned char b = 0;
    bool have = false;
    // Leading breaks are skipped, so blank lines are passed over and "\r\n" counts as one line
    // end. At the end of the data out stays empty.
    while ((have = NextByte(b)) && isBreak(b))
    {
    }
    if (!have)
        return;
    // A limit of 0 means none. With a limit of 1023, a token of 1100 bytes is cut after 1023 and
    // the other 77 start the next call's token.
    int limit = TextLimit();
    int total = 0;
    char chunk[256];
    int n = 0;
    do
    {
        chunk[n++] = static_cast<char>(b);
        ++total;
        if (n == int(sizeof chunk) - 1)
        {
            chunk[n] = 0;
            out += CStr(chunk);
            n = 0;
        }
        if (limit && total >= limit)
            break;
    } while (NextByte(b) && !isBreak(b));
    chunk[n] = 0;
    if (n)
        out += CStr(chunk);
}

FileObject& StreamFile::operator>>(CStr& token)
{
    if (CanReadText())
        Collect(token, false);
    return *this;
}

FileObject& StreamFile::operator>>(float& value)
{
    if (CanReadText())
    {
        CStr token;
        Collect(token, false);
        value = static_cast<float>(atof(token.c_str()));
    }
    return *this;
}

FileObject& StreamFile::operator>>(unsigned& value)
{
    if (CanReadText())
    {
        CStr token;
        Collect(token, false);
        value = static_cast<unsigned>(atoi(token.c_str()));
    }
    return *this;
}

FileObject& StreamFile::operator>>(int& value)
{
    if (CanReadText())
    {
        CStr token;
        Collect(token, false);
        value = atoi(token.c_str());
    }
    return *this;
}

FileObject& StreamFile::operator<<(float value)
{
    if (CanWriteText())
    {
        char text[64];
        int n = snprintf(text, sizeof text, "%.3f", double(value));
        if (n > 0 && n < int(sizeof text))
            Write(text, static_cast<uint32_t>(n));
    }
    return *this;
}

FileObject& StreamFile::operator<<(unsigned value)
{
    if (CanWriteText())
    {
        char text[32];
        int n = snprintf(text, sizeof text, "%u", value);
        Write(text, static_cast<uint32_t>(n));
    }
    return *this;
}

FileObject& StreamFile::operator<<(int value)
{
    if (CanWriteText())
    {
        char text[32];
        int n = snprintf(text, sizeof text, "%d", value);
        Write(text, static_cast<uint32_t>(n));
    }
    return *this;
}

FileObject& StreamFile::operator<<(const char* text)
{
    if (CanWriteText() && text)
        Write(text, static_cast<uint32_t>(strlen(text)));
    return *this;
}

int StreamFile::ReadLine(CStr& line)
{
    if (!IsOpen())
        return 0;
    if (CanReadText())
        Collect(line, true);
    return 1;
}

uint32_t StreamFile::ReadItems(void* buffer, uint32_t itemSize, uint32_t count)
{
    if (itemSize == 0 || count == 0)
        return 0;
    // The product must fit 32 bits: 1048576 items of 4096 bytes are cut to 1048575. The division
    // below drops an incomplete last item from the answer.
    if (uint64_t(itemSize) * count > 0xFFFFFFFFu)
        count = 0xFFFFFFFFu / itemSize;
    return Read(buffer, itemSize * count) / itemSize;
}
