/*
 * Builds status-line texts from paths and byte counts. FileName keeps only the last part of a
 * path, and FileOfFiles gives "file 1 of 3". LoadedFilesText names the last capture in full, with
 * native separators, and counts the rest.
 */
#include "ui/StatusTexts.h"

#include <QDir>
#include <QFileInfo>

namespace tarvik {

namespace {
QString FileName(const QString& path) { return QFileInfo(path).fileName(); }

QString FileOfFiles(int file, int files) {
    return QStringLiteral("file %1 of %2").arg(file).arg(files);
}
}  // namespace

QString LoadedFilesText(const LoadedFiles& loaded) {
    QString text;
    if (!loaded.captures.isEmpty()) {
        text = QDir::toNativeSeparators(loaded.captures.last());
        // Three captures give " and 2 more files"; two give the singular form.
        const qsizetype more = loaded.captures.size() - 1;
        if (more == 1) text += QStringLiteral(" and 1 more file");
        else if (more > 1) text += QStringLiteral(" and %1 more files").arg(more);
    }
    if (!loaded.fieldStrength.isEmpty()) {
        QStringList names;
        for (const QString& path : loaded.fieldStrength) names.push_back(FileName(path));
        const QString fieldStrength = QStringLiteral("field strength: ") + names.join(QStringLiteral(", "));
        // Alone, the recording is named by its path as the capture would be.
        if (text.isEmpty() && names.size() == 1) return QDir::toNativeSeparators(loaded.fieldStrength.front());
        // With both kinds loaded: "a.kss; field strength: fs1.csv".
        text = text.isEmpty() ? fieldStrength : text + QStringLiteral("; ") + fieldStrength;
    }
    return text;
}

int PercentOf(std::int64_t done, std::int64_t size) {
    if (size <= 0) return 0;
    // A done of 45 and a size of 200 give 22. A done past the size is capped at 100.
    return static_cast<int>(std::min<std::int64_t>(100, done * 100 / size));
}

QString LoadProgressText(const QString& path, int file, int files, std::int64_t done, std::int64_t size) {
    // The two-string arg fills %1 and %2 together, and the percent then fills %3.
    return QStringLiteral("reading %1 (%2): %3%")
        .arg(FileName(path), FileOfFiles(file, files))
        .arg(PercentOf(done, size));
}

QString LoadCancelledText(std::int64_t records, const QString& path, int file, int files, int percent) {
    return QStringLiteral("cancelled after %1 records, at %2% of %3 (%4)")
        .arg(records)
        .arg(percent)
        .arg(FileName(path), FileOfFiles(file, files));
}

}  // namespace tarvik
