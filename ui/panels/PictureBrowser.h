#pragma once
// The pictures the image browser shows: those of every download processed in this run, one
// download after the other, each picture as far as it decodes.
#include <QString>

#include <vector>

#include "pictures/Pictures.h"

namespace tarvik {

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
