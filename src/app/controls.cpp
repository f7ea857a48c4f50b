/*
 * Hooks an edit field into the menu bar's command and enable passes, and prepares the dialog icon
 * once so that painting only copies it.
 */
#include "controls.h"

#include "menubar.h"
#include "resources.h"

#include <QPainter>

extEditField::extEditField(QWidget *parent)
    : QLineEdit(parent)
{
    // While the field has the focus it is the first to be asked about menu commands.
    if (MenuModel *bar = MenuModel::applicationMenuBar()) {
        // A field built before there is an application menu bar registers nothing, and nothing
        // here registers it later.
        bar->addHandler(this, QStringLiteral("EditSelectAll"),
                        std::function<bool()>([this] { return EditSelectAll_Action(); }));
        bar->addEnabler(this, [this] { Event_EnableMenuItems(); });
    }
}

extEditField::~extEditField() = default;

void extEditField::Event_EnableMenuItems()
{
    if (MenuItem *i = EditSelectAll())
        i->setEnabled(true);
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
    // The mask is applied before the scaling, so the cut-out edges are smoothed along with the
    // picture.
    const QImage icon = withMask(zIcon(), zIconMask());
    m_backdrop = icon.scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void iconCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, m_backdrop);
}
