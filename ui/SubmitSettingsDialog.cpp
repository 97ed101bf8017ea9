/*
 * A dialog that edits the forwarding settings. The constructor fills five line edits and a check
 * box from the config, and Values reads them back trimmed. accept checks the station only when
 * forwarding is enabled, then calls the save callback. A problem from either step is shown in red
 * under the form, and the dialog stays open.
 */
#include "ui/SubmitSettingsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tarvik {

namespace {
// The line edit is owned by the dialog and named so it can be found by objectName.
QLineEdit* Box(QWidget* parent, const std::string& text, const char* name) {
    // The stored text is read as UTF-8.
    auto* box = new QLineEdit(QString::fromStdString(text), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}
}  // namespace

SubmitSettingsDialog::SubmitSettingsDialog(const forward::SubmitConfig& config, Save save, QWidget* parent)
    : QDialog(parent), save_(std::move(save)) {
    setWindowTitle(QStringLiteral("Forwarding Settings"));
    setObjectName(QStringLiteral("SubmitSettings"));
    const forward::StationTexts& s = config.station;
    url_ = Box(this, s.url, "SubmitUrl");
    callsign_ = Box(this, s.callsign, "StationCallsign");
    latitude_ = Box(this, s.latitude, "StationLatitude");
    longitude_ = Box(this, s.longitude, "StationLongitude");
    norad_ = Box(this, s.noradId, "NoradId");
    enabled_ = new QCheckBox(QStringLiteral("Forward live frames as they arrive"), this);
    enabled_->setObjectName(QStringLiteral("SubmitEnabled"));
    enabled_->setChecked(config.enabled);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Server URL"), url_);
    form->addRow(QStringLiteral("Station call sign"), callsign_);
    form->addRow(QStringLiteral("Latitude (degrees, north positive)"), latitude_);
    form->addRow(QStringLiteral("Longitude (degrees, east positive)"), longitude_);
    form->addRow(QStringLiteral("NORAD catalogue number"), norad_);
    // An empty label lines the check box up under the fields.
    form->addRow(QString(), enabled_);
    problemLabel_ = new QLabel(this);
    problemLabel_->setObjectName(QStringLiteral("SubmitProblem"));
    problemLabel_->setWordWrap(true);
    problemLabel_->setStyleSheet(QStringLiteral("color: #b00000"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &SubmitSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SubmitSettingsDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(problemLabel_);
    layout->addWidget(buttons);
}

forward::SubmitConfig SubmitSettingsDialog::Values() const {
    forward::SubmitConfig config;
    // Surrounding spaces are trimmed before the values are checked or saved.
    config.station.url = url_->text().trimmed().toStdString();
    config.station.callsign = callsign_->text().trimmed().toStdString();
    config.station.latitude = latitude_->text().trimmed().toStdString();
    config.station.longitude = longitude_->text().trimmed().toStdString();
    config.station.noradId = norad_->text().trimmed().toStdString();
    config.enabled = enabled_->isChecked();
    return config;
}

void SubmitSettingsDialog::accept() {
    const forward::SubmitConfig values = Values();
    // Cleared first, so a problem from an earlier OK press does not linger.
    problem_.clear();
    if (values.enabled) {
        const forward::StationCheck check = forward::CheckStation(values.station);
        // Only an enabled setting is checked, so forwarding can be turned off while the station
        // fields are still incomplete.
        if (!check.settings) problem_ = QString::fromStdString(check.problem);
    }
    // The callback returns its problem text, and empty means saved. It is not called when the
    // check failed or no callback was given.
    if (problem_.isEmpty() && save_) problem_ = save_(values);
    // An empty problem clears any red text left from before.
    problemLabel_->setText(problem_);
    // The dialog closes only when both the check and the save succeeded; otherwise the user can
    // correct the fields and press OK again.
    if (problem_.isEmpty()) QDialog::accept();
}

}  // namespace tarvik
