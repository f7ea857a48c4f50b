#pragma once
// The small floating window of tips: one hint at a time under "Did you know
// that...", the first chosen at random, the next one at every click.

#include <QStringList>
#include <QWidget>

class QLabel;

class tipsWin : public QWidget {
    Q_OBJECT
public:
    explicit tipsWin(QWidget *parent = nullptr);

    // The tips in their English wording (the keys of their translations),
    // one per line.
    static QString tipsText();
    static QStringList tips();

    int currTip = 0;
    QLabel *StaticText1 = nullptr;
    QLabel *tipsFld = nullptr;

    // Shows a tip chosen at random, or the next one after the last,
    // wrapping to the first.
    void setTips(bool random);

protected:
    // A click anywhere in the window shows the next tip.
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The window is as tall as the longest tip needs at its width, so that
    // it keeps its height from tip to tip.
    void fitHeight();
    // Puts the whole frame at the bottom left of the main screen.
    void placeAtBottomLeft();
    bool m_placed = false;
};

// The open tips window, or a new one.
tipsWin *tipsWinInstance();
