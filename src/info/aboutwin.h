#pragma once
// The about box: the logo, the program's name and version, a tag line with
// the credits. Typing the word "welcome" into it opens the welcome window.

#include <QDialog>
#include <QLabel>

class QPushButton;

class aboutWin : public QDialog {
    Q_OBJECT
public:
    explicit aboutWin(QWidget *parent = nullptr);

    // The keys typed into the window since the word was last broken.
    QString typeBuffer;

    QLabel *StaticText1 = nullptr;      // the version line
    QLabel *tagLine = nullptr;
    QLabel *creditsLine = nullptr;
    QLabel *componentCredit = nullptr;
    QLabel *translatorCredit = nullptr; // hidden when the language names no translator
    QPushButton *PushButton1 = nullptr;

    // "Zentar 2.1", "Zentar 2.1.3", "Zentar 2.1b4", "Zentar 2.1.3b4": the
    // third number and the non-release number only when above 0.
    static QString versionLine(int major, int minor, int bug, int nonRelease);
    // The text under the version line: tag line, credits line, an empty
    // line, the component credit, and the translator credit when the
    // user's language has one; lines end with the platform line end.
    static QString creditsText();

    // Every key the window receives, as typed; answers whether it was used
    // up (never: each key takes its usual course).
    bool Event_KeyDown(const QString &key);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void PushButton1_Action();
};

// The open about box, or a new one (shown at once).
aboutWin *aboutWinInstance();
