#pragma once
// Writes a file so that readers see either the old or the whole new content:
// a temporary file in the same folder, then a rename over the target. An
// existing target keeps its permissions.

#include <QByteArray>
#include <QString>

namespace atomicfile {

// true on success; on failure *error (when given) holds the reason and the
// target is unchanged.
bool write(const QString &path, const QByteArray &data, QString *error = nullptr);

} // namespace atomicfile
