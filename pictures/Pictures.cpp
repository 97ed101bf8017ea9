/*
 * Cuts a download's bytes into JPEG pictures at the segments FindJpegSegments reports, decodes
 * each with QImageReader and notes why one is damaged. While a picture decodes, Qt's warnings are
 * diverted into a list by a temporary message handler; any warning marks an image that did decode
 * as damaged.
 */
#include "pictures/Pictures.h"

#include <QBuffer>
#include <QImageReader>

#include "downloads/Downloads.h"

namespace tarvik {

namespace {

// Example: 4 gives "4 packets missing"; nothing, 0 or a negative count gives no text.
QString MissingText(std::optional<int> missing) {
    if (!missing || *missing <= 0) return QString();
    return *missing == 1 ? QStringLiteral("1 packet missing") : QStringLiteral("%1 packets missing").arg(*missing);
}

// The decoder's complaints while it reads: a picture it reads with complaints is damaged.
QStringList* g_complaints = nullptr;
QtMessageHandler g_previousHandler = nullptr;

// Only warnings are collected while g_complaints is set; every other message still goes to the
// handler installed before.
void CollectComplaint(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (g_complaints && type == QtWarningMsg) g_complaints->push_back(text);
    else if (g_previousHandler) g_previousHandler(type, context, text);
}

QImage Decode(const QByteArray& bytes, QStringList& complaints) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    g_complaints = &complaints;
    g_previousHandler = qInstallMessageHandler(CollectComplaint);
    const QImage image = reader.read();
    qInstallMessageHandler(g_previousHandler);
    g_complaints = nullptr;
    return image;
}

}  // namespace

std::vector<BrowsedPicture> CutPictures(const QString& download, std::string_view bytes,
                                        std::optional<int> missingPackets) {
    std::vector<BrowsedPicture> pictures;
    for (const JpegSearchStep& step : FindJpegSegments(bytes)) {
        // A step without a start ends the cutting, so later steps are not looked at.
        if (step.start <= 0) break;
        const auto from = static_cast<std::size_t>(step.start - 1);
        // The slice runs from one before start to one past end, or to the end of the bytes when no
        // end was found.
        const std::size_t to = step.end > 0 ? static_cast<std::size_t>(step.end + 1) : bytes.size();
        BrowsedPicture picture;
        picture.download = download;
        picture.number = static_cast<int>(pictures.size()) + 1;
        QStringList complaints;
        picture.image = Decode(QByteArray(bytes.data() + from, static_cast<qsizetype>(to - from)), complaints);
        QStringList why;
        if (const QString missing = MissingText(missingPackets); !missing.isEmpty()) why.push_back(missing);
        if (step.end <= 0) why.push_back(QStringLiteral("its end is missing"));
        // The decoder's first warning becomes the note only when no other reason was found.
        if (why.isEmpty() && !complaints.isEmpty()) why.push_back(complaints.front().trimmed());
        // A picture that decoded nothing is never damaged; its note, possibly empty, is what
        // UndecodedText adds.
        picture.damaged = !picture.image.isNull() && (!why.isEmpty() || !complaints.isEmpty());
        picture.note = why.join(QStringLiteral(", "));
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

QString UndecodedText(const BrowsedPicture& picture) {
    QString text = QStringLiteral("picture %1 of %2 could not be decoded").arg(picture.number).arg(picture.download);
    if (!picture.note.isEmpty()) text += QStringLiteral(": ") + picture.note;
    return text;
}

}  // namespace tarvik
