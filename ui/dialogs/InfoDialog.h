#pragma once
// The About box "Info": a modeless window with the program's title, callsign, version, addresses
// and disclaimer.
#include <QDialog>

namespace tarvik {

inline constexpr const char* kVersionText = "Version 1.3    (19 Dec 2017)";
// "This build: 1.0 (2026-12-14)", as tarvik-decode --version and the package name it.
inline QString BuildText() { return QStringLiteral("This build: %1 (%2)").arg(QStringLiteral(TARVIK_VERSION), QStringLiteral(TARVIK_BUILD_DATE)); }

class InfoDialog : public QDialog {
    Q_OBJECT

public:
    explicit InfoDialog(QWidget* parent = nullptr);
};

// The program's icon and the About box picture, drawn rather than shipped as files.
QIcon AppIcon();
QPixmap SatellitePicture(QSize size);

}  // namespace tarvik
