#pragma once
// The forwarding settings: station, satellite, server and whether live frames are forwarded.
#include <QDialog>
#include <QStringList>

#include <functional>

#include "forward/SubmitConfig.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace tarvik {

class SubmitSettingsDialog : public QDialog {
    Q_OBJECT
public:
    // save writes the settings (conf.ini) and returns a problem, or an empty text. A problem is
    // shown in the dialog, which stays open.
    using Save = std::function<QString(const forward::SubmitConfig&)>;
    SubmitSettingsDialog(const forward::SubmitConfig& config, Save save, QWidget* parent = nullptr);

    // The settings as typed; latitude and longitude in the dialog's locale() may use its decimal
    // separator and come back with a point.
    forward::SubmitConfig Values() const;
    // The problem that kept the dialog open at the last OK, if any.
    const QString& problem() const { return problem_; }

    QLineEdit* urlBox() const { return url_; }
    QLineEdit* callsignBox() const { return callsign_; }
    QLineEdit* latitudeBox() const { return latitude_; }
    QLineEdit* longitudeBox() const { return longitude_; }
    QLineEdit* noradBox() const { return norad_; }
    QCheckBox* enabledBox() const { return enabled_; }

    // OK: every field is checked and each bad one named (with forwarding switched on the settings
    // must also be complete); then they are saved.
    void accept() override;

private:
    QStringList Problems(const forward::SubmitConfig& values) const;

    Save save_;
    QString problem_;
    QLineEdit* url_;
    QLineEdit* callsign_;
    QLineEdit* latitude_;
    QLineEdit* longitude_;
    QLineEdit* norad_;
    QCheckBox* enabled_;
    QLabel* problemLabel_;
};

}  // namespace tarvik
