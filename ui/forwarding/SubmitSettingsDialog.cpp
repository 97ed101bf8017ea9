/*
 * Builds the forwarding settings dialog from a SubmitConfig and, on OK, reads the boxes back
 * through Values, checks them with Problems, then hands them to the save callback. Each field is
 * first checked alone by FieldProblem, which copies that one field into a probe whose other fields
 * are fixed good values. The whole station is checked only once every field is filled and none
 * failed alone. Any problem text, whether from the checks or from save, goes into the label under
 * the form and keeps the dialog open.
 */
#include "ui/forwarding/SubmitSettingsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

namespace tarvik {

namespace {
// The box is parented to the dialog, so Qt deletes it with the dialog; the name is converted from
// Latin-1.
QLineEdit* Box(QWidget* parent, const std::string& text, const char* name) {
    auto* box = new QLineEdit(QString::fromStdString(text), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}
}  // namespace

// The boxes start with the station texts exactly as configured; nothing is checked until OK.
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
    // An empty label puts the check box in the field column, under the boxes.
    form->addRow(QString(), enabled_);
    // Stays empty until accept puts a problem into it.
    problemLabel_ = new QLabel(this);
    problemLabel_->setObjectName(QStringLiteral("SubmitProblem"));
    problemLabel_->setWordWrap(true);
    problemLabel_->setStyleSheet(QStringLiteral("color: #b00000"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accepted goes to the overridden accept, so OK always passes through the checks; Cancel
    // closes without saving.
    connect(buttons, &QDialogButtonBox::accepted, this, &SubmitSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SubmitSettingsDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(problemLabel_);
    layout->addWidget(buttons);
}

namespace {

// Degrees as typed, with the user's decimal separator ("50,77" in a German locale) turned into the
// point that conf.ini and the server take.
std::string Degrees(const QLineEdit* box, const QLocale& locale) {
    QString text = box->text().trimmed();
    const QString separator = locale.decimalPoint();
    // With a comma locale, "50,77" becomes "50.77"; text that already holds a point, such as
    // "50.77", is left as typed.
    if (separator != QLatin1String(".") && !text.contains(QLatin1Char('.'))) text.replace(separator, QStringLiteral("."));
    return text.toStdString();
}

using TextField = std::string forward::StationTexts::*;

// The problem of one field alone: the station check with every other field set to a good value.
std::string FieldProblem(const forward::StationTexts& values, TextField field) {
    forward::StationTexts probe{"http://localhost/", "N0CALL", "1", "1", "1"};
    // Only the field under test comes from the typed values, so a bad latitude yields the
    // latitude's problem and nothing else.
    probe.*field = values.*field;
    return forward::CheckStation(probe).problem;
}

}  // namespace

forward::SubmitConfig SubmitSettingsDialog::Values() const {
    forward::SubmitConfig config;
    config.station.url = url_->text().trimmed().toStdString();
    config.station.callsign = callsign_->text().trimmed().toStdString();
    config.station.latitude = Degrees(latitude_, locale());
    config.station.longitude = Degrees(longitude_, locale());
    config.station.noradId = norad_->text().trimmed().toStdString();
    config.enabled = enabled_->isChecked();
    return config;
}

QStringList SubmitSettingsDialog::Problems(const forward::SubmitConfig& values) const {
    // Every bad field is named at once. With forwarding off a field may stay empty, but what is
    // filled in must be right: "Submit frames of the loaded captures" uses it all the same.
    const std::pair<TextField, QLineEdit*> fields[] = {{&forward::StationTexts::url, url_},
                                                       {&forward::StationTexts::callsign, callsign_},
                                                       {&forward::StationTexts::latitude, latitude_},
                                                       {&forward::StationTexts::longitude, longitude_},
                                                       {&forward::StationTexts::noradId, norad_}};
    QStringList problems;
    bool allFilled = true;
    for (const auto& [field, box] : fields) {
        const bool empty = (values.station.*field).empty();
        allFilled = allFilled && !empty;
        // With forwarding off, an empty call sign gives no problem and no border; with it on, the
        // empty call sign goes to FieldProblem like any other value.
        const std::string problem = empty && !values.enabled ? std::string() : FieldProblem(values.station, field);
        // Good fields get an empty style sheet, which removes a border left from an earlier OK.
        box->setStyleSheet(problem.empty() ? QString() : QStringLiteral("border: 1px solid #b00000"));
        if (!problem.empty()) problems.push_back(QString::fromStdString(problem));
    }
    // What no field shows alone, such as the position 0, 0.
    if (problems.isEmpty() && allFilled) {
        const forward::StationCheck whole = forward::CheckStation(values.station);
        if (!whole.settings) problems.push_back(QString::fromStdString(whole.problem));
    }
    return problems;
}

void SubmitSettingsDialog::accept() {
    const forward::SubmitConfig values = Values();
    // All problems are joined one per line; save runs only when there are none and a save callback
    // was given.
    problem_ = Problems(values).join(QLatin1Char('\n'));
    if (problem_.isEmpty() && save_) problem_ = save_(values);
    // An empty problem clears any text an earlier OK left in the label.
    problemLabel_->setText(problem_);
    // The dialog closes only when both the checks and the save reported nothing.
    if (problem_.isEmpty()) QDialog::accept();
}

}  // namespace tarvik
