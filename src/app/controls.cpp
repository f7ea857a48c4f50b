#include "controls.h"

#include "resources.h"

#include <QPainter>

extEditField::extEditField(QWidget *parent)
    : QLineEdit(parent)
{
}

extEditField::~extEditField() = default;

void extEditField::Event_EnableMenuItems()
{
}

bool extEditField::EditSelectAll_Action()
{
    setSelection(0, int(text().size()));
    return false;
}

iconCanvas::iconCanvas(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(64, 64);
    Event_Open();
}

void iconCanvas::Event_Open()
{
    const QImage icon = withMask(zIcon(), zIconMask());
    m_backdrop = icon.scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void iconCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, m_backdrop);
}
