/*
 * Two implementations of the same Dialogs calls: QtDialogs opens real Qt dialogs, while
 * QueuedDialogs opens nothing. QueuedDialogs records what was asked (requests_, messages_,
 * questions_) and returns prepared answers, one per call, from front-first queues. When a queue is
 * empty it returns an empty list or text, false, or a rejected dialog, so code under it sees
 * "cancelled".
 */
#include "ui/Dialogs.h"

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

void QtDialogs::message(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::information(parent, title, text, QMessageBox::Ok);
}

QString QtDialogs::getText(QWidget* parent, const QString& title, const QString& label, const QString& initial) {
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, initial, &ok);
    // A cancelled dialog gives an empty text; an accepted one is trimmed, so an answer of only
    // spaces is empty as well.
    return ok ? text.trimmed() : QString();
}

bool QtDialogs::confirm(QWidget* parent, const QString& title, const QString& text) {
    // No is the default button, so Enter alone does not confirm.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

bool QtDialogs::run(QDialog& dialog) { return dialog.exec() == QDialog::Accepted; }

QStringList QueuedDialogs::getOpenFileNames(QWidget*, const QString& caption, const QString& folder,
                                            const QString& filter) {
    // Each request is recorded whether or not an answer is queued; the last field, initial text,
    // is empty for file requests.
    requests_.push_back({caption, folder, filter, QString()});
    if (fileAnswers_.empty()) return {};
    QStringList answer = std::move(fileAnswers_.front());
    fileAnswers_.pop_front();
    return answer;
}

QString QueuedDialogs::getOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                       const QString& filter) {
    // Both file calls take from the same answer queue; a single-file request takes the first path
    // of the next answer.
    const QStringList answer = getOpenFileNames(parent, caption, folder, filter);
    return answer.isEmpty() ? QString() : answer.first();
}

void QueuedDialogs::message(QWidget*, const QString& title, const QString& text) {
    // Stored as "title: text", or as the bare text when the title is empty; confirm records its
    // questions the same way.
    messages_.push_back(title.isEmpty() ? text : title + QStringLiteral(": ") + text);
}

QString QueuedDialogs::getText(QWidget*, const QString& title, const QString&, const QString& initial) {
    requests_.push_back({title, QString(), QString(), initial});
    if (textAnswers_.empty()) return {};
    QString answer = std::move(textAnswers_.front());
    textAnswers_.pop_front();
    return answer;
}

bool QueuedDialogs::confirm(QWidget*, const QString& title, const QString& text) {
    questions_.push_back(title.isEmpty() ? text : title + QStringLiteral(": ") + text);
    if (confirmAnswers_.empty()) return false;
    const bool yes = confirmAnswers_.front();
    confirmAnswers_.pop_front();
    return yes;
}

// Each queued action stands in for the user: it may accept the dialog or change it. Without an
// action the dialog counts as rejected.
bool QueuedDialogs::run(QDialog& dialog) {
    if (dialogActions_.empty()) return false;
    const auto action = std::move(dialogActions_.front());
    dialogActions_.pop_front();
    // Preset to Rejected so that an action that does not accept gives false.
    dialog.setResult(QDialog::Rejected);
    action(dialog);
    return dialog.result() == QDialog::Accepted;
}

}  // namespace tarvik
