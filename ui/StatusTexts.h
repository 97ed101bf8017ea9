#pragma once
// What the status line says about the files in the window: what is loaded, how far a load is, and
// where a cancelled load stopped.
#include <QString>
#include <QStringList>

#include <cstdint>

namespace tarvik {

// The files whose contents the window shows: the capture or log selection read last, and the
// field-strength files merged since the last "Clear field strength".
struct LoadedFiles {
    QStringList captures;
    QStringList fieldStrength;
};

// "/path/pass.kss", "/path/a.kss and 2 more files", with "; field strength: fs1.csv, fs2.csv"
// after it when recordings are merged; empty when nothing is loaded.
QString LoadedFilesText(const LoadedFiles& loaded);

// "reading big.kss (file 1 of 3): 45%"
QString LoadProgressText(const QString& path, int file, int files, std::int64_t done, std::int64_t size);

// "cancelled after 123456 records, at 45% of big.kss (file 1 of 3)"
QString LoadCancelledText(std::int64_t records, const QString& path, int file, int files, int percent);

// Whole percent of done out of size, 0 for an unknown size.
int PercentOf(std::int64_t done, std::int64_t size);

}  // namespace tarvik
