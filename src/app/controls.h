#pragma once
// Two small controls that dialogs and the palette place in their layouts.

#include <QLineEdit>
#include <QWidget>

// An edit field that makes Edit > Select All work on its own text while it
// has the keyboard focus.
class extEditField : public QLineEdit {
    Q_OBJECT
public:
    explicit extEditField(QWidget *parent = nullptr);
    ~extEditField() override;
    // Enable pass while the field has the focus: enables Select All.
    void Event_EnableMenuItems();
    // Selects the whole text; answers false so the command goes on.
    bool EditSelectAll_Action();
};

// The application icon at 64 x 64, the badge at the top left of dialogs.
class iconCanvas : public QWidget {
    Q_OBJECT
public:
    explicit iconCanvas(QWidget *parent = nullptr);
    // The picture shown (the icon scaled to half size through its mask).
    const QImage &backdrop() const { return m_backdrop; }
protected:
    void paintEvent(QPaintEvent *) override;
private:
    void Event_Open();
    QImage m_backdrop;
};
