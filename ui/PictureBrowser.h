#pragma once
// The pictures the image browser shows: those of every download processed in this run, one
// download after the other, each picture as far as it decodes.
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

// The browser's label: "pictures 1-2 of 2", "picture 3 of 3", "no pictures".
QString PicturesShownText(int first, int shown, int total);

// The pictures of all downloads processed, in the order processed. Processing a download again
// puts its new pictures in place of its old ones.
class PictureCollection {
public:
    // Returns the index of the download's first picture (its count when it has none).
    int Put(const QString& download, std::vector<BrowsedPicture> pictures);
    int size() const { return static_cast<int>(pictures_.size()); }
    const BrowsedPicture& at(int i) const { return pictures_[static_cast<std::size_t>(i)]; }

private:
    std::vector<BrowsedPicture> pictures_;
};

}  // namespace tarvik
