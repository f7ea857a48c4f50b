#include "atomicfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace atomicfile {

bool write(const QString &path, const QByteArray &data, QString *error)
{
    const QFileInfo info(path);
    const bool existed = info.exists();
    const QFile::Permissions perms = existed ? QFile::permissions(path) : QFile::Permissions();
    if (existed && !info.isWritable()) {
        if (error)
            *error = QStringLiteral("The file is not writable");
        return false;
    }

    QSaveFile f(path);
    f.setDirectWriteFallback(false);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    if (f.write(data) != data.size()) {
        if (error)
            *error = f.errorString();
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    if (existed)
        QFile::setPermissions(path, perms);
    return true;
}

} // namespace atomicfile
