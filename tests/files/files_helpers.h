#pragma once
// Helpers of the document-files tests: running document dialogs without a
// nested event loop, and pictures on disk.

#include "common/loopback.h"
#include "files/docdialog.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QString>
#include <algorithm>
#include <functional>

#include <sys/stat.h>

// Installs a dialog runner for the life of the guard and counts the dialogs
// it ran. The runner shows the dialog, hands it to drive and, when the
// dialog is still open afterwards, closes it with its close box.
class ScopedDialogRunner {
public:
    explicit ScopedDialogRunner(std::function<void(QDialog &)> drive)
    {
        m_old = documentDialog::setRunner([this, drive](QDialog &d) {
            ++shown;
            d.show();
            drive(d);
            if (d.isVisible())
                d.close();
        });
    }
    ~ScopedDialogRunner() { documentDialog::setRunner(m_old); }
    ScopedDialogRunner(const ScopedDialogRunner &) = delete;
    ScopedDialogRunner &operator=(const ScopedDialogRunner &) = delete;
    int shown = 0;

private:
    documentDialog::Runner m_old;
};

// A picture of w by h pixels in one colour, saved as a PNG under path
// (whatever its extension says).
inline bool savePicture(const QString &path, int w, int h, QRgb colour = 0xff3060c0)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img.save(path, "PNG");
}

// Folders of at most 240 bytes each, nested under root down to one whose
// path has exactly bytes bytes, for files at paths as long as the system
// takes: the deepest one's path, or an empty text when one could not be
// made.
inline QString deepFolder(const QString &root, qsizetype bytes)
{
    QString folder = root;
    for (qsizetype left = bytes - QFile::encodeName(folder).size(); left > 0;
         left = bytes - QFile::encodeName(folder).size()) {
        const qsizetype k = left - 1 <= 240 ? left - 1 : std::min<qsizetype>(240, left - 11);
        folder += u'/' + QString(k, u'd');
        if (::mkdir(QFile::encodeName(folder).constData(), 0755) != 0)
            return QString();
    }
    return folder;
}
