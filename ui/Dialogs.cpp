#include "ui/Dialogs.h"

#include <QFileDialog>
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

QStringList QueuedDialogs::getOpenFileNames(QWidget*, const QString& caption, const QString& folder,
                                            const QString& filter) {
    requests_.push_back({caption, folder, filter});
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

void QueuedDialogs::message(QWidget*, const QString& title, const QString& text) {
    messages_.push_back(title.isEmpty() ? text : title + QStringLiteral(": ") + text);
}

}  // namespace tarvik
