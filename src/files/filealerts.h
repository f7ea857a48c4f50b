#pragma once
// The texts of the alerts about a file that could not be opened, read or
// written. Each names the file, in quotes after the heading, and says why
// in plain words: a file that does not exist, a disk that is full, the
// scanner's own reason for a page it cannot read.

#include <QString>

namespace htmlModule {
struct ScanStatus;
}

namespace fileAlerts {

// lookup("Can't open the file"), the file's name in quotes (a long one
// shortened, showntext::shortened), two line ends, the reason and "." (a
// reason that ends in "." gets no second one).
QString cantOpen(const QString &file, const QString &reason);
// The same with the reason the file gives: it does not exist, or it may be
// locked or not readable.
QString cantOpen(const QString &file);
// The same for a page the scan did not finish: its own reason for a tag too
// long to read, else the file's.
QString cantOpen(const QString &file, const htmlModule::ScanStatus &status);

// lookup("Could not save"), the file's name in quotes, two line ends and the
// reason, without an end.
QString couldNotSave(const QString &file, const QString &reason);

// Why a file could not be written, from the atomic writer's reason:
// "The disk is full", or "The file could not be written" and the reason in
// parentheses.
QString writeFailed(const QString &error);

} // namespace fileAlerts
