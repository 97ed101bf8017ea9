// Commands of the window whose work lives in the core: the field-strength file, the exports and
// the window snapshot.
#include <QBuffer>
#include <QCoreApplication>
#include <QStandardPaths>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include "decode/Channels.h"
#include "export/CsvExport.h"
#include "export/ExportName.h"
#include "export/SafeWrite.h"
#include "export/TlmExport.h"
#include "input/FieldStrength.h"
#include "ui/panels/FieldStrengthPanel.h"
#include "ui/Form1.h"

#include "ui/archive/ArchiveMenu.h"
#include "ui/ProgramTitle.h"
#include "ui/ProgressFeed.h"
#include "ui/panels/TelemetryPanel.h"

namespace tarvik {

namespace {

// The converter beside the program first (where the program's own files are), then on the PATH.
QString ConverterProgram() {
    const QString beside = QStandardPaths::findExecutable(QStringLiteral("nconvert"), {QCoreApplication::applicationDirPath()});
    return beside.isEmpty() ? QStringLiteral("nconvert") : beside;
}

}  // namespace

QString Form1::SnapshotFileName(const QString& inputPath) {
    QString name = QFileInfo(inputPath).fileName().toLower();
    name.remove(QLatin1Char(' '));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) name.truncate(dot);
    return name + QStringLiteral(".bmp");
}

QStringList Form1::ConverterArguments(const QString& snapshotPath) {
    return {QStringLiteral("-out"), QStringLiteral("png"), QStringLiteral("-transpcolor"), QStringLiteral("240"),
            QStringLiteral("240"), QStringLiteral("240"), QStringLiteral("-colors"), QStringLiteral("256"),
            QStringLiteral("-quiet"), QStringLiteral("-D"), snapshotPath};
}

void Form1::OpenContinuumFile() {
    if (state_.loading) return;
    const QString path = dialogs_->getOpenFileName(this, QStringLiteral("Open Continuum File"),
                                                   StartFolder(OpenCommand::Continuum),
                                                   QStringLiteral("CSV Files (*.csv);;All Files (*)"));
    // A cancelled dialog leaves everything as it was, the name of the last input file included.
    if (path.isEmpty()) return;
    Remember({OpenCommand::Continuum, {path}});
    ReadContinuumFile(path);
}

bool Form1::ReadContinuumFile(const QString& path) {
    FieldStrengthReadResult result;
    {
        ProgressFeed progress(progressBar_);
        result = ReadFieldStrengthFile(state_.continuumSamples, ToFsPath(path),
                                       [&progress](std::int64_t value, std::int64_t maximum) {
                                           progress.Report(value, maximum);
                                       });
    }
    if (!result.ok) {
        const QString why = result.noSample ? QStringLiteral("The file holds no field-strength sample:\n")
                                            : QStringLiteral("The field-strength file cannot be read:\n");
        dialogs_->message(this, ProgramTitle(), why + FromNativeText(result.error));
        // A read that broke off may have merged part of the file; the chart shows what is there.
        if (result.added > 0 || result.replaced > 0) fieldStrength_->DrawFieldStrengthChart();
        return false;
    }
    // The exports keep the name of the capture: they hold its records, not the recording.
    if (!loaded_.fieldStrength.contains(path)) loaded_.fieldStrength.push_back(path);
    ShowLoadedFiles();
    fieldStrength_->DrawFieldStrengthChart();
    return true;
}

void Form1::ClearFieldStrength() {
    if (state_.continuumSamples.entries.empty()) return;
    QStringList names;
    for (const QString& path : loaded_.fieldStrength) names.push_back(QFileInfo(path).fileName());
    const QString question = QStringLiteral("Clear the field strength read from %1? The chart will be empty.")
                                 .arg(names.isEmpty() ? QStringLiteral("every recording") : names.join(QStringLiteral(", ")));
    if (!dialogs_->confirm(this, ProgramTitle(), question)) return;
    state_.continuumSamples = ContinuumSamples{};
    loaded_.fieldStrength.clear();
    ShowLoadedFiles();
    fieldStrength_->DrawFieldStrengthChart();
}

void Form1::WriteCsvFile() {
    if (state_.currentInputPath.isEmpty()) return;
    std::filesystem::path path = DeriveExportPath(ToFsPath(state_.currentInputPath), ".csv").path;
    // A span of the archive has no capture to write beside: where it goes is the user's to say,
    // offered under the span's name in the user's own folder.
    if (archive_->loadedSpan()) {
        const QString suggested = QDir(QDir::homePath()).filePath(FromFsPath(path.filename()));
        const QString chosen = dialogs_->getSaveFileName(this, QStringLiteral("Write CSV File"), suggested,
                                                         QStringLiteral("CSV files (*.csv);;All files (*)"));
        if (chosen.isEmpty()) return;
        path = ToFsPath(chosen);
    }
    const WriteResult written = WriteFileSafely(path, [this](std::ostream& out) {
        WriteCsv(out, state_.decoder.records, state_.locale.decimalSeparator);
    });
    ReportExport(written);
}

void Form1::WriteTlmFile() {
    if (state_.currentInputPath.isEmpty()) {
        statusLine_->setText(QString::fromLatin1(kNoInputFileText));
        return;
    }
    TlmTexts texts;
    for (int c = 0; c < kChannelCount; ++c) {
        const auto i = static_cast<std::size_t>(c);
        texts.captions[i] = telemetry_->caption(c).toLatin1().toStdString();
        texts.values[i] = telemetry_->valueBox(c)->text().toLatin1().toStdString();
        texts.units[i] = telemetry_->unit(c).toLatin1().toStdString();
    }
    const ExportTarget target = DeriveExportPath(ToFsPath(state_.currentInputPath), ".tlm");
    const WriteResult written = WriteFileSafely(target.path, [&texts](std::ostream& out) { WriteTlm(out, texts); });
    ReportExport(written);
}

void Form1::ReportExport(const WriteResult& written) {
    if (!written.ok) {
        // The status line keeps its text: it never claims a file that is not there.
        dialogs_->message(this, ProgramTitle(),
                          QStringLiteral("The file cannot be written:\n") + FromNativeText(written.Message()));
        return;
    }
    // The path actually written, also when the name was changed to spare the input file.
    statusLine_->setText(FromNativeText(ExportWrittenText(written.path)));
}

void Form1::TakeSnapshot() {
    if (state_.currentInputPath.isEmpty()) {
        statusLine_->setText(QString::fromLatin1(kNoInputFileText));
        return;
    }
    // The button is left out of its own picture.
    const bool buttonShown = !snapshotButton_->isHidden();
    snapshotButton_->hide();
    const QPixmap picture = client_->grab();
    if (buttonShown) snapshotButton_->show();

    const QString path = state_.imagePath + SnapshotFileName(state_.currentInputPath);
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.save(&buffer, "BMP")) bytes.clear();
    }
    WriteResult written;
    if (bytes.isEmpty()) {
        written.path = ToFsPath(path);
        written.reason = "the picture of the window could not be made";
    } else {
        written = WriteFileSafely(ToFsPath(path), [&bytes](std::ostream& out) {
            out.write(bytes.constData(), static_cast<std::streamsize>(bytes.size()));
        });
    }
    if (!written.ok) {
        dialogs_->message(this, ProgramTitle(),
                          QStringLiteral("The snapshot cannot be saved:\n") + FromNativeText(written.Message()));
        return;
    }
    statusLine_->setText(path + QStringLiteral(" saved"));

    // The converter's arguments go to it as they are: no shell sees the path.
    if (!QProcess::startDetached(ConverterProgram(), ConverterArguments(path))) {
        // Told once in a box; after that the status line says it beside the saved picture.
        if (!converterMissingTold_) dialogs_->message(this, QStringLiteral("Error"), QStringLiteral("nconvert.exe not found"));
        else statusLine_->setText(path + QStringLiteral(" saved; nconvert.exe not found"));
        converterMissingTold_ = true;
        return;
    }
    QString converted = path;
    converted.chop(4);
    statusLine_->setText(converted + QStringLiteral(".png converted and saved"));
}

}  // namespace tarvik
