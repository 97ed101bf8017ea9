/*
 * Gathers a server, a satellite, a span and a token, checks them in Start, and runs a FrameFetcher
 * that writes through an ArchiveStore into the archive file named by the settings. The fetcher's
 * progressChanged, problem and finished signals drive the progress line, and a one-second timer
 * redraws it between them so that the wait before the next request counts down. While a fetch
 * runs, every field and the Fetch button are disabled and the Cancel button only asks the fetcher
 * to stop. Ended enables them again, writes the summary, closes the archive and emits fetchEnded.
 * The fetcher is always released before the store, and both before the archive is closed or
 * reopened.
 */
#include "ui/archive/FetchDialog.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "settings/ConfKeys.h"
#include "fetch/ArchiveStore.h"
#include "fetch/Token.h"
#include "ui/archive/ArchiveDialog.h"
#include "ui/ProgressFeed.h"

namespace tarvik {

namespace {
// Truncates to the whole minute in UTC, then adds one minute: 12:34:56.789 UTC gives 12:34:00,
// then 12:35:00.
QDateTime NextMinute(const QDateTime& now) {
    QDateTime utc = now.toUTC();
    utc.setTime(QTime(utc.time().hour(), utc.time().minute()));
    return utc.addSecs(60);
}
}  // namespace

FetchDialog::FetchDialog(const ArchiveSettings& settings, const QDateTime& now, QWidget* parent)
    : QDialog(parent), settings_(settings) {
    setObjectName(QStringLiteral("FetchDialog"));
    setWindowTitle(QStringLiteral("Fetch the network's frames"));
    url_ = new QLineEdit(QString::fromLatin1(fetch::kDefaultTelemetryListUrl), this);
    url_->setObjectName(QStringLiteral("FetchUrl"));
    norad_ = new QLineEdit(settings.noradId, this);
    norad_->setObjectName(QStringLiteral("FetchNorad"));
    // The span ends at the next whole minute, so a fetch started now covers every frame up to now,
    // and starts kDefaultDays (30) days earlier.
    const QDateTime end = NextMinute(now);
    since_ = MakeUtcEdit(this, "FetchSince", end.addDays(-kDefaultDays));
    until_ = MakeUtcEdit(this, "FetchUntil", end);
    token_ = new QLineEdit(this);
    token_->setObjectName(QStringLiteral("FetchToken"));
    token_->setEchoMode(QLineEdit::Password);
    // The placeholder says whether an empty field falls back to the token of conf.ini: Token()
    // returns settings_.token when nothing is typed.
    token_->setPlaceholderText(settings.token.isEmpty() ? QStringLiteral("the API token of your SatNOGS DB account")
                                                        : QStringLiteral("SATNOGS_TOKEN of conf.ini"));
    remember_ = new QCheckBox(QStringLiteral("Remember the token in conf.ini (readable by you only)"), this);
    remember_->setObjectName(QStringLiteral("FetchRememberToken"));
    progress_ = new QLabel(this);
    progress_->setObjectName(QStringLiteral("FetchProgress"));
    progress_->setWordWrap(true);
    progress_->setMinimumWidth(420);
    progress_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Room for a progress line and a reason of two lines from the start: a message that comes
    // later neither grows the dialog nor moves its fields under the pointer.
    progress_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A fixed height, not a minimum, so a longer text never resizes the label: with a line spacing
    // of 16 px it stays 64 px tall.
    progress_->setFixedHeight(progress_->fontMetrics().lineSpacing() * 4);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Server:"), url_);
    form->addRow(QStringLiteral("NORAD id:"), norad_);
    form->addRow(QStringLiteral("From:"), since_);
    form->addRow(QStringLiteral("To:"), until_);
    form->addRow(QStringLiteral("Token:"), token_);
    // An empty label puts the check box in the field column, under the token.
    form->addRow(QString(), remember_);
    auto* buttons = new QDialogButtonBox(this);
    start_ = buttons->addButton(QStringLiteral("Fetch"), QDialogButtonBox::AcceptRole);
    start_->setObjectName(QStringLiteral("FetchStart"));
    cancel_ = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel_->setObjectName(QStringLiteral("FetchCancel"));
    auto* layout = new QVBoxLayout(this);
    auto* file = new QLabel(QStringLiteral("Into the archive ") + settings.path, this);
    file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(file);
    layout->addLayout(form);
    layout->addWidget(progress_);
    layout->addWidget(buttons);
    // The buttons do their own work: neither closes the window by itself.
    disconnect(buttons, nullptr, this, nullptr);
    connect(start_, &QPushButton::clicked, this, &FetchDialog::Start);
    // The same button cancels and closes: while a fetch runs, a click only asks it to stop and the
    // window stays until Ended relabels the button "Close".
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (Running()) Cancel();
        else close();
    });
    // The fetcher reports only when something happens; this tick shortens "next request in N s"
    // each second in between.
    countdown_.setInterval(1000);
    connect(&countdown_, &QTimer::timeout, this, &FetchDialog::ShowProgress);
}

FetchDialog::~FetchDialog() {
    // The fetcher writes through the store into the archive: it goes first.
    fetcher_.reset();
    store_.reset();
}

// False before the first Start, after a refused field, and once the fetcher reports any end other
// than Running.
bool FetchDialog::Running() const { return fetcher_ && fetcher_->End() == fetch::FetchEnd::Running; }

void FetchDialog::SetPolicy(const network::RetryPolicy& policy, int requestsPerMinute) {
    policy_ = policy;
    requestsPerMinute_ = requestsPerMinute;
}

// The typed token is trimmed; when it is empty, conf.ini's token is returned, and Start refuses it
// if that is empty too.
QByteArray FetchDialog::Token() {
    const QByteArray typed = token_->text().trimmed().toUtf8();
    if (typed.isEmpty()) return settings_.token;
    // A typed token equal to the stored one is not written again. A write that fails goes to
    // problem_, and the fetch still uses the typed token.
    if (remember_->isChecked() && typed != settings_.token) {
        const QString error = settings_.writeConfig
                                  ? settings_.writeConfig({{QString(conf::kSatnogsToken), QString::fromUtf8(typed)}})
                                  : QStringLiteral("no conf.ini to write");
        if (!error.isEmpty()) problem_ = QStringLiteral("The token was not remembered: ") + error;
        else {
            settings_.token = typed;
            emit tokenRemembered(typed);
        }
    }
    return typed;
}

void FetchDialog::Start() {
    // A second click while a fetch runs is ignored.
    if (Running()) return;
    problem_.clear();
    fetch::FetchRequest request;
    const std::optional<int> norad = fetch::ReadNoradId(norad_->text().trimmed());
    // The value_or(0) only fills the request: a missing id stops Start below, before anything uses
    // it.
    request.noradId = norad.value_or(0);
    request.url = QUrl(url_->text().trimmed(), QUrl::StrictMode);
    request.sinceMs = since_->dateTime().toMSecsSinceEpoch();
    request.untilMs = until_->dateTime().toMSecsSinceEpoch();
    request.requestsPerMinute = requestsPerMinute_;
    request.tokenSource = QStringLiteral("the Token field");
    QString wrong;
    // The checks run in this order and the first that fails sets the message; Token() comes last,
    // so conf.ini is written only once every other field is accepted.
    if (!norad) wrong = QStringLiteral("The NORAD id is the satellite's catalogue number, a whole number.");
    else if (!fetch::IsTelemetryListUrl(request.url))
        wrong = QStringLiteral("The server needs an http or https address.");
    else if (*request.untilMs < *request.sinceMs) wrong = QStringLiteral("The span ends before it starts.");
    else if ((request.token = Token()).isEmpty())
        wrong = QStringLiteral("No token: type the API token of your SatNOGS DB account, or set SATNOGS_TOKEN in conf.ini.");
    // A refused field leaves the previous fetcher, store and archive as they were.
    if (!wrong.isEmpty()) {
        progress_->setText(wrong);
        return;
    }
    // The previous fetch is released in the destructor's order, fetcher before store, before the
    // archive it wrote into is closed.
    fetcher_.reset();
    store_.reset();
    CloseArchive(archive_);
    const std::string path = CorePathText(settings_.path);
    // A fetch the server refuses leaves no archive file behind: the store creates it at the first page.
    if (QFileInfo::exists(settings_.path)) {
        // A failure shows the archive's own error text; fetcher_ stays null, so Running() stays
        // false.
        if (const ArchiveStatus opened = OpenArchive(archive_, path, ArchiveAccess::ReadWrite); !opened.ok) {
            progress_->setText(FromNativeText(opened.error));
            return;
        }
    }
    store_ = std::make_unique<fetch::ArchiveStore>(archive_, request.url, request.noradId, path);
    fetcher_ = std::make_unique<fetch::FrameFetcher>(*store_, policy_);
    connect(fetcher_.get(), &fetch::FrameFetcher::progressChanged, this, [this](const fetch::FetchProgress& p) {
        // Each report carries a relative wait; turning it into an absolute time lets ShowProgress
        // subtract the current time on every tick.
        nextRequest_ = std::chrono::steady_clock::now() + p.wait;
        ShowProgress();
    });
    connect(fetcher_.get(), &fetch::FrameFetcher::problem, this, [this](const QString& text) {
        // The problem stays under the progress line until another replaces it, Start clears it or
        // Ended drops it.
        problem_ = text;
        ShowProgress();
    });
    connect(fetcher_.get(), &fetch::FrameFetcher::finished, this, &FetchDialog::Ended);
    SetFieldsEnabled(false);
    // An earlier fetch left the button reading "Close".
    cancel_->setText(QStringLiteral("Cancel"));
    fetcher_->Start(request);
    countdown_.start();
    ShowProgress();
}

void FetchDialog::Cancel() {
    if (Running()) fetcher_->Cancel();
}

QString FetchDialog::ProgressText(const fetch::FetchProgress& p, std::chrono::milliseconds wait) {
    QString text = QStringLiteral("pages %1, frames %2, new %3").arg(p.pages).arg(p.frames).arg(p.newFrames);
    if (p.skipped > 0) text += QStringLiteral(", skipped %1").arg(p.skipped);
    text += p.stations == 1 ? QStringLiteral(", 1 station") : QStringLiteral(", %1 stations").arg(p.stations);
    // The wait is rounded up, so 8200 ms shows "9 s" and the last partial second shows "1 s",
    // never "0 s". A zero wait drops the clause.
    if (wait.count() > 0) text += QStringLiteral(", next request in %1 s").arg((wait.count() + 999) / 1000);
    return text;
}

void FetchDialog::ShowProgress() {
    if (!fetcher_) return;
    // Once the fetch has ended, a late timer tick or signal must not overwrite the summary Ended
    // wrote.
    if (!Running()) return;
    // The difference is negative once the planned request time has passed; it is clamped to zero
    // below, which drops the countdown.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextRequest_ - std::chrono::steady_clock::now());
    QString text = QStringLiteral("Fetching: ") + ProgressText(fetcher_->Progress(), std::max(wait, std::chrono::milliseconds(0)));
    if (!problem_.isEmpty()) text += QLatin1Char('\n') + problem_;
    progress_->setText(text);
}

void FetchDialog::Ended(fetch::FetchEnd end) {
    // fetcher_ stays alive after its end, so its Progress() and Error() can still be read and
    // Running() reports false.
    countdown_.stop();
    SetFieldsEnabled(true);
    const fetch::FetchProgress& p = fetcher_->Progress();
    QString text;
    if (end == fetch::FetchEnd::Done) text = QStringLiteral("Done: ");
    else if (end == fetch::FetchEnd::Cancelled) text = QStringLiteral("Cancelled; the pages fetched are kept and the next fetch goes on from there: ");
    else text = QStringLiteral("Stopped: ") + fetcher_->Error() + QLatin1Char('\n');
    text += ProgressText(p, std::chrono::milliseconds(0));
    // A wait or a failure that the fetch came through is no longer news once it is done.
    problem_.clear();
    if (end == fetch::FetchEnd::Done)
        text += p.newFrames == 0 ? QStringLiteral("\nThe archive held every frame already.")
                                 : QStringLiteral("\nThe archive gained %1 new frames.").arg(p.newFrames);
    progress_->setText(text);
    cancel_->setText(QStringLiteral("Close"));
    // The archive is let go, so that the window's own insertions never wait for it.
    const qint64 added = p.newFrames;
    CloseArchive(archive_);
    // Receivers get the signal with the archive already closed.
    emit fetchEnded(end, added);
}

void FetchDialog::SetFieldsEnabled(bool enabled) {
    // Cancel stays enabled, as it also serves to close the window.
    for (QWidget* field : std::initializer_list<QWidget*>{url_, norad_, since_, until_, token_, remember_, start_})
        field->setEnabled(enabled);
}

}  // namespace tarvik
