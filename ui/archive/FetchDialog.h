#pragma once
// Archive > "Fetch the network's frames...": a window of its own, left open while the fetch runs
// so that the main window stays usable. Satellite, span and token; a progress line (pages,
// frames, new frames, the wait before the next request) and Cancel.
#include <QDateTime>
#include <QDialog>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

#include "archive/Archive.h"
#include "fetch/FrameFetcher.h"
#include "ui/archive/ArchiveSettings.h"

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvik {

namespace fetch {
class ArchiveStore;
}

class FetchDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDefaultDays = 30;

    // settings: the archive, NORAD_ID and SATNOGS_TOKEN of conf.ini; the dialog keeps a copy and
    // tells tokenRemembered when it wrote a typed token into conf.ini.
    FetchDialog(const ArchiveSettings& settings, const QDateTime& now, QWidget* parent = nullptr);
    ~FetchDialog() override;

    // Starts the fetch the fields describe; a field that does not do says so in the progress line.
    void Start();
    // Stops a running fetch; the pages stored stay.
    void Cancel();
    bool Running() const;

    // Shorter pauses and more requests a minute (tests).
    void SetPolicy(const network::RetryPolicy& policy, int requestsPerMinute);

    QLineEdit* urlEdit() const { return url_; }
    QLineEdit* noradEdit() const { return norad_; }
    QDateTimeEdit* sinceEdit() const { return since_; }
    QDateTimeEdit* untilEdit() const { return until_; }
    QLineEdit* tokenEdit() const { return token_; }
    QCheckBox* rememberToken() const { return remember_; }
    QLabel* progressLine() const { return progress_; }
    QPushButton* startButton() const { return start_; }
    QPushButton* cancelButton() const { return cancel_; }

    // "pages 2, frames 50, new 31, 4 stations, next request in 9 s".
    static QString ProgressText(const fetch::FetchProgress& progress, std::chrono::milliseconds wait);

signals:
    // The fetch ended; newFrames frames went into the archive.
    void fetchEnded(fetch::FetchEnd end, qint64 newFrames);
    void tokenRemembered(const QByteArray& token);

private:
    void ShowProgress();
    void Ended(fetch::FetchEnd end);
    void SetFieldsEnabled(bool enabled);
    // The typed token, else conf.ini's; remembers a typed one when asked to.
    QByteArray Token();

    ArchiveSettings settings_;
    network::RetryPolicy policy_ = fetch::FetchingPolicy();
    int requestsPerMinute_ = 6;
    Archive archive_;
    std::unique_ptr<fetch::ArchiveStore> store_;
    std::unique_ptr<fetch::FrameFetcher> fetcher_;
    std::chrono::steady_clock::time_point nextRequest_{};
    QTimer countdown_;
    QString problem_;

    QLineEdit* url_;
    QLineEdit* norad_;
    QDateTimeEdit* since_;
    QDateTimeEdit* until_;
    QLineEdit* token_;
    QCheckBox* remember_;
    QLabel* progress_;
    QPushButton* start_;
    QPushButton* cancel_;
};

}  // namespace tarvik
