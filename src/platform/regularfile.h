#pragma once
// Opening a file for reading that a user or another program may have put
// there: only a regular file is opened. A FIFO, a device, a socket or a
// folder is refused at once, without waiting for a writer that may never
// come, as a file that cannot be read is.

#include <QString>

class QFile;

namespace regularfile {

// Opens path (a symbolic link is followed) for reading into file, which must
// not be open. True when path is a regular file that could be opened; else
// file stays closed and *error (when given) holds the reason.
bool open(QFile &file, const QString &path, QString *error = nullptr);

} // namespace regularfile
