#pragma once
// Everything that talks to the user or the outside world outside our own
// windows goes through these small interfaces, so tests can replace them:
// alerts and message boxes, file choosers, the clipboard, the beep, the
// keyboard modifiers, screen geometry, the clock, random numbers, opening a
// URL, the system version and the colour picker. Each has a default that
// uses Qt.
//
// seams::set(...) installs a replacement and returns the previous one;
// seams::Scoped<T> restores on destruction (handy in tests).

#include <QDateTime>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <Qt>
#include <cstdint>
#include <functional>
#include <memory>

class QColor;
class QFileDialog;
class QWidget;

namespace seams {

enum class AlertIcon { None, Note, Caution, Stop };

struct Alert {
    QString text;              // headline, two line ends, explanation (already localized)
    QStringList buttons;       // captions, left to right; empty means one "OK"
    int defaultButton = 0;     // index into buttons, -1 for none
    int cancelButton = -1;     // index into buttons answered by Escape, -1 for none
    AlertIcon icon = AlertIcon::Note;
    QWidget *parent = nullptr; // the document the alert belongs to, if any
};

class Alerts {
public:
    virtual ~Alerts() = default;
    // Shows the alert modally; answers the index of the button chosen
    // (the cancel button's index, or -1, when the alert was dismissed).
    virtual int show(const Alert &alert) = 0;
};

struct FileRequest {
    QString title;
    QString prompt;            // shown in full above the dialog's contents; may be empty
    QString buttonCaption;
    QStringList fileTypes;     // names of our file types ("text/html", ...)
    QString startFolder;
    QString suggestedName;     // save dialogs only
    QWidget *parent = nullptr;
};

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // Absolute path chosen, or an empty text when cancelled.
    virtual QString openFile(const FileRequest &req) = 0;
    virtual QString saveFile(const FileRequest &req) = 0;
};

// The dialog the default file chooser shows, built but not shown, so that
// tests can look at it: Qt's own file dialog (the platform's native one has
// no room for a prompt) with the request's title, prompt, action button, file
// types, start folder and, for a save, suggested name.
enum class FileAction { Open, Save };
std::unique_ptr<QFileDialog> makeFileDialog(const FileRequest &req, FileAction action);

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString &text) = 0;
};

class System {
public:
    virtual ~System() = default;
    virtual void beep() = 0;
    // The modifier keys held now.
    virtual Qt::KeyboardModifiers modifiers() const = 0;
    // Available geometry of the screen that holds the point (or the primary one).
    virtual QRect screenRect(const QPoint &near) const = 0;
    virtual int screenDepth() const = 0;
    virtual QDateTime now() const = 0;
    // Ticks of 1/60 second since some fixed moment.
    virtual int64_t ticks() const = 0;
    // A random integer from lo to hi, both included.
    virtual int random(int lo, int hi) = 0;
    // Opens an address in the user's web browser; false when no opener
    // could be started. The opener is never waited for: when it is heard
    // to end with a failure status (no browser set up, or one that would
    // not start), failed is called from the event loop, long after openUrl
    // has answered true. Pass {} when that does not matter.
    virtual bool openUrl(const QUrl &url, std::function<void()> failed) = 0;
    // The system version as binary-coded decimal (0x1040 is 10.4.0).
    virtual int32_t systemVersion() const = 0;
    // Whether the machine has a local network address.
    virtual bool hasLocalNetworkAddress() const = 0;
};

class ColorPicker {
public:
    virtual ~ColorPicker() = default;
    // Asks the user for a colour, starting at colour, with the prompt as
    // the picker's title. True when the user confirmed one, which is then
    // in colour; false when cancelled, colour left as it was.
    virtual bool pick(QColor &colour, const QString &prompt, QWidget *parent) = 0;
};

Alerts &alerts();
FileChooser &files();
Clipboard &clipboard();
System &system();
ColorPicker &colorPicker();

Alerts *setAlerts(Alerts *a);
FileChooser *setFiles(FileChooser *f);
Clipboard *setClipboard(Clipboard *c);
System *setSystem(System *s);
ColorPicker *setColorPicker(ColorPicker *c);

// The Qt-backed defaults, for replacements that change only part.
Alerts &defaultAlerts();
FileChooser &defaultFiles();
Clipboard &defaultClipboard();
System &defaultSystem();
ColorPicker &defaultColorPicker();

// Convenience for the common "OK" alert.
void alert(const QString &text, AlertIcon icon = AlertIcon::Note, QWidget *parent = nullptr);

} // namespace seams
