#include "filealerts.h"

#include "mapcode/scanner.h"
#include "platform/atomicfile.h"
#include "platform/showntext.h"
#include "settings/localization.h"

#include <QDir>
#include <QFileInfo>

using localizationModule::lookup;

namespace fileAlerts {

namespace {

// The heading with the file's name in quotes (shortened when long), then
// two line ends.
QString heading(const QString &text, const QString &file)
{
    const QString &le = localizationModule::lineEnd();
    if (file.isEmpty())
        return lookup(text) + le + le;
    return lookup(text) + QStringLiteral(" \"") + showntext::shortened(QDir::toNativeSeparators(file))
           + QStringLiteral("\"") + le + le;
}

} // namespace

QString cantOpen(const QString &file, const QString &reason)
{
    // A reason that is a sentence of its own keeps its one full stop.
    const QString text = heading(QStringLiteral("Can't open the file"), file) + reason;
    return reason.endsWith(u'.') ? text : text + u'.';
}

QString cantOpen(const QString &file)
{
    // A link to nothing does not exist either.
    if (!file.isEmpty() && !QFileInfo::exists(file))
        return cantOpen(file, lookup(QStringLiteral("The file does not exist")));
    return cantOpen(file, lookup(QStringLiteral("It may be locked, or you don't have reading priveleges")));
}

QString cantOpen(const QString &file, const htmlModule::ScanStatus &status)
{
    if (status.error != htmlModule::ScanError::TagTooLong)
        return cantOpen(file);
    return cantOpen(file, status.message);
}

QString couldNotSave(const QString &file, const QString &reason)
{
    return heading(QStringLiteral("Could not save"), file) + reason;
}

QString writeFailed(const QString &error)
{
    if (error == atomicfile::diskFullText())
        return lookup(error);
    return lookup(QStringLiteral("The file could not be written")) + QStringLiteral(" (") + error + u')';
}

} // namespace fileAlerts
