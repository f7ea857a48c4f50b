#pragma once
// Runs the palette's modal dialogs without a nested event loop: for the
// life of the guard each dialog is shown and comes to the front, is handed
// to drive, and is closed with its close box when drive left it open.

#include "files/docdialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <functional>

class ScopedDialogAnswer {
public:
    explicit ScopedDialogAnswer(std::function<void(QDialog &)> drive)
    {
        m_old = documentDialog::setRunner([this, drive](QDialog &d) {
            ++shown;
            d.show();
            // The dialog comes to the front before the user answers it.
            QCoreApplication::processEvents();
            drive(d);
            if (d.isVisible())
                d.close();
        });
    }
    ~ScopedDialogAnswer() { documentDialog::setRunner(m_old); }
    ScopedDialogAnswer(const ScopedDialogAnswer &) = delete;
    ScopedDialogAnswer &operator=(const ScopedDialogAnswer &) = delete;
    int shown = 0;

private:
    documentDialog::Runner m_old;
};
