#pragma once
// The preferences window: four pages of controls over the user's settings,
// a live swatch of the area colour and a live sample of the code layout.
//
// The controls are the only edit buffer. Opening copies the settings into
// them; nothing reaches the settings until Save, which copies every control
// back, repaints the open maps when the area colour or opacity changed, and
// closes the window. Cancel closes it without storing anything; Restore
// puts the built-in defaults into the controls only.
//
// The window is modal to the whole application but does not block its
// caller: "Preferences…" makes a new one each time and returns while it is
// on screen.

#include <QColor>
#include <QDialog>
#include <QImage>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class extEditField;
class settingsClass;

// The area swatch: shows its backdrop picture, keeps a press of the left
// button and reports its release, wherever the mouse is then.
class swatchCanvas : public QWidget {
    Q_OBJECT
public:
    explicit swatchCanvas(QWidget *parent = nullptr);
    QImage backdrop;

Q_SIGNALS:
    void released();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
};

class settingsWin : public QDialog {
    Q_OBJECT
public:
    // Builds the window over settings and fills it (Event_Open); it is not
    // shown yet. It deletes itself when closed.
    explicit settingsWin(settingsClass &settings, QWidget *parent = nullptr);
    ~settingsWin() override;

    // Shows the window, in front and modal.
    void Show();

    // The area colour being edited.
    QColor dimColor = QColor(255, 0, 0);

    // Outside the pages.
    QTabWidget *TabPanel1 = nullptr;
    QPushButton *defaultBtn = nullptr;
    QPushButton *cancelBtn = nullptr;
    QPushButton *okBtn = nullptr;
    // Never shown: they carry the two notice settings through the window.
    QCheckBox *imgSizeWarning = nullptr;
    QCheckBox *nameChangedWarning = nullptr;

    // "Appearance".
    QLabel *StaticText1 = nullptr;
    QComboBox *snapPop = nullptr;
    QLabel *StaticText2 = nullptr;
    QLabel *StaticText5 = nullptr;
    QComboBox *showLinkPop = nullptr;
    QLabel *StaticText6 = nullptr;
    QLabel *StaticText3 = nullptr;
    QSlider *dimObjectsValue = nullptr;
    QLabel *StaticText7 = nullptr;
    QLabel *colorTxt = nullptr;
    swatchCanvas *preview = nullptr;
    QLabel *StaticText10 = nullptr;

    // "Encoding".
    QLabel *StaticText13 = nullptr;
    QLabel *StaticText12 = nullptr;
    QRadioButton *useEncRadio = nullptr;
    extEditField *defEncTxt = nullptr;
    QComboBox *defEncPop = nullptr;
    QRadioButton *useEntRadio = nullptr;
    QCheckBox *alwaysConvertEntities = nullptr;
    QCheckBox *newXhtml = nullptr;

    // "Output".
    QLabel *StaticText15 = nullptr;
    QComboBox *trimPop = nullptr;
    QLabel *indentTxt = nullptr;
    QSlider *indentSlide = nullptr;
    QLabel *StaticText16 = nullptr;
    QComboBox *casePop1 = nullptr;
    QLabel *StaticText17 = nullptr;
    QComboBox *casePop2 = nullptr;
    QCheckBox *jsCase = nullptr;
    QLabel *StaticText19 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QPlainTextEdit *outputExampleFld = nullptr;

    // "Miscellaneous".
    QCheckBox *askReplace = nullptr;
    QLabel *StaticText4 = nullptr;
    QCheckBox *checkForUpdates = nullptr;
    QLabel *StaticText8 = nullptr;
    QCheckBox *alwaysCreateDefault = nullptr;
    QLabel *StaticText9 = nullptr;
    QCheckBox *safariSavvy = nullptr;
    QLabel *StaticText11 = nullptr;

    // Handlers.
    void TabPanel1_Change();
    void okBtn_Action();
    void cancelBtn_Action();
    void defaultBtn_Action();
    void useEncRadio_Action();
    void useEntRadio_Action();
    void defEncPop_Change();
    void preview_MouseUp();

    // Rebuilds the swatch from dimColor and the opacity slider.
    void refreshPreview();
    // Rewrites the sample code from the Output page, and enables the
    // indentation controls exactly while "after each attribute" is chosen.
    void refreshOutput();

    // The sample code for a line-break mode (0 never, 1 after each tag, 2
    // after each attribute), an indentation and the three case choices.
    static QString sampleCode(int trimCode, int indent, bool tagsUppercase, bool attrsUppercase,
                              bool keepScriptMixed);
    // s in upper or lower case when apply is true; else s as it is.
    static QString changeCase(const QString &s, bool upper, bool apply);
    // The swatch picture: colour at opacity (0 clear to 255 opaque) inside
    // an opaque black one-pixel frame.
    static QImage swatchPicture(QSize size, const QColor &colour, int opacity);

    // The preset encoding names of the arrow menu, "-" for a separator.
    static const QStringList &encodingPresets();

protected:
    // Escape and the close box answer as Cancel.
    void reject() override;

private:
    void buildAppearance(QWidget *page);
    void buildEncoding(QWidget *page);
    void buildOutput(QWidget *page);
    void buildMiscellaneous(QWidget *page);
    void TabPanel1_Open();
    void snapPop_Open();
    void showLinkPop_Open();
    void trimPop_Open();
    void casePop1_Open();
    void casePop2_Open();
    void Event_Open();
    // Enables the encoding field and its preset menu.
    void enableEncoding(bool on);
    // Repaints every open map, in the order of Window > Maps.
    static void repaintMaps();

    settingsClass &m_settings;
};
