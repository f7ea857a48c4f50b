#pragma once
// A document window opened as the system hands over a picture, with the
// attributes palette that comes with it, and helpers to set the document's
// areas, give a palette field the focus and type into it.

#include "app/app.h"
#include "app/menubar.h"
#include "common/fakeseams.h"
#include "common/testapp.h"
#include "document/mainwin.h"
#include "inspector/attrwin.h"
#include "platform/casekey.h"
#include "platform/menumodel.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

class PaletteTest : public ::testing::Test {
protected:
    using C = MapDocument::Change;

    void SetUp() override
    {
        application = makeTestApp();
        system.fake.screen = QRect(0, 0, 1600, 1200);
        doc = openPicture(QStringLiteral("pic.png"));
        ASSERT_NE(doc, nullptr);
        ASSERT_NE(application->attributes, nullptr);
        p = application->attributes;
    }
    void TearDown() override
    {
        MenuItem::setPopUpHook(nullptr);
        closeDocuments(*application);
        if (application->attributes)
            delete application->attributes.data();
        flushWindows();
        application.reset();
    }

    // Writes a picture into the test's folder; answers its path.
    QString writePicture(const QString &name, QSize size = QSize(200, 100))
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(img.save(path, "PNG"));
        return path;
    }

    // A new document window for a picture, as the system would hand it over.
    mainWin *openPicture(const QString &name, QSize size = QSize(200, 100))
    {
        mainWin *w = openDocument(*application, writePicture(name, size));
        // The new window's activation, which the platform reports later.
        QApplication::processEvents();
        return w;
    }

    MapDocument &d() { return doc->doc(); }

    static CaseDict record(std::initializer_list<std::pair<const char *, const char *>> entries)
    {
        CaseDict r;
        for (const auto &e : entries)
            r.setValue(QString::fromUtf8(e.first), QString::fromUtf8(e.second));
        return r;
    }
    static QStringList names(std::initializer_list<const char *> l)
    {
        QStringList out;
        for (const char *n : l)
            out << QString::fromUtf8(n);
        return out;
    }

    // New areas and selection, announced as a command of the document would.
    void setAreas(const QList<CaseDict> &areas, const QList<int> &selected)
    {
        d().attributes = areas;
        d().selectedItems = selected;
        d().announce(C::Areas | C::Selection);
    }
    void setDefaults(const CaseDict &defaults)
    {
        d().defaultAttributes = defaults;
        d().selectedItems.clear();
        d().announce(C::DefaultAttributes | C::Selection);
    }

    // The row that shows the attribute; -1 for none.
    int rowOf(const QString &tag) const
    {
        for (int r = 0; r < attrWin::kRows; ++r)
            if (!p->label[size_t(r)]->text().isEmpty() && casekey::same(p->txt[size_t(r)]->tag, tag))
                return r;
        return -1;
    }
    // The rows' labels from row 1 on, as long as they are in use.
    QStringList rowLabels() const
    {
        QStringList out;
        for (int r = 1; r < attrWin::kRows && !p->label[size_t(r)]->text().isEmpty(); ++r)
            out << p->label[size_t(r)]->text();
        return out;
    }
    QStringList rowTags() const
    {
        QStringList out;
        for (int r = 1; r < attrWin::kRows && !p->label[size_t(r)]->text().isEmpty(); ++r)
            out << p->txt[size_t(r)]->tag;
        return out;
    }

    // The palette becomes the active window with the field focused: a new
    // visit of the field.
    void focusField(int row)
    {
        ASSERT_GE(row, 0);
        QApplication::processEvents();
        QApplication::setActiveWindow(p);
        p->txt[size_t(row)]->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        ASSERT_EQ(p->hasTxtFocus, row);
    }
    // One key that types c into w: a character beyond ASCII comes as a
    // keyboard layout gives it, a key that carries its text.
    static void typeKey(QWidget *w, QChar c)
    {
        if (c.unicode() < 0x80)
            QTest::keyClick(w, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // Types text key by key into the row's field.
    void type(int row, const QString &text)
    {
        for (QChar c : text)
            typeKey(p->txt[size_t(row)], c);
    }
    void key(int row, Qt::Key k, Qt::KeyboardModifiers mods = {})
    {
        system.fake.mods = mods;
        QTest::keyClick(p->txt[size_t(row)], k, mods);
        system.fake.mods = {};
    }

    QTemporaryDir dir;
    ScopedSystem system;
    ScopedClipboard clipboard;
    ScopedAlerts alerts;
    std::unique_ptr<App> application;
    mainWin *doc = nullptr;
    attrWin *p = nullptr;
};
