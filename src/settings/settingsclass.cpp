#include "settingsclass.h"

#include "localization.h"
#include "platform/casedict.h"
#include "platform/numbers.h"
#include "platform/seams.h"
#include "platform/atomicfile.h"
#include "platform/regularfile.h"
#include "platform/showntext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString &folderOverride()
{
    static QString f;
    return f;
}

// Far more than the file we write; the rest of a larger file is not read.
constexpr qint64 kReadLimit = 64 * 1024;
} // namespace

QString settingsClass::getBoo(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

bool settingsClass::setBoo(const QString &s)
{
    return s.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

bool settingsClass::showOrder() const
{
    return showOrderMark ? showOrderMark() : m_showOrder;
}

void settingsClass::putShowOrder(bool b)
{
    m_showOrder = b;
    if (setShowOrderMark)
        setShowOrderMark(b);
}

void settingsClass::setFolderOverride(const QString &folder)
{
    folderOverride() = folder;
}

QString settingsClass::filePath()
{
    QString folder = folderOverride();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(folder).filePath(QString::fromLatin1(fileName()));
}

QString settingsClass::versionText()
{
    return QString::number(ZENTAR_VERSION_MAJOR) + QString::number(ZENTAR_VERSION_MINOR)
           + QString::number(ZENTAR_VERSION_FIX);
}

void settingsClass::setDefaultSettings()
{
    compareCode = true;
    snap = QStringLiteral("right");
    compareCodeShowCode = false;
    dimObjectsVal = 50;
    dimObjectsColor = QColor(255, 255, 255);
    safariSavvy = true;
    alwaysCreateDefault = true;
    defaultEncoding = QStringLiteral("iso-8859-1");
    alwaysConvertEntities = false;
    autoAddLink = true;
    trimCode = 0;
    newXhtml = false;
    imgSizeWarning = true;
    nameChangedWarning = true;
    trimIndent = 2;
    caseTagsUppercase = true;
    caseAttrsUppercase = true;
    caseScriptKeep = true;
    checkForUpdatesAtStartup = seams::system().hasLocalNetworkAddress();
    putShowOrder(false);
}

void settingsClass::readSettings()
{
    setDefaultSettings();
    const QString path = filePath();
    QFileInfo info(path);
    if (!info.exists()) {
        if (onFirstStart)
            onFirstStart();
        return;
    }
    // A file that is not a regular file (a FIFO would keep the start
    // waiting for a writer) counts as unreadable: the defaults stay.
    QFile f;
    if (!regularfile::open(f, path))
        return;
    // Line by line, and no further than kReadLimit: the file we write is 23
    // short lines, and a huge one (damaged, or not ours) must not be loaded
    // whole at every start. The line end we write is "\n".
    Q_ASSERT(localizationModule::lineEnd() == QStringLiteral("\n"));
    CaseDict table;
    qint64 left = kReadLimit;
    while (left > 0 && !f.atEnd()) {
        // One byte more than is left: Qt's readLine stops a byte short of
        // what it is asked for, and should it not, a line that comes back
        // longer than what is left still shows that it crosses the limit.
        QByteArray line = f.readLine(left + 1);
        if (line.isEmpty() || line.size() > left)
            break; // a read error, or past the limit: what was read so far counts
        left -= line.size();
        if (line.endsWith('\n'))
            line.chop(1);
        else if (!f.atEnd())
            break; // cut off by the limit: part of a value would be a wrong value
        addLine(table, QString::fromUtf8(line));
    }
    applyTable(table);
}

void settingsClass::addLine(CaseDict &table, const QString &line)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) {
        table.setValue(line, QString());
        return;
    }
    const QString key = line.left(eq);
    const qsizetype eq2 = line.indexOf(u'=', eq + 1);
    const QString value = eq2 < 0 ? line.mid(eq + 1) : line.mid(eq + 1, eq2 - eq - 1);
    table.setValue(key, value);
}

void settingsClass::applyText(const QString &text)
{
    CaseDict table;
    for (const QString &line : text.split(localizationModule::lineEnd()))
        addLine(table, line);
    applyTable(table);
}

void settingsClass::applyTable(const CaseDict &table)
{
    struct BoolKey { const char *key; bool settingsClass::*field; };
    static const BoolKey boolKeys[] = {
        {"comparecode", &settingsClass::compareCode},
        {"comparecodeshowcode", &settingsClass::compareCodeShowCode},
        {"checkforupdate", &settingsClass::checkForUpdatesAtStartup},
        {"safarisavvy", &settingsClass::safariSavvy},
        {"alwaysconvertentities", &settingsClass::alwaysConvertEntities},
        {"alwayscreatedefaulttag", &settingsClass::alwaysCreateDefault},
        {"autoaddlink", &settingsClass::autoAddLink},
        {"casetagsuppercase", &settingsClass::caseTagsUppercase},
        {"caseattrsuppercase", &settingsClass::caseAttrsUppercase},
        {"casescriptkeep", &settingsClass::caseScriptKeep},
        {"imgsizewarning", &settingsClass::imgSizeWarning},
        {"namechangedwarning", &settingsClass::nameChangedWarning},
        {"newxhtml", &settingsClass::newXhtml},
    };
    for (const auto &b : boolKeys) {
        const QString k = QString::fromLatin1(b.key);
        if (table.hasKey(k))
            this->*(b.field) = setBoo(table.value(k));
    }
    auto has = [&](const char *k) { return table.hasKey(QString::fromLatin1(k)); };
    auto val = [&](const char *k) { return table.value(QString::fromLatin1(k)); };
    auto number = [&](const char *k) { return num::saturate(num::leadingNumber(val(k))); };

    if (has("showobjectorder"))
        putShowOrder(setBoo(val("showobjectorder")));
    if (has("attributeswindowsnap"))
        snap = val("attributeswindowsnap").compare(QStringLiteral("bottom"), Qt::CaseInsensitive) == 0
                   ? QStringLiteral("bottom")
                   : QStringLiteral("right");
    if (has("objecttransparency"))
        dimObjectsVal = number("objecttransparency");
    if (has("trimcode") && num::leadingNumber(val("trimcode")) < 3)
        trimCode = number("trimcode");
    if (has("trimindent") && num::leadingNumber(val("trimindent")) < 7)
        trimIndent = number("trimindent");
    if (has("defaultencoding"))
        defaultEncoding = val("defaultencoding");
    if (has("objectcolorred") && has("objectcolorgreen") && has("objectcolorblue")) {
        auto comp = [&](const char *k) { return qBound(0, number(k), 255); };
        dimObjectsColor = QColor(comp("objectcolorred"), comp("objectcolorgreen"), comp("objectcolorblue"));
    }
}

QString settingsClass::settingsText() const
{
    const QString le = localizationModule::lineEnd();
    QString t;
    auto line = [&](const char *key, const QString &value) {
        t += QString::fromLatin1(key) + u'=' + value + le;
    };
    line("version", versionText());
    line("comparecode", getBoo(compareCode));
    line("comparecodeshowcode", getBoo(compareCodeShowCode));
    line("attributeswindowsnap", snap);
    line("objecttransparency", QString::number(dimObjectsVal));
    line("objectcolorred", QString::number(dimObjectsColor.red()));
    line("objectcolorgreen", QString::number(dimObjectsColor.green()));
    line("objectcolorblue", QString::number(dimObjectsColor.blue()));
    line("checkforupdate", getBoo(checkForUpdatesAtStartup));
    line("showobjectorder", getBoo(showOrder()));
    line("safarisavvy", getBoo(safariSavvy));
    line("defaultencoding", defaultEncoding);
    line("alwaysconvertentities", getBoo(alwaysConvertEntities));
    line("alwayscreatedefaulttag", getBoo(alwaysCreateDefault));
    line("autoaddlink", getBoo(autoAddLink));
    line("trimcode", QString::number(trimCode));
    line("trimindent", QString::number(trimIndent));
    line("casetagsuppercase", getBoo(caseTagsUppercase));
    line("caseattrsuppercase", getBoo(caseAttrsUppercase));
    line("casescriptkeep", getBoo(caseScriptKeep));
    line("newxhtml", getBoo(newXhtml));
    line("imgsizewarning", getBoo(imgSizeWarning));
    line("namechangedwarning", getBoo(nameChangedWarning));
    return t;
}

QString settingsClass::writeFailureText(const QString &path, const QString &reason)
{
    const QString &le = localizationModule::lineEnd();
    // The path and the reason go in after the lookup: a path may hold "*" or
    // "%2", which the lookup or a second substitution would take for its own.
    return localizationModule::lookup(QStringLiteral("Could not save the preferences")) + le + le
           + localizationModule::lookup(QStringLiteral(
                 "The settings file \"%1\" could not be written (%2). Changes made to the preferences "
                 "in this session are lost."))
                 .arg(showntext::shortened(path), reason);
}

void settingsClass::writeSettings()
{
    const QString path = filePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // This is the one moment the preferences reach the disk; when it fails
    // the user is told, since they are gone once the program ends.
    QString reason;
    if (!atomicfile::write(path, settingsText().toUtf8(), &reason)) {
        if (reason == atomicfile::diskFullText())
            reason = localizationModule::lookup(reason);
        seams::alert(writeFailureText(path, reason), seams::AlertIcon::Caution);
    }
}
