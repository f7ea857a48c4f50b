/*
 * Writes test bytes to a file deleted with its TempPage.
 */
#include "scan_helpers.h"

#include <QFile>

namespace scantest {

TempPage::TempPage(const QByteArray &bytes, const char *name)
{
    m_path = m_dir.filePath(QString::fromLatin1(name));
    // Its destructor flushes the bytes to disk.
    QFile f(m_path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

} // namespace scantest
