#pragma once
// The descriptors the program has open, for tests that check that an
// operation leaves none behind.

#include <QDir>
#include <QString>

inline int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}
