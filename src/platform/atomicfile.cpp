#include "atomicfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

namespace atomicfile {

bool canWrite(const QString &path)
{
    const QFileInfo file(path);
    if (file.exists() && !(file.isFile() && file.isWritable()))
        return false;
    const QFileInfo folder(file.absolutePath());
    return folder.isDir() && folder.isWritable();
}

namespace {

StepHook &hookSlot()
{
    static StepHook hook;
    return hook;
}

// The reason the test hook gives for failing at this step; empty: go on.
QString fault(Step step, qint64 written)
{
    return hookSlot() ? hookSlot()(step, written) : QString();
}

} // namespace

StepHook setStepHook(StepHook hook)
{
    StepHook old = std::move(hookSlot());
    hookSlot() = std::move(hook);
    return old;
}

bool write(const QString &path, const QByteArray &data, QString *error)
{
    return write(path, QList<QByteArrayView>{QByteArrayView(data)}, error);
}

bool write(const QString &path, const QList<QByteArrayView> &pieces, QString *error, const Options &options)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QFileInfo info(path);
    const bool existed = info.exists();
    const QFile::Permissions perms = existed ? QFile::permissions(path) : QFile::Permissions();
    if (existed && !info.isWritable())
        return fail(QStringLiteral("The file is not writable"));

    // Never the direct-write fallback: writing into the target itself is
    // what must not happen.
    QSaveFile f(path);
    f.setDirectWriteFallback(false);
    if (!f.open(QIODevice::WriteOnly))
        return fail(f.errorString());
    const auto cancel = [&f, &fail](const QString &why) {
        f.cancelWriting();
        return fail(why);
    };
    if (const QString why = fault(Step::Open, 0); !why.isEmpty())
        return cancel(why);
    // The new file has the old one's permissions from the moment it takes
    // its place.
    if (existed)
        f.setPermissions(perms);

    qint64 written = 0;
    for (const QByteArrayView piece : pieces) {
        for (qint64 at = 0; at < piece.size();) {
            const qint64 n = std::min(kBlockSize, qint64(piece.size()) - at);
            if (f.write(piece.data() + at, n) != n)
                return cancel(f.errorString());
            at += n;
            written += n;
            if (const QString why = fault(Step::Data, written); !why.isEmpty())
                return cancel(why);
        }
    }
    if (options.beforeReplace) {
        QString why;
        if (!options.beforeReplace(&why))
            return cancel(why);
    }
    if (const QString why = fault(Step::Replace, written); !why.isEmpty())
        return cancel(why);
    if (!f.commit())
        return fail(f.errorString());
    if (existed && QFile::permissions(path) != perms)
        QFile::setPermissions(path, perms);
    return true;
}

Stamp stampOf(const QString &path)
{
    Stamp s;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return s;
    s.exists = true;
    s.device = quint64(st.st_dev);
    s.inode = quint64(st.st_ino);
    s.size = qint64(st.st_size);
    s.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
    s.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + qint64(st.st_ctim.tv_nsec);
    return s;
}

} // namespace atomicfile
