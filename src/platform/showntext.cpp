#include "showntext.h"

#include <algorithm>

namespace showntext {

QString shortened(QStringView text, qsizetype most)
{
    if (text.size() <= most)
        return text.toString();
    // Two thirds from the head, the rest from the tail, the ellipsis
    // between them.
    const qsizetype room = std::max<qsizetype>(most - 1, 2);
    qsizetype head = room * 2 / 3;
    qsizetype tail = room - head;
    if (head > 0 && text[head - 1].isHighSurrogate())
        --head;
    if (tail > 0 && text[text.size() - tail].isLowSurrogate())
        --tail;
    QString out;
    out.reserve(head + 1 + tail);
    out += text.first(head);
    out += QChar(0x2026);
    out += text.last(tail);
    return out;
}

} // namespace showntext
