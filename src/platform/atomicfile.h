#pragma once
// Writes a file so that readers see either the old or the whole new content:
// a temporary file in the same folder, written, flushed to the disk and
// checked, then a rename over the target. An existing target keeps its
// whole mode (the set-ID and sticky bits included) and, where the process
// may set them, its owner and group. A write that fails at any point, or a
// process killed while it writes, leaves the target as it was. A symbolic
// link is followed: the file it names is replaced, the link stays (unless
// the options say to replace the name itself).

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <functional>

namespace atomicfile {

// true on success; on failure *error (when given) holds the reason and the
// target is unchanged. The reason is the system's text for the error, or
// diskFullText() when the disk or the user's quota has no room left.
bool write(const QString &path, const QByteArray &data, QString *error = nullptr);

// "The disk is full": the reason write gives for a write that found no room.
QString diskFullText();

// Whether write can put a file at path: an existing file that may be
// written, or a new file in an existing folder. The folder must take new
// files either way, as the file is written beside itself and then renamed.
bool canWrite(const QString &path);
// Whether a write that replaces the name itself (Options::replaceName) can:
// the folder takes new files, and no folder has the name (a link counts as
// a file, whatever it names).
bool canReplace(const QString &path);

// What tells one version of a file from another: the file itself (device
// and inode), its size, and its modification and status-change times to
// the nanosecond. A file replaced by a rename, or rewritten, has another
// stamp, even when its modification time was put back.
struct Stamp {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const Stamp &) const = default;
};

struct Options;

// A file as write left it, held by the folder it was written in: the
// folder stays open (one descriptor, closed on exec) for as long as this
// lives, so that the file is found again by its name within that folder,
// wherever the folder has been moved or renamed since and however long its
// path has become.
class HeldFile {
public:
    HeldFile() = default;
    ~HeldFile();
    HeldFile(HeldFile &&other) noexcept;
    HeldFile &operator=(HeldFile &&other) noexcept;
    HeldFile(const HeldFile &) = delete;
    HeldFile &operator=(const HeldFile &) = delete;

    // Whether a write has set it.
    bool isHeld() const { return m_folder >= 0; }
    // The file as it was written, under its name.
    const Stamp &stamp() const { return m_stamp; }
    // Deletes what has the file's name in its folder only when it is still
    // the file of the stamp (the same device and inode, size and times); a
    // link is never followed. True when it was deleted.
    bool removeIfSame() const;

private:
    friend bool write(const QString &, const QList<QByteArrayView> &, QString *, const Options &);
    int m_folder = -1;
    QByteArray m_name; // within the folder
    Stamp m_stamp;
};

struct Options {
    // Asked after the new content is written and just before it replaces
    // the target, so that a caller can make sure the target is still the
    // file it read; false stops the write with *error as the reason.
    std::function<bool(QString *error)> beforeReplace;
    // Replaces whatever has the name, as a file of one's own: a symbolic
    // link there is replaced itself, never followed, and the new file is
    // made as a new file is, taking no mode or owner from what it replaces.
    bool replaceName = false;
    // Set on success to the stamp of the file written, under its name.
    Stamp *written = nullptr;
    // Set on success to the file written, held by its folder.
    HeldFile *held = nullptr;
};

// The same for content in pieces, written one after the other, so that a
// caller splicing a large file need not join them first.
bool write(const QString &path, const QList<QByteArrayView> &pieces, QString *error = nullptr,
           const Options &options = {});

// The stamp of the file at path; followLink false: of a symbolic link
// itself, not of the file it names.
Stamp stampOf(const QString &path, bool followLink = true);

// For tests: every write asks the hook at each step, with the bytes written
// so far; a non-zero answer is a system error (errno) that makes that step
// fail as the system's own would (ENOSPC as a full disk, EACCES as a
// refused rename, EIO as a failing device). Data comes after each block of
// at most kBlockSize bytes; Sync after the flush to the disk and Close
// after the closing of the new file, whose answers stand in for theirs. An
// empty hook removes it; answers the one installed before.
enum class Step { Open, Data, Sync, Close, Replace };
using StepHook = std::function<int(Step step, qint64 written)>;
StepHook setStepHook(StepHook hook);
inline constexpr qint64 kBlockSize = qint64(4) * 1024 * 1024;

} // namespace atomicfile
