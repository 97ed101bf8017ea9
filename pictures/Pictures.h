#pragma once
// The pictures of a download's bytes, each as far as it decodes, and why one is damaged or could
// not be decoded: what the window's image boxes show and tarvik-decode --images says (Qt Gui).
#include <QImage>
#include <QString>

#include <optional>
#include <string_view>
#include <vector>

namespace tarvik {

struct BrowsedPicture {
    QString download;  // the download's identifier
    int number = 0;    // its place among the download's pictures, from 1
    QImage image;      // null when nothing of it decodes
    bool damaged = false;
    QString note;      // why it is damaged or could not be decoded; empty for a whole picture
};

// The pictures of a download's bytes, from each start-of-image marker to its end-of-image marker
// (or the end of the bytes when it has none). missingPackets: what the packet store knows of
// the download's lost packets.
std::vector<BrowsedPicture> CutPictures(const QString& download, std::string_view bytes,
                                        std::optional<int> missingPackets);

// What a box says for a picture that could not be decoded:
// "picture 1 of 01204 could not be decoded: 4 packets missing".
QString UndecodedText(const BrowsedPicture& picture);

}  // namespace tarvik
