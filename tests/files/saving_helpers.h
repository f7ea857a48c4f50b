#pragma once
// Helpers of the saving tests: pages on disk in a temporary folder, a
// document opened from one of their maps the way Open Map reads it, a file
// that even root cannot write, and the dialogs of a save answered in turn.

#include "common/fakeseams.h"
#include "common/testapp.h"
#include "model/keyboard.h"
#include "model/mapdocument.h"
#include "model/paletteedit.h"
#include "files/pageopening.h"
#include "files_helpers.h"
#include "mapcode/mapsinpage.h"
#include "platform/atomicfile.h"
#include "settings/settingsclass.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <memory>

// The head that web editors wrote for years: an XHTML doctype and the
// XHTML namespace, with no XML declaration, up to the inside of HEAD.
inline const QByteArray kXhtmlHead = "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                                     "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
                                     "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n";

// A META tag that names a page's charset, in either of its forms.
struct MetaCharset {
    const char *what;
    QByteArray meta;
    const char *charset;
};
inline const MetaCharset kMetaCharsets[] = {
    {"http-equiv", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\" />", "iso-8859-1"},
    {"meta charset", "<meta charset=\"windows-1252\" />", "windows-1252"},
};

// Makes a file or folder unwritable for as long as the guard lives: its
// write permissions go, and where that is not enough (root ignores them)
// it is made immutable. active() says whether it worked.
class ReadOnlyGuard {
public:
    explicit ReadOnlyGuard(const QString &path)
        : m_path(path)
        , m_perms(QFile::permissions(path))
    {
        QFile::setPermissions(path, m_perms & ~(QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup
                                                | QFile::WriteOther));
        if (!unwritable())
            m_immutable = setImmutable(true);
        m_active = unwritable();
    }
    ~ReadOnlyGuard()
    {
        if (m_immutable)
            setImmutable(false);
        QFile::setPermissions(m_path, m_perms);
    }
    ReadOnlyGuard(const ReadOnlyGuard &) = delete;
    ReadOnlyGuard &operator=(const ReadOnlyGuard &) = delete;
    bool active() const { return m_active; }

private:
    bool unwritable() const { return ::access(QFile::encodeName(m_path).constData(), W_OK) != 0; }
    bool setImmutable(bool on) const
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }
    QString m_path;
    QFile::Permissions m_perms;
    bool m_immutable = false;
    bool m_active = false;
};

// What a page on disk is: its bytes and its date, to show that nothing
// touched it.
struct PageState {
    QByteArray bytes;
    QDateTime modified;
    bool operator==(const PageState &) const = default;
};

inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

inline PageState pageState(const QString &path)
{
    return PageState{readBytes(path), QFileInfo(path).lastModified()};
}

// Sets a file's modification date, keeping its content.
inline bool setFileDate(const QString &path, const QDateTime &when)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(when, QFileDevice::FileModificationTime);
}

// Everything a document keeps of its page and its changes.
struct DocState {
    PageOrigin page;
    bool modified = false;
    QString mapName;
    qsizetype areas = 0;
};

inline bool samePage(const PageOrigin &a, const PageOrigin &b)
{
    return a.codeSrc == b.codeSrc && a.originalStart == b.originalStart && a.originalStop == b.originalStop
           && a.mapEncoding == b.mapEncoding && a.isXHTML == b.isXHTML
           && a.mapModificationDate == b.mapModificationDate && a.pageSize == b.pageSize
           && a.originalCode == b.originalCode && a.originalMapName == b.originalMapName
           && a.mapNameAttr == b.mapNameAttr && a.mapIdAttr == b.mapIdAttr
           && a.charsetUndeclared == b.charsetUndeclared && a.charsetDetected == b.charsetDetected
           && a.textRead == b.textRead;
}

// A temporary folder of pages, the application with default settings, and
// the seams faked.
class SavingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        application = makeTestApp();
        settings = application->settings.get();
    }
    void TearDown() override
    {
        atomicfile::setStepHook({});
        application.reset();
    }

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        // A date well in the past, so that a rewrite in the same
        // millisecond still shows as a new date.
        setFileDate(path, QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9)));
        return path;
    }

    // A new document on a 400 by 300 picture.
    std::unique_ptr<MapDocument> newDoc()
    {
        auto doc = std::make_unique<MapDocument>(*settings, false);
        doc->imageW = 400;
        doc->imageH = 300;
        doc->graphicSrc = dir.filePath(QStringLiteral("pic.png"));
        return doc;
    }

    // Moves every area of the document one pixel to the right, as Ctrl+A
    // and the Right arrow do, so that Save writes the whole map anew.
    static bool nudgeAllRight(MapDocument &doc)
    {
        doc.selectAll();
        const bool moved = doc.nudge(keyboard::Right, false);
        doc.endNudgeRun();
        return moved;
    }

    // A document holding map number index of the page, as Open Map reads it.
    std::unique_ptr<MapDocument> open(const QString &path, int index = 0)
    {
        auto doc = newDoc();
        const QFileInfo info(path);
        pageOpening::ChosenMap chosen;
        chosen.page = info.absoluteFilePath();
        chosen.modified = info.lastModified();
        chosen.size = info.size();
        chosen.stamp = atomicfile::stampOf(path);
        const htmlModule::MapsResult found = htmlModule::getMapsFromFile(path);
        EXPECT_TRUE(found.status.ok());
        if (index >= found.maps.size()) {
            ADD_FAILURE() << "the page has no map " << index;
            return doc;
        }
        chosen.map = found.maps.at(index);
        pageOpening::takeOrigin(*doc, chosen);
        EXPECT_TRUE(pageOpening::readAreas(*doc, *settings, chosen, false,
                                           nullptr));
        doc->setModified(false);
        return doc;
    }

    static DocState docState(const MapDocument &doc)
    {
        return DocState{doc.page, doc.winModified, doc.mapName, doc.attributes.size()};
    }
    static void expectSameDoc(const DocState &before, const MapDocument &doc)
    {
        EXPECT_TRUE(samePage(before.page, doc.page));
        EXPECT_EQ(before.modified, doc.winModified);
        EXPECT_EQ(before.mapName, doc.mapName);
        EXPECT_EQ(before.areas, doc.attributes.size());
    }

    // The files in the folder, to show that a failed save leaves nothing
    // behind.
    QStringList files() const
    {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    // An area added in front, as drawing one would, and the document marked
    // modified.
    static void addArea(MapDocument &doc, const QString &coords, const QString &alt,
                        const QString &href = QStringLiteral("new.html"))
    {
        doc.attributes.prepend(CaseDict{{QStringLiteral("SHAPE"), QStringLiteral("rect")},
                                        {QStringLiteral("COORDS"), coords},
                                        {QStringLiteral("HREF"), href},
                                        {QStringLiteral("ALT"), alt}});
        doc.setModified(true);
    }

    // typed put at the end of the value of key of area index (selected), as
    // the palette's field puts it in.
    static void typeInto(MapDocument &doc, int index, const QString &key, const QString &typed)
    {
        doc.selectedItems = {index};
        const QString before = doc.attributes[index].value(key);
        paletteedit::setValue(doc, paletteedit::targetsOf(doc), key,
                              paletteedit::typedText(doc, key, before, before + typed));
    }

    std::unique_ptr<App> application;
    settingsClass *settings = nullptr;
    QTemporaryDir dir;
    ScopedAlerts alerts;
    ScopedFiles chooser;
};
