#pragma once
// Helpers of the document-files tests: running document dialogs without a
// nested event loop, and pictures on disk.

#include "common/loopback.h"
#include "files/docdialog.h"
#include "files/picturedownload.h"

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

// Downloads in tests end on events, never on the clock: a test that is not
// about stalls gives them a stall time that cannot run out while it runs,
// however loaded the machine; a test about stalls sets the short one for
// its stalling answer alone; waits for a download's outcome take a limit
// that only ends a test that hangs.
constexpr int kNeverStalls = 24 * 60 * 60 * 1000;
constexpr int kStallMs = 300;
constexpr int kHangMs = 120000;

inline void setDownloadStallMs(int ms)
{
    PictureDownload::Config c = PictureDownload::config();
    c.stallMs = ms;
    PictureDownload::setConfig(c);
}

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
