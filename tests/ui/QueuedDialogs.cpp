/*
 * Stands in for the window's dialogs: each file or text prompt is logged in requests_ and answered
 * from the front of its own FIFO queue, an empty queue meaning cancel. Single-file opens and saves
 * go through getOpenFileNames, so all three share the file queue and the request log.
 */
#include "tests/ui/QueuedDialogs.h"

#include <QDialog>

namespace tarvik {

QStringList QueuedDialogs::getOpenFileNames(QWidget*, const QString& caption, const QString& folder,
                                            const QString& filter) {
    requests_.push_back({caption, folder, filter, QString()});
    // No queued answer returns an empty list, a cancel.
    if (fileAnswers_.empty()) return {};
    QStringList answer = std::move(fileAnswers_.front());
    fileAnswers_.pop_front();
    return answer;
}

QString QueuedDialogs::getOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                       const QString& filter) {
    const QStringList answer = getOpenFileNames(parent, caption, folder, filter);
    return answer.isEmpty() ? QString() : answer.first();
}

QString QueuedDialogs::getSaveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                                       const QString& filter) {
    // suggested is logged in the request's folder field.
    return getOpenFileName(parent, caption, suggested, filter);
}

void QueuedDialogs::message(QWidget*, const QString& title, const QString& text) {
    // An empty title leaves just the text; otherwise "title: text".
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
    // No queued answer means No.
    if (confirmAnswers_.empty()) return false;
    const bool yes = confirmAnswers_.front();
    confirmAnswers_.pop_front();
    return yes;
}

bool QueuedDialogs::run(QDialog& dialog) {
    if (dialogActions_.empty()) return false;
    const auto action = std::move(dialogActions_.front());
    dialogActions_.pop_front();
    // Preset to Rejected so an action that never accepts counts as cancelled.
    dialog.setResult(QDialog::Rejected);
    action(dialog);
    return dialog.result() == QDialog::Accepted;
}

}  // namespace tarvik
