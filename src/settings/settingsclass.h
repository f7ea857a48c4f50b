#pragma once
// The user's preferences for the whole run, kept between runs in the text
// file "Zentar settings" in the user's configuration folder. Read once at
// start-up, written once at quit.

#include <QColor>
#include <QString>
#include <functional>

class CaseDict;

class settingsClass {
public:
    // Fields, in file order; see setDefaultSettings for the defaults.
    bool compareCode = false;
    QString snap;
    bool compareCodeShowCode = false;
    int dimObjectsVal = 0;
    QColor dimObjectsColor = QColor(0, 0, 0);
    bool checkForUpdatesAtStartup = false;
    bool safariSavvy = false;
    bool alwaysCreateDefault = false;
    QString defaultEncoding;
    bool alwaysConvertEntities = false;
    bool autoAddLink = false;
    int trimCode = 0;
    bool newXhtml = false;
    bool imgSizeWarning = false;
    bool nameChangedWarning = false;
    int trimIndent = 0;
    bool caseTagsUppercase = false;
    bool caseAttrsUppercase = false;
    bool caseScriptKeep = false;

    // The show-order state lives in the check mark of Object > Show Order.
    // The application connects these to that menu item; without them the
    // store keeps the state itself.
    std::function<bool()> showOrderMark;
    std::function<void(bool)> setShowOrderMark;
    // Called by readSettings when there is no settings file (the welcome window).
    std::function<void()> onFirstStart;

    // Defaults, then the values of the file's lines within its first 64 KiB.
    void readSettings();
    // Writes the file anew; when that fails, an alert names the file and the
    // reason, and the file stays as it was.
    void writeSettings();
    void setDefaultSettings();
    static QString getBoo(bool b);
    static bool setBoo(const QString &s);

    // The whole text of the settings file, and applying such a text.
    QString settingsText() const;
    void applyText(const QString &text);

    // The file's path. The folder is Qt's generic configuration location
    // unless a test sets another one.
    static QString filePath();
    static void setFolderOverride(const QString &folder);
    static const char *fileName() { return "Zentar settings"; }

    // The alert text for a settings file that could not be written.
    static QString writeFailureText(const QString &path, const QString &reason);

    // The version text of the first line ("100" for 1.0.0).
    static QString versionText();

    // Values clamped for use (the file keeps what was stored).
    int trimCodeClamped() const { return qBound(0, trimCode, 2); }
    int trimIndentClamped() const { return qBound(0, trimIndent, 6); }
    int opacityClamped() const { return qBound(0, dimObjectsVal, 255); }

private:
    static void addLine(CaseDict &table, const QString &line);
    void applyTable(const CaseDict &table);

    bool m_showOrder = false;
    bool showOrder() const;
    void putShowOrder(bool b);
};
