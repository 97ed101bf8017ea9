#pragma once
// The window's dialogs answered in advance, for the window's tests and benchmarks.
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

#include "ui/dialogs/Dialogs.h"

namespace tarvik {

// Answers queued in advance; a dialog with no queued answer is cancelled. Records what was asked.
class QueuedDialogs : public Dialogs {
public:
    struct Request {
        QString caption;
        QString folder;
        QString filter;
        QString initial;  // the text a text prompt offered
    };

    void queueFiles(QStringList paths) { fileAnswers_.push_back(std::move(paths)); }
    void queueCancel() { fileAnswers_.push_back(QStringList{}); }
    // Answers of the text prompts, in order; a prompt with none queued is cancelled.
    void queueText(QString text) { textAnswers_.push_back(std::move(text)); }
    // The answer to the next question; an unanswered question is answered No.
    void queueConfirm(bool yes) { confirmAnswers_.push_back(yes); }
    // What the user does in the next dialog run; an unhandled dialog is cancelled.
    void queueDialog(std::function<void(QDialog&)> action) { dialogActions_.push_back(std::move(action)); }

    QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter) override;
    QString getOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                            const QString& filter) override;
    // Answered from the queued files as the open dialogs are; suggested is recorded as the folder.
    QString getSaveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                            const QString& filter) override;
    void message(QWidget* parent, const QString& title, const QString& text) override;
    QString getText(QWidget* parent, const QString& title, const QString& label, const QString& initial) override;
    bool confirm(QWidget* parent, const QString& title, const QString& text) override;
    bool run(QDialog& dialog) override;

    const std::vector<Request>& requests() const { return requests_; }
    const QStringList& questions() const { return questions_; }
    const QStringList& messages() const { return messages_; }
    void clearMessages() { messages_.clear(); }
    std::size_t pendingAnswers() const { return fileAnswers_.size(); }

private:
    std::deque<QStringList> fileAnswers_;
    std::deque<QString> textAnswers_;
    std::vector<Request> requests_;
    QStringList messages_;
    std::deque<bool> confirmAnswers_;
    std::deque<std::function<void(QDialog&)>> dialogActions_;
    QStringList questions_;
};

}  // namespace tarvik
