/*
 * Answers each Dialogs call with the matching Qt static dialog or message box, shown over parent.
 */
#include "ui/dialogs/Dialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace tarvik {

QStringList QtDialogs::getOpenFileNames(QWidget* parent, const QString& caption, const QString& folder,
                                        const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
}

QString QtDialogs::getOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                   const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString QtDialogs::getSaveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                                   const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

void QtDialogs::message(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::information(parent, title, text, QMessageBox::Ok);
}

QString QtDialogs::getText(QWidget* parent, const QString& title, const QString& label, const QString& initial) {
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, initial, &ok);
    // A cancelled dialog gives a null text. The answer is trimmed, so one of spaces alone also
    // comes back empty.
    return ok ? text.trimmed() : QString();
}

bool QtDialogs::confirm(QWidget* parent, const QString& title, const QString& text) {
    // No is the default button, so Enter without a choice answers No. Every outcome but Yes gives
    // false.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

// exec blocks in the dialog's own event loop. Rejecting or closing the dialog gives false.
bool QtDialogs::run(QDialog& dialog) { return dialog.exec() == QDialog::Accepted; }

}  // namespace tarvik
