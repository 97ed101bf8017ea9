#pragma once
// The window's dialogs and message boxes go through this seam, so that tests can answer them in
// advance and a window test never waits on a modal dialog.
#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

namespace tarvik {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Paths of the chosen files; empty when the user cancels. The dialog shows folder (the
    // toolkit's choice when empty); filter uses Qt's ";;" form and the dialog starts with its first
    // entry.
    virtual QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& folder,
                                         const QString& filter) = 0;
    // The chosen path, or an empty text when the user cancels.
    virtual QString getOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& filter) = 0;
    // The path to save to, offered as suggested; an empty text when the user cancels.
    virtual QString getSaveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                                    const QString& filter) = 0;
    // A modal message with an OK button.
    virtual void message(QWidget* parent, const QString& title, const QString& text) = 0;
    // One line of text, offered with initial; empty when the user cancels.
    virtual QString getText(QWidget* parent, const QString& title, const QString& label, const QString& initial) = 0;
    // A modal question with Yes and No; true for Yes.
    virtual bool confirm(QWidget* parent, const QString& title, const QString& text) = 0;
    // Runs a dialog of the program's own modally; true when it was accepted.
    virtual bool run(QDialog& dialog) = 0;
};

// Qt's own file dialog and message box.
class QtDialogs : public Dialogs {
public:
    QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter) override;
    QString getOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                            const QString& filter) override;
    QString getSaveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                            const QString& filter) override;
    void message(QWidget* parent, const QString& title, const QString& text) override;
    QString getText(QWidget* parent, const QString& title, const QString& label, const QString& initial) override;
    bool confirm(QWidget* parent, const QString& title, const QString& text) override;
    bool run(QDialog& dialog) override;
};

}  // namespace tarvik
